/*
 * Builds the main window as a tree of FormNode objects. build() splits the window into a left
 * chart column and a right sensor column and passes parent nodes to the add methods, which hang
 * their part of the tree below. A new node is a unique_ptr until add or setLayout takes it and
 * gives back a reference to work on. In box layouts, splitters and tab widgets the order of add
 * calls is the order on screen. Object names are literals or are joined from a page key, and must
 * stay unique across the form.
 */
#include "MainForm.h"

#include <QStringList>

#include <iterator>

#include "FormNode.h"

namespace {

// Size policy names as the form format spells them, class prefix included. Policies needed less
// often, such as "QSizePolicy::Minimum", are written out where they are used.
const char* const expanding = "QSizePolicy::Expanding";
const char* const fixed = "QSizePolicy::Fixed";
const char* const preferred = "QSizePolicy::Preferred";
// 2^24 - 1 = 16777215, the value of Qt's QWIDGETSIZE_MAX, which a widget has as its maximum when
// none is set. It lets maximumSize limit one side alone: maximumSize(unbounded, 30) caps the
// height at 30 and leaves the width free.
const int unbounded = 16777215;

// Puts the resource prefix before a bare file name: files("scan.png") gives ":/files/scan.png".
// The icon and pixmap calls in this form go through here; the image inside the rich text of
// label_load_klr_comment spells the prefix out, so a new prefix has to be changed there as well.
QString files(const char* name)
{
    return QStringLiteral(":/files/") + QString::fromUtf8(name);
}

// A rich-text tool tip or label: one paragraph per entry, as Designer stores it.
QString richText(const QStringList& paragraphs)
{
    // Entries go in unescaped, so markup inside one takes effect, such as the line break at the
    // end of the Real Time tip. Two entries give two paragraphs inside one body; an empty list
    // gives an empty body.
    QString html = QStringLiteral("<html><head/><body>");
    for (const QString& paragraph : paragraphs)
        html += QStringLiteral("<p>") + paragraph + QStringLiteral("</p>");
    return html + QStringLiteral("</body></html>");
}

// Joins two to four pieces into one object name: cat("chartView_", "rt", "_", "accel") gives
// "chartView_rt_accel". The page key is passed as one of the pieces, which keeps the names of two
// pages built by the same helper apart.
QString cat(const char* a, const char* b, const char* c = "", const char* d = "")
{
    return QString::fromUtf8(a) + QString::fromUtf8(b) + QString::fromUtf8(c) + QString::fromUtf8(d);
}

} // namespace

// Makes a node that has no parent yet. The caller owns it until it goes into add or setLayout; a
// node that is not handed on dies with its unique_ptr and does not reach the form. A class that Qt
// does not supply also needs its row in the custom widget table of FormXmlWriter::write.
std::unique_ptr<FormNode> MainForm::widget(const char* className, const QString& name)
{
    return std::make_unique<FormNode>(FormNode::Kind::Widget, QString::fromLatin1(className), name);
}

// Works like widget() but with Kind::Layout, which makes FormXmlWriter wrap the children in item
// elements. Box layouts take children in order; for grid and form layouts pass a row and a column
// to add as well.
std::unique_ptr<FormNode> MainForm::layout(const char* className, const QString& name)
{
    return std::make_unique<FormNode>(FormNode::Kind::Layout, QString::fromLatin1(className), name);
}

// Makes a gap for a box layout. A null sizeType leaves that property out, and uic then uses
// QSizePolicy::Expanding, so the gap takes up free room; Maximum or Fixed keeps it within its
// hint. The class name is empty because writeSpacer does not write one.
std::unique_ptr<FormNode> MainForm::spacer(const QString& name, bool horizontal, const char* sizeType,
                                           int width, int height)
{
    auto node = std::make_unique<FormNode>(FormNode::Kind::Spacer, QString(), name);
    node->set(QStringLiteral("orientation"),
              FormValue::enumeration(horizontal ? QStringLiteral("Qt::Horizontal") : QStringLiteral("Qt::Vertical")));
    if (sizeType)
        node->set(QStringLiteral("sizeType"), FormValue::enumeration(QString::fromLatin1(sizeType)));
    // Designer saves a spacer's sizeHint with stdset="0", hence setDynamic here where the
    // properties above go through set.
    node->setDynamic(QStringLiteral("sizeHint"), FormValue::size(width, height));
    return node;
}

// Builds the tree from the outside in and returns the root, which the caller then owns together
// with the nodes below it. References such as left and tabs point to nodes inside the tree and are
// used again after further nodes have been added, so a node must keep its address once it is in.
std::unique_ptr<FormNode> MainForm::build()
{
    auto window = widget("QMainWindow", QStringLiteral("MainWindow"));
    // The form opens at 2255 by 750 and can't be made smaller than 1400 by 750. The menu bar
    // further down repeats the width of 2255, so change both together.
    window->set(QStringLiteral("geometry"), FormValue::rect(0, 0, 2255, 750))
        .sizePolicy("QSizePolicy::Minimum", preferred, 1, 1)
        .minimumSize(1400, 750)
        .set(QStringLiteral("windowTitle"), FormValue::text(QStringLiteral("Trelmo v3.32")))
        .set(QStringLiteral("windowIcon"), FormValue::icon(files("Vestrel_Icon.ico")))
        .set(QStringLiteral("styleSheet"), FormValue::plainText(QString()))
        .set(QStringLiteral("animated"), FormValue::boolean(false))
        .set(QStringLiteral("documentMode"), FormValue::boolean(false));

    // uic makes this child the central widget of the QMainWindow, because it is not a menu bar,
    // tool bar, dock or status bar. Its one layout holds the main splitter, which thereby fills
    // the area.
    FormNode& central = window->add(widget("QWidget", QStringLiteral("centralwidget")));
    FormNode& centralLayout = central.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_4")));
    // The panes of a splitter stand in the order they are added, so the chart column must come
    // before groupBox_main_right. With a horizontal orientation they stand side by side, and the
    // user can drag the handle between them.
    FormNode& splitterMain = centralLayout.add(widget("QSplitter", QStringLiteral("splitter_main")));
    splitterMain.set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Horizontal")));

    // Left column: top bar, chart tabs, shared option row.
    FormNode& leftWidget = splitterMain.add(widget("QWidget", QStringLiteral("layoutWidget")));
    // A splitter takes widgets and not layouts, so this pane is a bare QWidget that carries the
    // column's layout. Its margins are set to 0 so that the extra level adds no border around the
    // column.
    FormNode& left = leftWidget.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_main_left")));
    left.margins(0);
    addTopBar(left);

    FormNode& tabs = left.add(widget("QTabWidget", QStringLiteral("tabWidget_charts")));
    // The font is 10 points with bold written as false and kerning as true; a -1 would leave
    // either of them out. With ElideNone and no scroll buttons, titles are neither shortened nor
    // scrolled, so the tab bar needs room for all seven of them.
    tabs.set(QStringLiteral("enabled"), FormValue::boolean(true))
        .sizePolicy(expanding, expanding, 0, 2)
        .minimumSize(0, 250)
        .set(QStringLiteral("font"), FormValue::font(10, 0, 1))
        .set(QStringLiteral("mouseTracking"), FormValue::boolean(false))
        .set(QStringLiteral("focusPolicy"), FormValue::enumeration(QStringLiteral("Qt::TabFocus")))
        .set(QStringLiteral("tabPosition"), FormValue::enumeration(QStringLiteral("QTabWidget::North")))
        .set(QStringLiteral("iconSize"), FormValue::size(16, 16))
        .set(QStringLiteral("elideMode"), FormValue::enumeration(QStringLiteral("Qt::ElideNone")))
        .set(QStringLiteral("usesScrollButtons"), FormValue::boolean(false))
        .set(QStringLiteral("documentMode"), FormValue::boolean(false))
        .set(QStringLiteral("tabsClosable"), FormValue::boolean(false))
        .set(QStringLiteral("movable"), FormValue::boolean(false))
        .set(QStringLiteral("tabBarAutoHide"), FormValue::boolean(false))
        .currentIndex(0);
    // These calls fix the tab indexes: Real Time 0, Full View 1, Data Analysis 2, Allan variance
    // 3, 3D 4, Calibration 5, Load 6. The tab widget starts at index 0, so moving a call renumbers
    // the pages and may change which one opens first.
    addStreamPages(tabs);
    addAllanPage(tabs);
    add3dPage(tabs);
    addCalibrationPage(tabs);
    addRecordFilePage(tabs);

    // Added to the column after the tab widget, so the row stands below it and outside the pages:
    // it stays in view whichever tab is open.
    addSharedOptionRow(left);

    // Right column: sensor pane above the tool tabs.
    FormNode& right = splitterMain.add(widget("QGroupBox", QStringLiteral("groupBox_main_right")));
    // An empty title turns the group box into a plain frame. The minimum width of 350 is the same
    // as that of the two tab widgets placed inside, so raise them together.
    right.minimumSize(350, 100).title(QString());
    FormNode& rightLayout = right.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_4")));
    FormNode& splitterRight = rightLayout.add(widget("QSplitter", QStringLiteral("splitter_main_right")));
    splitterRight.set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Vertical")));
    addSensorPane(splitterRight);
    addToolTabs(splitterRight);

    // Menu bar and status bar are children of the window itself and not of the central layout. uic
    // knows them by their class and installs them with setMenuBar and setStatusBar.
    window->add(widget("QMenuBar", QStringLiteral("menubar")))
        .set(QStringLiteral("geometry"), FormValue::rect(0, 0, 2255, 22));
    window->add(widget("QStatusBar", QStringLiteral("statusbar")));
    return window;
}

// ---------------------------------------------------------------------------------------------
// Left column

void MainForm::addTopBar(FormNode& column)
{
    // The bar fills from left to right in call order: logo, serial group, view rate, time scope,
    // an expanding spacer, the chart tools and a small fixed gap. The expanding spacer sits before
    // the tools, so they stay at the right end when the bar gets wider.
    FormNode& bar = column.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_serial")));

    bar.add(widget("QLabel", QStringLiteral("label_little_logo")))
        .maximumSize(160, 40)
        .text(QString())
        .scaledPixmap(files("NV_Logo_simple.png"));

    // Of the group boxes in this bar this one alone is given a horizontal stretch, so it takes
    // spare width ahead of the view rate, time scope and tool groups, which keep close to the size
    // their contents need.
    FormNode& serial = bar.add(widget("QGroupBox", QStringLiteral("groupBox_serial")));
    serial.sizePolicy("QSizePolicy::MinimumExpanding", preferred, 1, 0).title(QString());
    FormNode& serialLayout = serial.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_serial_2")));
    serialLayout.spacing(5).margins(5);
    // Icon and button both measure 30 by 30, and a flat button draws no frame until it is pressed,
    // so the picture alone is what the user sees. The other icon buttons of this group are flat as
    // well.
    serialLayout.add(widget("QPushButton", QStringLiteral("pushButton_scan")))
        .fixedSize(30, 30)
        .toolTip(QStringLiteral("Scan COM ports"))
        .text(QString())
        .icon(files("scan.png"), 30, 30)
        .set(QStringLiteral("autoDefault"), FormValue::boolean(false))
        .set(QStringLiteral("default"), FormValue::boolean(false))
        .flat();
    // The height can vary by one pixel, from 29 to 30, while the width is free from 100 upwards.
    // No items are written, so the list is empty when the form loads.
    serialLayout.add(widget("QComboBox", QStringLiteral("comboBox_ports")))
        .sizePolicy(expanding, fixed)
        .minimumSize(100, 29)
        .maximumSize(unbounded, 30)
        .toolTip(QStringLiteral("TXBs list"));
    serialLayout.add(widget("QPushButton", QStringLiteral("pushButton_connect")))
        .fixedSize(30, 30)
        .toolTip(QStringLiteral("Connect to COM port"))
        .text(QString())
        .icon(files("connect.png"), 30, 30)
        .flat();
    // This button, the battery label, the status button and the two rate labels start disabled one
    // by one. The flag sits on the widget itself, so enabling the group box around them does not
    // switch them on; code has to enable them by name.
    serialLayout.add(widget("QPushButton", QStringLiteral("pushButton_restart")))
        .disabled()
        .toolTip(QStringLiteral("Restart the TXB board"))
        .text(QString())
        .icon(files("restart.png"), 30, 30)
        .flat();
    serialLayout.add(widget("QLabel", QStringLiteral("label_battery")))
        .disabled()
        .fixedSize(40, 30)
        .toolTip(QStringLiteral("Battery not connected"))
        .text(QString())
        .scaledPixmap(files("battery_state_not_detected.png"))
        .set(QStringLiteral("wordWrap"), FormValue::boolean(false));
    // Without a size type this gap expands. Its hint is a single pixel wide, so it takes almost
    // nothing from the controls when the bar is narrow.
    serialLayout.add(spacer(QStringLiteral("horizontalSpacer_2"), true, nullptr, 1, 20));
    serialLayout.add(widget("QPushButton", QStringLiteral("pushButton_status")))
        .disabled()
        .fixedSize(30, 30)
        .toolTip(QStringLiteral("Input stream condition"))
        .text(QString())
        .icon(files("black.png"), 20, 20)
        .flat();
    serialLayout.add(widget("QLabel", QStringLiteral("label_sensor_sps")))
        .disabled()
        .toolTip(QStringLiteral("Sample Per Second"))
        .text(QStringLiteral("SenSPS: 0"));
    // Maximum makes the 20 pixels of the hint an upper limit: the gap can shrink but does not
    // grow. That keeps the two rate labels close together, while the expanding spacers on the
    // outer sides of this part take the free width.
    serialLayout.add(spacer(QStringLiteral("horizontalSpacer_3"), true, "QSizePolicy::Maximum", 20, 20));
    serialLayout.add(widget("QLabel", QStringLiteral("label_magnet_sps")))
        .disabled()
        .text(QStringLiteral("MagSPS: 0"));
    serialLayout.add(spacer(QStringLiteral("horizontalSpacer_4"), true, nullptr, 1, 20));
    // Enabled is Qt's default, so writing it here shows in the saved form and not on screen.
    // Unlike the status button, this one can be clicked as soon as the form loads.
    serialLayout.add(widget("QPushButton", QStringLiteral("pushButton_message")))
        .set(QStringLiteral("enabled"), FormValue::boolean(true))
        .minimumSize(30, 30)
        .text(QString())
        .icon(files("warning.png"), 30, 30)
        .flat();
    serialLayout.add(widget("QLabel", QStringLiteral("label_calibrated")))
        .maximumSize(30, 30)
        .toolTip(QStringLiteral("Sensor is calibrated. calibration settings saved on TXB and applied on the raw data."))
        .text(QString())
        .scaledPixmap(files("calibrated.png"));

    FormNode& viewRate = bar.add(widget("QGroupBox", QStringLiteral("groupBox_view_rate")));
    viewRate.title(QString());
    FormNode& viewRateLayout = viewRate.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_view_rate")));
    viewRateLayout.add(widget("QLabel", QStringLiteral("label_pps")))
        .disabled()
        .fixedSize(80, 30)
        .text(QStringLiteral("View rate (Hz): :::"));
    // The combo box is written without items and both it and its label start disabled, so the view
    // rate offers nothing to choose when the form loads. The time scope below has its list written
    // into the form instead.
    viewRateLayout.add(widget("QComboBox", QStringLiteral("comboBox_pps")))
        .disabled()
        .fixedHeight(30)
        .toolTip(QStringLiteral("Frequency of input data sampling"));

    FormNode& timeScope = bar.add(widget("QGroupBox", QStringLiteral("groupBox_time_scope")));
    timeScope.title(QString());
    FormNode& timeScopeLayout =
        timeScope.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_time_scope")));
    timeScopeLayout.add(widget("QLabel", QStringLiteral("label_time_scope")))
        .disabled()
        .fixedSize(80, 30)
        .text(QStringLiteral("Time Scope (s):"));
    // Items are numbered from 0 in the order given, so currentIndex(6) selects the seventh entry,
    // "1", the shortest scope. Adding or removing an entry shifts the numbers after it, and the
    // starting index must be moved along with them.
    timeScopeLayout.add(widget("QComboBox", QStringLiteral("comboBox_time_scope")))
        .disabled()
        .fixedHeight(30)
        .toolTip(QStringLiteral("charts time scope"))
        .items({QStringLiteral("60"), QStringLiteral("30"), QStringLiteral("15"), QStringLiteral("10"),
                QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("1")})
        .currentIndex(6);

    bar.add(spacer(QStringLiteral("horizontalSpacer"), true, nullptr, 1, 20));

    FormNode& tools = bar.add(widget("QGroupBox", QStringLiteral("groupBox_charts_shared_tools")));
    tools.set(QStringLiteral("enabled"), FormValue::boolean(true)).title(QString());
    FormNode& toolsLayout =
        tools.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_charts_shared_tools")));
    // One row per button, from left to right. A null in the last column means that the button gets
    // no shortcut property, as with pushButton_mouse_mode; the object, icon and tool tip columns
    // are read without a check and must be filled.
    const char* const chartTools[][4] = {
        // object, icon, tool tip, shortcut
        {"pushButton_mouse_mode", "hand_cursor.png", "Change to Scroll mode", nullptr},
        {"pushButton_clear_callouts", "callout.png", "Clear points callout", "Backspace"},
        {"pushButton_clear", "erase.png", "Clear charts", "Del"},
        {"pushButton_charts_help", "help.png", "Shortcuts", "?"},
        {"pushButton_info", "info.png", "About", "!"},
    };
    // The calls follow the order in which Qt declares the properties: toolTip, text, icon,
    // shortcut, flat. Designer saves properties in that order too, so flat() has to wait until the
    // optional shortcut has been set.
    for (const auto& tool : chartTools) {
        FormNode& button = toolsLayout.add(widget("QPushButton", QString::fromLatin1(tool[0])));
        button.set(QStringLiteral("enabled"), FormValue::boolean(true))
            .fixedSize(30, 30)
            .toolTip(QString::fromLatin1(tool[2]))
            .text(QString())
            .icon(files(tool[1]), 25, 25);
        if (tool[3])
            button.set(QStringLiteral("shortcut"), FormValue::text(QString::fromLatin1(tool[3])));
        button.flat();
    }

    // A fixed gap 8 pixels wide after the last group. Unlike the expanding spacer before the tools
    // it does not grow, so the buttons stay near the edge.
    bar.add(spacer(QStringLiteral("horizontalSpacer_5"), true, fixed, 8, 20));
}

// Adds one framed chart with its two scroll bars to the splitter for each of the count entries,
// from top to bottom. With layoutNames null the grids are named after the chart; otherwise
// layoutNames must hold at least count names, since it is read with the same index as groups. A
// count of 0 adds nothing.
void MainForm::addChartGroups(FormNode& splitter, const char* page, const ChartGroup* groups, int count,
                              const char* const* layoutNames)
{
    for (int i = 0; i < count; ++i) {
        const ChartGroup& group = groups[i];
        // The stem is the chart's own name and the tail of its companions' names. Page "rt" and
        // quantity "accel" give "chartView_rt_accel", then "groupBox_chartView_rt_accel" and
        // "verticalScrollBar_chartView_rt_accel". Changing a page key or a quantity therefore
        // renames the whole group, and code that uses those names must follow.
        const QString stem = cat("chartView_", page, "_", group.quantity);
        FormNode& box = splitter.add(widget("QGroupBox", QStringLiteral("groupBox_") + stem));
        box.sizePolicy(preferred, expanding).minimumSize(0, group.minimum_height).title(QString());
        FormNode& grid = box.setLayout(
            layout("QGridLayout", layoutNames ? QString::fromLatin1(layoutNames[i]) : QStringLiteral("gridLayout_") + stem));
        // Grids named after the stem get 1 pixel of spacing and margin, while grids with a name
        // from layoutNames are left at the style's defaults. Passing layoutNames thus changes the
        // look of the charts and not just the names.
        if (!layoutNames)
            grid.spacing(1).margins(1);

        // The grid has the vertical bar at (0, 0), the chart at (0, 1) and the horizontal bar at
        // (1, 1). Cell (1, 0) stays empty, so the horizontal bar is exactly as wide as the chart.
        // Both bars start with a maximum of 0, which together with Qt's default minimum of 0
        // leaves no distance to scroll until code raises it.
        FormNode& vertical = grid.add(widget("QScrollBar", QStringLiteral("verticalScrollBar_") + stem), 0, 0);
        vertical.set(QStringLiteral("maximum"), FormValue::number(0))
            .set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Vertical")));
        // Qt shows the minimum of a vertical scroll bar at the top. Inverted appearance moves it
        // to the bottom, so that larger values lie higher up, as on a chart's vertical axis. False
        // is the default, so the property is left out when the flag is not set.
        if (group.inverted)
            vertical.set(QStringLiteral("invertedAppearance"), FormValue::boolean(true));

        // The class is one of the two listed in FormXmlWriter::write, where it is declared to
        // extend QGraphicsView. Within the grid the chart alone is given an expanding policy both
        // ways, so it gets the room that the bars leave over.
        FormNode& view = grid.add(widget("QChartViewWithScrollBar", stem), 0, 1);
        view.sizePolicy(expanding, expanding);
        // The whole stem is compared, so this matches the accel chart of the Real Time page and no
        // other: "chartView_fv_accel" and "chartView_load_accel" keep their default background.
        // Renaming the page key "rt" would silently end the match.
        if (stem == QLatin1String("chartView_rt_accel"))
            view.set(QStringLiteral("backgroundBrush"), FormValue::noBrush());

        grid.add(widget("QScrollBar", QStringLiteral("horizontalScrollBar_") + stem), 1, 1)
            .set(QStringLiteral("maximum"), FormValue::number(0))
            .set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Horizontal")));
    }
}

// Builds page, scroll area and contents widget, and returns the layout inside the contents, so
// whatever the caller adds will scroll with the page. The tab, the area and the contents get their
// names from the page key. The layout names are passed in because names like "verticalLayout_6" do
// not follow from that key.
FormNode& MainForm::addChartPage(FormNode& tabs, const char* page, const char* title, const QString& toolTip,
                                 const char* pageLayout, const char* contentsLayout)
{
    FormNode& tab = tabs.add(widget("QWidget", cat("tab_", page)));
    // Title and tool tip are attributes because they belong to the page's tab and not to the page
    // widget. uic turns them into setTabText and setTabToolTip calls on the surrounding tab
    // widget.
    tab.attribute(QStringLiteral("title"), FormValue::text(QString::fromUtf8(title)))
        .attribute(QStringLiteral("toolTip"), FormValue::text(toolTip));
    FormNode& outer = tab.setLayout(layout("QVBoxLayout", QString::fromLatin1(pageLayout)));
    outer.spacing(0).margins(0);
    FormNode* holder = &outer;
    // The Real Time page has one more vertical layout between the page layout and the scroll area;
    // holder points to whichever layout the area goes into. Wrapping page in a QByteArray makes
    // the comparison go by text, whereas two plain C strings would be compared by address.
    if (QByteArray(page) == "rt") {
        holder = &outer.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_rt_vertical")));
        holder->margins(-1, 0, -1, -1);
    }
    FormNode& area = holder->add(widget("QScrollArea", cat("scrollArea_", page)));
    // With widgetResizable the contents widget is fitted to the viewport, so the charts follow the
    // width of the page. The horizontal bar can therefore stay off, and scrolling is needed for
    // the height alone, once the minimum heights of the charts exceed what is visible.
    area.set(QStringLiteral("horizontalScrollBarPolicy"), FormValue::enumeration(QStringLiteral("Qt::ScrollBarAlwaysOff")))
        .set(QStringLiteral("sizeAdjustPolicy"),
             FormValue::enumeration(QStringLiteral("QAbstractScrollArea::AdjustToContents")))
        .set(QStringLiteral("widgetResizable"), FormValue::boolean(true));
    FormNode& contents = area.add(widget("QWidget", cat("scrollAreaWidgetContents_", page)));
    return contents.setLayout(layout("QVBoxLayout", QString::fromLatin1(contentsLayout)));
}

// Adds the row of buffering controls that the Full View and Data Analysis pages have in common.
// Widget names carry the page key, as in "pushButton_fv_sb" and "pushButton_da_sb", while the
// group and layout names come from the caller because they follow no common pattern. fullView adds
// a number hint and a tool tip that just one of the pages has.
void MainForm::addBufferingPanel(FormNode& layoutNode, const char* page, const char* groupName,
                                 const char* layoutName, bool fullView)
{
    FormNode& panel = layoutNode.add(widget("QGroupBox", QString::fromLatin1(groupName)));
    panel.title(QString());
    FormNode& row = panel.setLayout(layout("QHBoxLayout", QString::fromLatin1(layoutName)));
    row.spacing(5).margins(5);
    row.add(widget("QPushButton", cat("pushButton_", page, "_sb")))
        .minimumSize(150, 30)
        .text(QStringLiteral("Start Buffering ..."))
        .icon(files("buffering.png"));
    row.add(widget("QLabel", cat("label_", page, "_buffering_type"))).text(QStringLiteral("Buffering type : "));
    // The index follows the order of the items: 0 is manual, 1 single and 2 periodic buffering.
    // The form starts with manual; a new type is best added at the end, so that the existing
    // numbers stay as they are.
    row.add(widget("QComboBox", cat("comboBox_", page, "_buffering_type")))
        .minimumSize(150, 30)
        .items({QStringLiteral("Manual buffering"), QStringLiteral("Single buffering"),
                QStringLiteral("Periodic buffering")})
        .currentIndex(0);
    row.add(widget("QLabel", cat("label_", page, "_buffering_time"))).text(QStringLiteral("Buffering time (s) :"));
    FormNode& time = row.add(widget("QLineEdit", cat("lineEdit_", page, "_buffering_time")));
    time.sizePolicy(fixed, fixed).minimumSize(0, 30);
    // The hint asks input methods such as on-screen keyboards for digits, sign and decimal point.
    // It is set before text() because Qt declares inputMethodHints on QWidget, ahead of
    // QLineEdit's own text property.
    if (fullView)
        time.set(QStringLiteral("inputMethodHints"), FormValue::set(QStringLiteral("Qt::ImhFormattedNumbersOnly")));
    time.text(QStringLiteral("1.0"));
    // This label and the progress bar after it are the two expanding widgets of the row, so the
    // spare width is shared between them and the buttons and combo box stay compact.
    row.add(widget("QLabel", cat("label_", page, "_info"))).sizePolicy(expanding, preferred).text(QStringLiteral("Num of Data: 0"));
    row.add(widget("QProgressBar", cat("progressBar_", page)))
        .sizePolicy(expanding, fixed)
        .set(QStringLiteral("value"), FormValue::number(0));
    FormNode& sync = row.add(widget("QPushButton", cat("pushButton_", page, "_sync")));
    sync.fixedSize(30, 30);
    // The tool tip comes before text and icon in the property order, so the optional call is
    // placed here and the button is built in several steps instead of one chain.
    if (fullView)
        sync.toolTip(QStringLiteral("sync charts"));
    sync.text(QString()).icon(files("sync.png"), 25, 25);
}

// Adds the pages with the keys "rt", "fv" and "da". A page takes its key through addChartPage,
// addBufferingPanel where it has one, and addChartGroups; the same key must go to all of them, or
// the page's object names fall apart. The tables give quantity, minimum height and whether the
// vertical scroll bar is inverted.
void MainForm::addStreamPages(FormNode& tabs)
{
    // Charts appear from top to bottom in table order. The minimum heights add up to 250 + 250 +
    // 250 + 200 + 200 + 250 + 150 = 1550 pixels, about twice the 750 the window opens with, so the
    // page depends on its scroll area.
    static const ChartGroup realTime[] = {
        {"accel", 250, true}, {"angular_accel", 250, false}, {"gyro", 250, true}, {"EADC", 200, false},
        {"temp", 200, true},  {"magnet", 250, true},         {"magnet_temp", 150, true},
    };
    // Holds the seven quantities of the Real Time page plus "interrupts", with EADC further down.
    // The extra 200 pixels bring the minimum height to 1750. There is a "chartView_fv_interrupts"
    // but no Real Time chart of that kind.
    static const ChartGroup fullView[] = {
        {"accel", 250, true}, {"angular_accel", 250, false}, {"gyro", 250, true},   {"interrupts", 200, true},
        {"temp", 200, true},  {"EADC", 200, false},          {"magnet", 250, true}, {"magnet_temp", 150, true},
    };
    // Three charts of 250 pixels make 750, and the buffering panel above them comes on top of
    // that. As in the two tables before, angular_accel is the one motion quantity whose scroll bar
    // is not inverted.
    static const ChartGroup dataAnalysis[] = {
        {"accel", 250, true}, {"gyro", 250, true}, {"angular_accel", 250, false},
    };

    const QString realTimeTip = richText({
        QStringLiteral("Real Time tab shows a sampled view of sensor data."),
        QStringLiteral("For sensors with low data rate, all data will be shown. "),
        QStringLiteral("For sensors with high data rate, sampled view of sensor will shown."),
        QStringLiteral("Points that is present on the chart is equal with View Rate * Time Scope.<br/>"),
    });
    FormNode& rt = addChartPage(tabs, "rt", "Real Time ", realTimeTip, "verticalLayout_rt", "verticalLayout_6");
    FormNode& rtSplitter = rt.add(widget("QSplitter", QStringLiteral("splitter_rt")));
    rtSplitter.set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Vertical")));
    // std::size takes the count from the table, so a new row is enough to get a new chart. It
    // needs the array itself: inside addChartGroups the table is just a pointer, which is why the
    // count is worked out here and passed along.
    addChartGroups(rtSplitter, "rt", realTime, int(std::size(realTime)));

    const QString fullViewTip = richText({QStringLiteral(
        "Full View tab shows all of the sensor data. It also shows intterupt pins of sensor.")});
    FormNode& fv = addChartPage(tabs, "fv", "Full View", fullViewTip, "verticalLayout_fv", "verticalLayout_8");
    // Added before the splitter, so the panel stands above the charts. It goes into the layout
    // that addChartPage returned, inside the scroll area, and so it moves out of view together
    // with the charts when the user scrolls down.
    addBufferingPanel(fv, "fv", "groupBox_fv_panel", "horizontalLayout_fv_panel_inner", true);
    FormNode& fvSplitter = fv.add(widget("QSplitter", QStringLiteral("splitter_fv")));
    fvSplitter.set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Vertical")));
    addChartGroups(fvSplitter, "fv", fullView, int(std::size(fullView)));

    const QString analysisTip = richText({QStringLiteral(
        "Data Analysis tab draws the FFT (Fast Fourier Transform) and PSD (Power Spectral Density) of sensor data.")});
    FormNode& da = addChartPage(tabs, "da", "Data Analysis", analysisTip, "verticalLayout_da", "verticalLayout_9");
    addBufferingPanel(da, "da", "groupBox_da", "horizontalLayout_da", false);
    FormNode& daSplitter = da.add(widget("QSplitter", QStringLiteral("splitter_da")));
    daSplitter.set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Vertical")));
    addChartGroups(daSplitter, "da", dataAnalysis, int(std::size(dataAnalysis)));
}

// Builds the Allan variance page by hand because its structure differs from that of addChartPage:
// the panel with the load button goes into the page layout, above the scroll area, and stays in
// view while the charts scroll. The scroll area itself has the same settings as there.
void MainForm::addAllanPage(FormNode& tabs)
{
    static const ChartGroup allan[] = {
        {"accel", 250, false}, {"angular_accel", 250, false}, {"gyro", 250, false},
    };
    // Grid names for the charts, matched by index to the rows of allan: accel gets "gridLayout",
    // angular_accel "gridLayout_2" and gyro "gridLayout_3". A new row above needs a new name here,
    // since addChartGroups reads one for every chart. Giving names also leaves these grids at the
    // default spacing.
    static const char* const allanLayouts[] = {"gridLayout", "gridLayout_2", "gridLayout_3"};

    FormNode& tab = tabs.add(widget("QWidget", QStringLiteral("tab_av")));
    tab.attribute(QStringLiteral("title"), FormValue::text(QStringLiteral("Allan variance")))
        .attribute(QStringLiteral("toolTip"),
                   FormValue::text(richText({QStringLiteral(
                       "Allan Variance tab could draw the allan variance chart of recorded data.")})));
    FormNode& page = tab.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_na")));
    page.spacing(1).margins(1);

    FormNode& panel = page.add(widget("QGroupBox", QStringLiteral("groupBox_av_panel")));
    panel.title(QString());
    FormNode& row = panel.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_6")));
    row.spacing(5).margins(5);
    row.add(widget("QPushButton", QStringLiteral("pushButton_av_load")))
        .fixedSize(200, 30)
        .text(QStringLiteral("Load CSV to analysis"))
        .icon(files("open_file.png"));
    row.add(widget("QLabel", QStringLiteral("label_av_info"))).text(QString());
    // Value 0 gives the bar a defined starting point; the label before it starts with no text, so
    // the panel shows neither file nor result until code fills it in.
    row.add(widget("QProgressBar", QStringLiteral("progressBar_av"))).set(QStringLiteral("value"), FormValue::number(0));

    FormNode& area = page.add(widget("QScrollArea", QStringLiteral("scrollArea_av")));
    area.set(QStringLiteral("horizontalScrollBarPolicy"), FormValue::enumeration(QStringLiteral("Qt::ScrollBarAlwaysOff")))
        .set(QStringLiteral("sizeAdjustPolicy"),
             FormValue::enumeration(QStringLiteral("QAbstractScrollArea::AdjustToContents")))
        .set(QStringLiteral("widgetResizable"), FormValue::boolean(true));
    FormNode& contents = area.add(widget("QWidget", QStringLiteral("scrollAreaWidgetContents_av")));
    FormNode& contentsLayout = contents.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_5")));
    FormNode& splitter = contentsLayout.add(widget("QSplitter", QStringLiteral("splitter_av")));
    splitter.set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Vertical")));
    addChartGroups(splitter, "av", allan, int(std::size(allan)), allanLayouts);
}

// Builds a page of two parts: a low row with the current readings and, below it, the drawing area.
// There is no scroll area here, so both have to fit into the height of the tab.
void MainForm::add3dPage(FormNode& tabs)
{
    FormNode& tab = tabs.add(widget("QWidget", QStringLiteral("tab_3d")));
    tab.attribute(QStringLiteral("title"), FormValue::text(QStringLiteral("3D")))
        .attribute(QStringLiteral("toolTip"),
                   FormValue::text(richText({
                       QStringLiteral("This tab shows the current gesture of sensor in steady state."),
                       QStringLiteral("If sensor is in move, this will not work correctly."),
                       QStringLiteral("This tab works only for sensors that contains acceleration data."),
                   })));
    FormNode& page = tab.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_7")));

    FormNode& values = page.add(widget("QGroupBox", QStringLiteral("accel_values")));
    // The fixed vertical policy keeps the row at the height its contents need, at least 40 pixels,
    // so that added height goes to the drawing area below.
    values.sizePolicy(preferred, fixed).minimumSize(0, 40).title(QString());
    FormNode& row = values.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_accel_values")));
    row.spacing(6).margins(1);
    // Object name and starting text of the nine reading labels, from left to right in groups of
    // three: acceleration, gyro, rotation. The texts include the caption, so code that updates a
    // label has to write caption and value together.
    const char* const labels[][2] = {
        {"label_accelX", "Accel x : 0.0"}, {"label_accelY", "Accel y : 0.0"}, {"label_accelZ", "Accel z: 0.0"},
        {"label_gyroX", "Gyro x: 0.0"},    {"label_gyroY", "Gyro y: 0.0"},    {"label_gyroZ", "Gyro z: 0.0"},
        {"label_angleX", "Rotation x: 0.0"}, {"label_angleY", "Rotation y: 0.0"}, {"label_angleZ", "Rotation z: 0.0"},
    };
    for (const auto& label : labels)
        row.add(widget("QLabel", QString::fromLatin1(label[0]))).text(QString::fromLatin1(label[1]));
    row.add(widget("QCheckBox", QStringLiteral("checkBox_rotation_average")))
        .sizePolicy(fixed, fixed)
        .text(QStringLiteral("Average"))
        .checked(false);
    row.add(widget("QPushButton", QStringLiteral("pushButton_reset_to_zero")))
        .minimumSize(0, 40)
        .text(QStringLiteral("Reset to Zero"))
        .icon(files("reset.png"), 25, 25);

    // The class name "cube" has to match the row in FormXmlWriter::write, where it extends
    // QOpenGLWidget. Without that row uic would not know which header to include for it.
    page.add(widget("cube", QStringLiteral("openGLWidget_3d")));
}

// Builds a page split in two: on the left the controls, top to bottom in the order record, files,
// start, results, upload; on the right the report. The user can move the border between them, as
// they are panes of a horizontal splitter.
void MainForm::addCalibrationPage(FormNode& tabs)
{
    FormNode& tab = tabs.add(widget("QWidget", QStringLiteral("tab_calibration")));
    tab.attribute(QStringLiteral("title"), FormValue::text(QStringLiteral("Calibration")))
        .attribute(QStringLiteral("toolTip"),
                   FormValue::text(richText({
                       QStringLiteral("This tab is for calibrating. "),
                       QStringLiteral("1- record data with differentpositions"),
                       QStringLiteral("2- start caliration"),
                       QStringLiteral("3- write calibration file on the TXB"),
                       QStringLiteral("So after this procedure, the calibrated data will be shown on the charts."),
                       QStringLiteral("Clear to remove calibration file from TXB. so the raw data will be shown."),
                   })));
    FormNode& page = tab.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_2")));
    FormNode& splitter = page.add(widget("QSplitter", QStringLiteral("splitter_calibration")));
    splitter.sizePolicy(expanding, preferred)
        .set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Horizontal")));

    // The left pane asks for at least 275 pixels of width and is given no stretch, while the
    // report pane has a stretch of 1. When the page grows, the splitter gives the added width to
    // the report.
    FormNode& panel = splitter.add(widget("QGroupBox", QStringLiteral("groupBox_calibration_panel")));
    panel.minimumSize(275, 0).title(QString());
    FormNode& controls = panel.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_3")));

    FormNode& location = controls.add(widget("QGroupBox", QStringLiteral("groupBox_calibration_location")));
    location.title(QStringLiteral("Calibration Location :"));
    FormNode& form = location.setLayout(layout("QFormLayout", QStringLiteral("formLayout")));
    // Label name, caption, field name and starting value of each input line. The captions contain
    // a degree sign, which takes two bytes in UTF-8; that is why the loop reads them with
    // fromUtf8, as fromLatin1 would turn them into two characters.
    const char* const rows[][4] = {
        {"label_calibration_lat", "Latitude (deg°) :", "lineEdit_calibration_lat", "46.52"},
        {"label_calibration_long", "Longitude (deg°) :", "lineEdit_calibration_long", "6.62"},
        {"label_calibration_height", "Height (m) :", "lineEdit_calibration_height", "526 "},
        {"label_calibration_heading", "Heading (deg°) :", "lineEdit_calibration_heading", "0"},
    };
    // The loop index is the row of the form layout: for i = 0 the latitude caption goes to (0, 0)
    // and its field to (0, 1). The order of the table is therefore the order on screen.
    for (int i = 0; i < int(std::size(rows)); ++i) {
        form.add(widget("QLabel", QString::fromLatin1(rows[i][0])), i, 0).text(QString::fromUtf8(rows[i][1]));
        form.add(widget("QLineEdit", QString::fromLatin1(rows[i][2])), i, 1).text(QString::fromUtf8(rows[i][3]));
    }

    controls.add(widget("QPushButton", QStringLiteral("pushButton_calibration_record")))
        .sizePolicy("QSizePolicy::Minimum", fixed, 3, 0)
        .minimumSize(0, 30)
        .text(QStringLiteral("Record Calibration"))
        .icon(files("recording.png"));
    controls.add(widget("QLabel", QStringLiteral("label_calibration_files")))
        .text(QStringLiteral("Calibration files (in Calibration folder):"));
    // This list is the one control in the column that is given an expanding height, so it takes up
    // most of the free space; the buttons around it have a fixed height.
    controls.add(widget("QListWidget", QStringLiteral("listWidget_calibration_files")))
        .sizePolicy(expanding, expanding)
        .set(QStringLiteral("selectionRectVisible"), FormValue::boolean(true));
    controls.add(widget("QPushButton", QStringLiteral("pushButton_calibration_start")))
        .sizePolicy("QSizePolicy::Minimum", fixed, 3, 0)
        .minimumSize(0, 30)
        .text(QStringLiteral("Start Calibration"))
        .icon(files("buffering.png"));
    controls.add(widget("QProgressBar", QStringLiteral("progressBar_calibration")))
        .set(QStringLiteral("value"), FormValue::number(0));
    controls.add(widget("QLabel", QStringLiteral("label_calibration_bins")))
        .text(QStringLiteral("Calibration bins (in Calibration folder):"));
    controls.add(widget("QListWidget", QStringLiteral("listWidget_calibration_bins")));

    FormNode& upload = controls.add(widget("QGroupBox", QStringLiteral("groupBox_calibration_upload")));
    upload.title(QString());
    FormNode& uploadRow = upload.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_calibration_upload")));
    uploadRow.spacing(6).margins(0);
    // The columns are object name, text, tool tip and icon. The loop reads the tool tip before the
    // text to keep to Qt's property order, so mind the column numbers when changing the table.
    const char* const buttons[][4] = {
        {"pushButton_calibration_upload", "To TXB", "upload calibration setting on the TXB", "up.png"},
        {"pushButton_calibration_download", "From TXB", "Download calibration setting from TXB", "down.png"},
        {"pushButton_calibration_clear", "Clear", "Clear calibration from TXB", "erase.png"},
    };
    for (const auto& button : buttons) {
        uploadRow.add(widget("QPushButton", QString::fromLatin1(button[0])))
            .fixedHeight(30)
            .toolTip(QString::fromLatin1(button[2]))
            .text(QString::fromLatin1(button[1]))
            .icon(files(button[3]));
    }

    FormNode& report = splitter.add(widget("QGroupBox", QStringLiteral("groupBox_calibration_report")));
    // The horizontal stretch of 1 makes this pane the one that grows with the splitter.
    report.sizePolicy(preferred, preferred, 1, 0).title(QString());
    FormNode& reportLayout = report.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_2")));
    reportLayout.add(widget("QLabel", QStringLiteral("label_calibration_report"))).text(QStringLiteral("Calibration report:"));
    // The starting content is a complete rich text document of the kind QTextEdit produces. What
    // the user reads is just "Calibration not started."; the rest sets font, size and paragraph
    // margins. The literals are joined by the compiler into one string, with line breaks where \n
    // stands.
    reportLayout.add(widget("QTextBrowser", QStringLiteral("textBrowser_calibration_report")))
        .set(QStringLiteral("html"),
             FormValue::text(QStringLiteral(
                 "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                 "p, li { white-space: pre-wrap; }\n"
                 "</style></head><body style=\" font-family:'Segoe UI'; font-size:10pt; font-weight:400; "
                 "font-style:normal;\">\n"
                 "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
                 "-qt-block-indent:0; text-indent:0px;\"><span style=\" font-size:9pt;\">Calibration not "
                 "started.</span></p></body></html>")));
}

// Adds one check box per entry, all with the same starting state, and returns the last one. count
// must be at least 1, because the returned reference is taken from the last box added. An entry
// with a null tool_tip gets no tool tip property, while name and text are needed in every entry.
FormNode& MainForm::addCheckBoxes(FormNode& layoutNode, const CheckBox* boxes, int count, bool checked)
{
    FormNode* last = nullptr;
    for (int i = 0; i < count; ++i) {
        last = &layoutNode.add(widget("QCheckBox", QString::fromLatin1(boxes[i].name)));
        if (boxes[i].tool_tip)
            last->toolTip(QString::fromLatin1(boxes[i].tool_tip));
        last->text(QString::fromLatin1(boxes[i].text)).checked(checked);
    }
    return *last;
}

// Builds the page for recorded files: load panel, choice of sensor, scroll area with hint and
// charts, then a row of display options. The option row is added to the page and not to the
// contents of the area, so it stays at the bottom while the charts scroll. Names contain "load" to
// keep them apart from the similar controls of the shared option row.
void MainForm::addRecordFilePage(FormNode& tabs)
{
    // The same eight quantities as on the Full View page, in a different order and with
    // magnet_temp at 200 instead of 150 pixels. Together they ask for at least 1800 pixels of
    // height.
    static const ChartGroup loaded[] = {
        {"accel", 250, true}, {"gyro", 250, true},   {"interrupts", 200, true},  {"temp", 200, true},
        {"EADC", 200, false}, {"magnet", 250, true}, {"magnet_temp", 200, true}, {"angular_accel", 250, false},
    };

    // This sentence is used twice, in the tool tip of the tab and in the hint on the page, so a
    // change here reaches both.
    const QString recordFileText =
        QStringLiteral("TXB can record the sensor data on the SD Card. after record, you can download these record files. ");
    FormNode& tab = tabs.add(widget("QWidget", QStringLiteral("tab_load")));
    tab.attribute(QStringLiteral("title"), FormValue::text(QStringLiteral("Load .klr File")))
        .attribute(QStringLiteral("toolTip"),
                   FormValue::text(richText({
                       recordFileText,
                       QStringLiteral("These files format is .klr and you can draw it or get the excel file of the "
                                      "recorded data in this tab."),
                   })));
    FormNode& page = tab.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_load")));
    page.spacing(0).margins(0);

    FormNode& panelRow = page.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_panel")));
    panelRow.spacing(5).margins(2);
    panelRow.add(widget("QPushButton", QStringLiteral("pushButton_load_klr")))
        .minimumSize(200, 30)
        .text(QStringLiteral("Load .klr file"))
        .icon(files("recorded.png"));
    FormNode& panel = panelRow.add(widget("QGroupBox", QStringLiteral("groupBox_load_panel")));
    panel.title(QString());
    FormNode& panelLayout = panel.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_panel_2")));
    panelLayout.spacing(5).margins(2);
    panelLayout.add(widget("QLabel", QStringLiteral("label_load_info"))).text(QStringLiteral("Num of Data: 0"));
    // Passing unbounded as the height limits the bar's width to 200 pixels and leaves its height
    // alone.
    panelLayout.add(widget("QProgressBar", QStringLiteral("progressBar_load")))
        .set(QStringLiteral("enabled"), FormValue::boolean(true))
        .maximumSize(200, unbounded)
        .set(QStringLiteral("value"), FormValue::number(0));
    panelLayout.add(widget("QPushButton", QStringLiteral("pushButton_load_sync")))
        .set(QStringLiteral("enabled"), FormValue::boolean(true))
        .fixedSize(30, 30)
        .toolTip(QStringLiteral("sync charts"))
        .text(QString())
        .icon(files("sync.png"), 25, 25);

    FormNode& saveDraw = page.add(widget("QGroupBox", QStringLiteral("groupBox_load_save_draw")));
    saveDraw.title(QString());
    FormNode& saveDrawRow = saveDraw.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_save_draw")));
    saveDrawRow.spacing(5).margins(5);
    saveDrawRow.add(widget("QComboBox", QStringLiteral("comboBox_load_family"))).minimumSize(0, 30);
    saveDrawRow.add(widget("QComboBox", QStringLiteral("comboBox_load_sensor"))).minimumSize(0, 30);
    saveDrawRow.add(widget("QPushButton", QStringLiteral("pushButton_load_draw")))
        .minimumSize(0, 30)
        .text(QStringLiteral("Draw Charts"))
        .icon(files("chart.png"));
    saveDrawRow.add(widget("QPushButton", QStringLiteral("pushButton_load_save")))
        .minimumSize(0, 30)
        .text(QStringLiteral("Save without draw (for big files)"))
        .icon(files("save.png"));

    FormNode& area = page.add(widget("QScrollArea", QStringLiteral("scrollArea_load")));
    // The vertical bar is shown at all times on this page, whereas the other chart pages leave it
    // to Qt's default of showing it when needed. The width available to the contents therefore
    // does not jump when the charts get taller.
    area.set(QStringLiteral("verticalScrollBarPolicy"), FormValue::enumeration(QStringLiteral("Qt::ScrollBarAlwaysOn")))
        .set(QStringLiteral("horizontalScrollBarPolicy"), FormValue::enumeration(QStringLiteral("Qt::ScrollBarAlwaysOff")))
        .set(QStringLiteral("sizeAdjustPolicy"),
             FormValue::enumeration(QStringLiteral("QAbstractScrollArea::AdjustToContents")))
        .set(QStringLiteral("widgetResizable"), FormValue::boolean(true));
    FormNode& contents = area.add(widget("QWidget", QStringLiteral("scrollAreaWidgetContents_load")));
    FormNode& contentsLayout = contents.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_10")));
    // Template for a centred grey paragraph. arg() returns a new string with %1 replaced and
    // leaves the template as it is, so the same template can be filled three times below.
    const QString grey = QStringLiteral("<p align=\"center\"><span style=\" color:#676767;\">%1</span></p>");
    // The hint stands in the scrolling contents above the chart splitter, three grey paragraphs
    // followed by a picture. The picture's path is part of the markup and so carries the full
    // resource prefix. With an expanding policy both ways the label can fill the page.
    contentsLayout.add(widget("QLabel", QStringLiteral("label_load_klr_comment")))
        .sizePolicy(expanding, expanding)
        .text(QStringLiteral("<html><head/><body>") + grey.arg(recordFileText)
              + grey.arg(QStringLiteral("These files format is .klr and you can draw it or get the excel file of "
                                        "the recorded data in this tab. "))
              + grey.arg(QStringLiteral("Drag and Drop .klr file here. "))
              + QStringLiteral("<p align=\"center\"><img src=\":/files/bin.png\"/></p></body></html>"));
    FormNode& splitter = contentsLayout.add(widget("QSplitter", QStringLiteral("splitter_load")));
    splitter.set(QStringLiteral("orientation"), FormValue::enumeration(QStringLiteral("Qt::Vertical")));
    addChartGroups(splitter, "load", loaded, int(std::size(loaded)));
    // The second argument is false, so this is a vertical spacer; with no size type it expands and
    // takes up height left below the charts.
    contentsLayout.add(spacer(QStringLiteral("verticalSpacer_4"), false, nullptr, 20, 40));

    FormNode& options = page.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_options")));
    options.spacing(5).margins(0, 5, 5, 5);

    // Radio buttons with the same parent widget exclude one another in Qt. Giving the unit and the
    // range a group box each keeps the two choices independent: picking "Full" does not clear
    // "ms2". Moving the buttons into one box would join them into a single choice.
    FormNode& accel = options.add(widget("QGroupBox", QStringLiteral("groupBox_load_accel")));
    accel.title(QString());
    FormNode& accelRow = accel.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_accel")));
    accelRow.add(widget("QLabel", QStringLiteral("label_load_accel_unit"))).minimumSize(66, 0).text(QStringLiteral("Accel unit:"));
    accelRow.add(widget("QRadioButton", QStringLiteral("radioButton_load_ms2"))).text(QStringLiteral("ms2")).checked(true);
    accelRow.add(widget("QRadioButton", QStringLiteral("radioButton_load_g"))).text(QStringLiteral("g")).checked(false);

    FormNode& range = options.add(widget("QGroupBox", QStringLiteral("groupBox_load_range")));
    range.title(QString());
    FormNode& rangeRow = range.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_range")));
    rangeRow.add(widget("QLabel", QStringLiteral("label_load_range"))).minimumSize(46, 0).text(QStringLiteral("Range: "));
    rangeRow.add(widget("QRadioButton", QStringLiteral("radioButton_load_auto"))).text(QStringLiteral("Auto")).checked(true);
    rangeRow.add(widget("QRadioButton", QStringLiteral("radioButton_load_full"))).text(QStringLiteral("Full")).checked(false);

    // Unlike in the shared option row, the temperature box MT is part of the table here, so it
    // starts checked along with the other four.
    static const CheckBox magnetBoxes[] = {
        {"checkBox_load_MX", "MX", "X-Magnet"}, {"checkBox_load_MY", "MY", "Y-Magnet"},
        {"checkBox_load_MZ", "MZ", "Z-Magnet"}, {"checkBox_load_MN", "MN", "Magnet Norm"},
        {"checkBox_load_MT", "MT", "Magnet Temp"},
    };
    FormNode& magnet = options.add(widget("QGroupBox", QStringLiteral("groupBox_load_magnet_axis")));
    magnet.title(QString());
    FormNode& magnetRow = magnet.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_magnet_axis")));
    magnetRow.add(widget("QLabel", QStringLiteral("label_load_magnet_axis"))).minimumSize(70, 0).text(QStringLiteral("TXB Magnet:"));
    addCheckBoxes(magnetRow, magnetBoxes, int(std::size(magnetBoxes)), true);

    // All eleven boxes start checked, temperature and EADC included. A null in the last column
    // leaves out the tool tip, as with the AA axes.
    static const CheckBox axisBoxes[] = {
        {"checkBox_load_AX", "AX", "X-Accel"}, {"checkBox_load_AY", "AY", "Y-Accel"}, {"checkBox_load_AZ", "AZ", "Z-Accel"},
        {"checkBox_load_AAX", "AAX", nullptr}, {"checkBox_load_AAY", "AAY", nullptr}, {"checkBox_load_AAZ", "AAZ", nullptr},
        {"checkBox_load_GX", "GX", "X-Gyro"},  {"checkBox_load_GY", "GY", "Y-Gyro"},  {"checkBox_load_GZ", "GZ", "Z-Gyro"},
        {"checkBox_load_temp", "Temp", nullptr}, {"checkBox_load_EADC", "EADC", nullptr},
    };
    FormNode& axis = options.add(widget("QGroupBox", QStringLiteral("groupBox_load_axis")));
    axis.title(QString());
    FormNode& axisRow = axis.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_axis")));
    axisRow.add(widget("QLabel", QStringLiteral("label_load_sensor_axis"))).minimumSize(70, 0).text(QStringLiteral("Sensor Axis :"));
    addCheckBoxes(axisRow, axisBoxes, int(std::size(axisBoxes)), true);

    static const CheckBox interruptBoxes[] = {
        {"checkBox_load_I0", "DIO1", nullptr}, {"checkBox_load_I1", "DIO2", nullptr}, {"checkBox_load_I2", "DIO3", nullptr},
    };
    FormNode& ints = options.add(widget("QGroupBox", QStringLiteral("groupBox_load_ints")));
    ints.title(QString());
    FormNode& intsRow = ints.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_ints")));
    addCheckBoxes(intsRow, interruptBoxes, int(std::size(interruptBoxes)), true);
}

// Adds the options below the chart tabs: accel unit, range, magnet axes, analysis type, sensor
// axes and interrupts, from left to right. The Load page has controls of its own for most of
// these, so a change to one set of boxes does not alter the other by itself.
void MainForm::addSharedOptionRow(FormNode& column)
{
    FormNode& row = column.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_view_options")));
    row.margins(-1, 0, -1, -1);

    FormNode& accel = row.add(widget("QGroupBox", QStringLiteral("groupBox_accel")));
    accel.set(QStringLiteral("enabled"), FormValue::boolean(true)).title(QString());
    FormNode& accelRow = accel.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_accel")));
    // pointSize comes before text here and in the calls below, because Qt declares the font on
    // QWidget and so ahead of the text of labels and buttons.
    accelRow.add(widget("QLabel", QStringLiteral("label_accel_unit"))).minimumSize(66, 0).pointSize(9).text(QStringLiteral("Accel unit :"));
    accelRow.add(widget("QRadioButton", QStringLiteral("radioButton_ms2"))).pointSize(9).text(QStringLiteral("m/s2")).checked(true);
    accelRow.add(widget("QRadioButton", QStringLiteral("radioButton_g"))).pointSize(9).text(QStringLiteral("g"));

    // This range group has three choices, while the one on the Load page offers just Auto and
    // Full. The group box is the common parent that makes them exclude one another; Auto is the
    // one checked at the start.
    FormNode& range = row.add(widget("QGroupBox", QStringLiteral("groupBox_range")));
    range.set(QStringLiteral("enabled"), FormValue::boolean(true)).title(QString());
    FormNode& rangeRow = range.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_range")));
    rangeRow.spacing(6).margins(9);
    rangeRow.add(widget("QLabel", QStringLiteral("label_range"))).minimumSize(46, 0).pointSize(10).text(QStringLiteral("Range :"));
    rangeRow.add(widget("QRadioButton", QStringLiteral("radioButton_auto"))).pointSize(10).text(QStringLiteral("Auto")).checked(true);
    rangeRow.add(widget("QRadioButton", QStringLiteral("radioButton_full"))).pointSize(10).text(QStringLiteral("Full"));
    rangeRow.add(widget("QRadioButton", QStringLiteral("radioButton_manual"))).pointSize(9).text(QStringLiteral("Manual"));

    static const CheckBox magnetBoxes[] = {
        {"checkBox_MX", "MX", "X-Magnet"}, {"checkBox_MY", "MY", "Y-Magnet"},
        {"checkBox_MZ", "MZ", "Z-Magnet"}, {"checkBox_MN", "MN", "Magnet Norm"},
    };
    FormNode& magnet = row.add(widget("QGroupBox", QStringLiteral("groupBox_magnet_axis")));
    // Magnet axes, sensor axes and interrupts have horizontal stretches of 1, 2 and 1, and the
    // other three groups have none. The sensor axes, with the largest number of boxes, thus get
    // twice the share of either neighbour when the row widens.
    magnet.sizePolicy(preferred, preferred, 1, 0).pointSize(9).title(QString());
    FormNode& magnetRow = magnet.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_magnet_axis")));
    magnetRow.add(widget("QLabel", QStringLiteral("label_magnet_axis"))).minimumSize(70, 0).text(QStringLiteral("TXB Magnet :"));
    addCheckBoxes(magnetRow, magnetBoxes, int(std::size(magnetBoxes)), true);
    // Added apart from the table because it has its own size limits and starts unchecked. The
    // caption ends in a colon, and the minimum width of 80 leaves some room after it.
    magnetRow.add(widget("QCheckBox", QStringLiteral("checkBox_MT")))
        .minimumSize(80, 20)
        .maximumSize(unbounded, 20)
        .toolTip(QStringLiteral("Magnet Temp"))
        .text(QStringLiteral("MT : "))
        .checked(false);

    FormNode& type = row.add(widget("QGroupBox", QStringLiteral("groupBox_da_type")));
    type.title(QString());
    FormNode& typeRow = type.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_da_type")));
    typeRow.add(widget("QLabel", QStringLiteral("label_da_type"))).pointSize(9).text(QStringLiteral("Analysis type : "));
    // FFT and PSD share this group box as their parent, so one of them is in force at a time. FFT
    // is checked at the start, and PSD is written as unchecked to match.
    typeRow.add(widget("QRadioButton", QStringLiteral("radioButton_fft"))).pointSize(9).text(QStringLiteral("FFT")).checked(true);
    typeRow.add(widget("QRadioButton", QStringLiteral("radioButton_psd"))).pointSize(9).text(QStringLiteral("PSD")).checked(false);

    static const CheckBox axisBoxes[] = {
        {"checkBox_AX", "AX", "X-Accel"}, {"checkBox_AY", "AY", "Y-Accel"}, {"checkBox_AZ", "AZ", "Z-Accel"},
        {"checkBox_AAX", "AAX", nullptr}, {"checkBox_AAY", "AAY", nullptr}, {"checkBox_AAZ", "AAZ", nullptr},
        {"checkBox_GX", "GX", "X-Gyro"},  {"checkBox_GY", "GY", "Y-Gyro"},  {"checkBox_GZ", "GZ", "Z-Gyro"},
    };
    FormNode& axis = row.add(widget("QGroupBox", QStringLiteral("groupBox_axis")));
    axis.sizePolicy(preferred, preferred, 2, 0).title(QString());
    FormNode& axisRow = axis.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_axis")));
    axisRow.add(widget("QLabel", QStringLiteral("label_sensor_axis"))).pointSize(9).text(QStringLiteral("Sensor Axis :"));
    // Does the same work as addCheckBoxes but sets the font size as well. Since the font has to
    // come before tool tip and text in the property order, it can't be added to a box that the
    // helper has already finished.
    for (const CheckBox& box : axisBoxes) {
        FormNode& check = axisRow.add(widget("QCheckBox", QString::fromLatin1(box.name)));
        check.pointSize(10);
        if (box.tool_tip)
            check.toolTip(QString::fromLatin1(box.tool_tip));
        check.text(QString::fromLatin1(box.text)).checked(true);
    }
    // Object name, caption and tool tip of the two boxes that start unchecked, in contrast to the
    // nine axis boxes before them. They share the axis row but have a size of their own: at least
    // 100 wide and exactly 20 high.
    const char* const extraBoxes[][3] = {
        {"checkBox_temp", "Temp :", "Sensor temperature"},
        {"checkBox_EADC", "EADC : ", nullptr},
    };
    for (const auto& box : extraBoxes) {
        FormNode& check = axisRow.add(widget("QCheckBox", QString::fromLatin1(box[0])));
        check.minimumSize(100, 20).maximumSize(unbounded, 20).pointSize(10);
        if (box[2])
            check.toolTip(QString::fromLatin1(box[2]));
        check.text(QString::fromLatin1(box[1])).checked(false);
    }

    FormNode& ints = row.add(widget("QGroupBox", QStringLiteral("groupBox_ints")));
    ints.sizePolicy(preferred, preferred, 1, 0).title(QString());
    FormNode& intsRow = ints.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_ints")));
    intsRow.spacing(5).margins(5);
    intsRow.add(widget("QLabel", QStringLiteral("label_ints")))
        .minimumSize(25, 20)
        .pointSize(9)
        .toolTip(QStringLiteral("Sensor Interrupts"))
        .text(QStringLiteral("Ints:"));
    // The object names count the interrupts from I0, and the caption is a separate column. Code
    // finds a box by its object name, so a caption can be changed without touching anything else.
    const char* const interruptBoxes[][2] = {{"checkBox_I0", "DIO0"}, {"checkBox_I1", "DIO1"}, {"checkBox_I2", "DIO2"}};
    for (const auto& box : interruptBoxes) {
        intsRow.add(widget("QCheckBox", QString::fromLatin1(box[0])))
            .minimumSize(0, 20)
            .pointSize(9)
            .text(QString::fromLatin1(box[1]))
            .checked(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Right column

void MainForm::addSensorPane(FormNode& splitter)
{
    // Fills the upper right pane from top to bottom: logo, choice of family and sensor, then the
    // tabs for configuration and registers. The pane itself has no spacing or margins; the rows
    // inside set their own.
    FormNode& sensor = splitter.add(widget("QGroupBox", QStringLiteral("groupBox_sensor")));
    sensor.title(QString());
    FormNode& pane = sensor.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_sensor")));
    pane.spacing(0).margins(0);

    FormNode& logoRow = pane.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_main_right")));
    logoRow.spacing(5).margins(5);
    // The logo has a fixed size of 280 by 100, which fits into the column's minimum width of 350.
    // Alignment is a flags property in Qt and therefore goes in as a set, while properties with a
    // single value, like an orientation, go in as an enumeration.
    logoRow.add(widget("QLabel", QStringLiteral("label_logo")))
        .fixedSize(280, 100)
        .text(QString())
        .scaledPixmap(files("NV_Logo.png"))
        .set(QStringLiteral("alignment"), FormValue::set(QStringLiteral("Qt::AlignCenter")));

    FormNode& selection = pane.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_sensor_selection")));
    selection.spacing(5).margins(5);
    selection.add(widget("QLabel", QStringLiteral("label_family"))).disabled().fixedWidth(45).text(QStringLiteral("Family : "));
    selection.add(widget("QComboBox", QStringLiteral("comboBox_family")))
        .disabled()
        .sizePolicy(expanding, fixed)
        .fixedHeight(30);
    selection.add(widget("QLabel", QStringLiteral("label_sensor"))).disabled().fixedWidth(45).text(QStringLiteral("Sensor : "));
    // An index of -1 means that no entry is selected. Both combo boxes are written without
    // entries, so family and sensor start out empty as well as disabled.
    selection.add(widget("QComboBox", QStringLiteral("comboBox_sensor")))
        .disabled()
        .sizePolicy(expanding, fixed)
        .fixedHeight(30)
        .currentIndex(-1);

    // Disabling the tab widget also disables everything inside it, as Qt passes that state on to
    // children. When it is enabled, the children follow, except those disabled on their own, such
    // as pushButton_write_register_map, which needs a call of its own.
    FormNode& tabs = pane.add(widget("QTabWidget", QStringLiteral("tabWidget_conf_reg")));
    tabs.disabled()
        .minimumSize(350, 0)
        .set(QStringLiteral("usesScrollButtons"), FormValue::boolean(true))
        .currentIndex(0);

    // The two tree views share their settings and differ in size.
    auto tree = [](FormNode& into, const char* name, int minimumHeight, int indentation, int minimumSection,
                   int defaultSection) {
        // The lambda captures nothing: it adds the view to the layout it is given and leaves no
        // reference behind. NoEditTriggers goes in as a set because editTriggers is a flags
        // property, while selectionBehavior holds a single value.
        FormNode& view = into.add(widget("QTreeView", QString::fromLatin1(name)));
        view.sizePolicy(expanding, expanding)
            .minimumSize(280, minimumHeight)
            .set(QStringLiteral("sizeAdjustPolicy"),
                 FormValue::enumeration(QStringLiteral("QAbstractScrollArea::AdjustToContents")))
            .set(QStringLiteral("editTriggers"), FormValue::set(QStringLiteral("QAbstractItemView::NoEditTriggers")))
            .set(QStringLiteral("alternatingRowColors"), FormValue::boolean(true))
            .set(QStringLiteral("selectionBehavior"),
                 FormValue::enumeration(QStringLiteral("QAbstractItemView::SelectItems")));
        // An indentation of 0 means that none is written, so the view keeps the style's own.
        // treeView_config passes 20 and gets the property, treeView_reg_map passes 0 and does not.
        if (indentation > 0)
            view.set(QStringLiteral("indentation"), FormValue::number(indentation));
        // The settings starting with "header" are attributes because they apply to the view's
        // header and not to the view. The sort indicator goes in through attributeDynamic, in line
        // with Designer, which saves it with stdset="0".
        view.set(QStringLiteral("sortingEnabled"), FormValue::boolean(false))
            .set(QStringLiteral("animated"), FormValue::boolean(true))
            .attribute(QStringLiteral("headerCascadingSectionResizes"), FormValue::boolean(true))
            .attribute(QStringLiteral("headerMinimumSectionSize"), FormValue::number(minimumSection))
            .attribute(QStringLiteral("headerDefaultSectionSize"), FormValue::number(defaultSection))
            .attribute(QStringLiteral("headerHighlightSections"), FormValue::boolean(true))
            .attributeDynamic(QStringLiteral("headerShowSortIndicator"), FormValue::boolean(false));
    };

    FormNode& config = tabs.add(widget("QWidget", QStringLiteral("tab_config")));
    config.attribute(QStringLiteral("title"), FormValue::text(QStringLiteral("Basic Configurations")));
    FormNode& configLayout = config.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout")));
    configLayout.spacing(0).margins(0);
    // At least 260 pixels high, indented by 20, with header sections that start at 150 pixels and
    // can't be made narrower.
    tree(configLayout, "treeView_config", 260, 20, 150, 150);

    FormNode& regMap = tabs.add(widget("QWidget", QStringLiteral("tab_reg_map")));
    regMap.attribute(QStringLiteral("title"), FormValue::text(QStringLiteral("Register Map")));
    FormNode& regMapLayout = regMap.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_reg_map")));
    regMapLayout.spacing(0).margins(0);

    // The register page has the update rate above the tree and the tool buttons below it. The tree
    // is the expanding part of the three, so it gets the added height.
    FormNode& rate = regMapLayout.add(widget("QGroupBox", QStringLiteral("groupBox_registry_update_rate")));
    rate.title(QString());
    FormNode& rateRow = rate.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_registry_update_rate")));
    rateRow.add(widget("QLabel", QStringLiteral("label_registry_update_rate")))
        .maximumSize(120, unbounded)
        .text(QStringLiteral("Registry Update Rate:"));
    // Index 0 is "Never (precise sampling)", so no periodic update is chosen at the start. The
    // rates after it rise from 1 to 10 Hz with indexes 1 to 4.
    rateRow.add(widget("QComboBox", QStringLiteral("comboBox_registry_update_rate")))
        .items({QStringLiteral("Never (precise sampling)"), QStringLiteral("1 Hz"), QStringLiteral("2 Hz"),
                QStringLiteral("5 Hz"), QStringLiteral("10 Hz")})
        .currentIndex(0);

    // No minimum height and no indentation of its own. Header sections start at 80 pixels and can
    // go down to 70, about half of what the configuration tree uses, which leaves room for more
    // columns.
    tree(regMapLayout, "treeView_reg_map", 0, 0, 70, 80);

    FormNode& tools = regMapLayout.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_register_map_tools")));
    tools.spacing(2).margins(-1, 5, -1, -1);
    // This button has an expanding width with a stretch of 2, and the buttons after it are fixed
    // at 40 by 40, so it takes the width they leave over. Height is pinned to 40 to line up with
    // them.
    tools.add(widget("QPushButton", QStringLiteral("pushButton_write_register_map")))
        .disabled()
        .sizePolicy(expanding, fixed, 2, 0)
        .minimumSize(95, 40)
        .maximumSize(unbounded, 40)
        .toolTip(QStringLiteral("write all chnaged registers to sensor register map"))
        .text(QStringLiteral("Write Map"));
    // The array holds strings throughout, so the icon size is kept as text and converted in the
    // loop. A null tool tip leaves the property out, as with the load and save buttons.
    const char* const mapButtons[][4] = {
        // object, tool tip, icon, icon size
        {"pushButton_lock", "lock register map to edit it", "lock.png", "30"},
        {"pushButton_load_registery", nullptr, "open.png", "25"},
        {"pushButton_save_registery", nullptr, "save.png", "25"},
        {"pushButton_expand", "Expand Register Map", "ExpandIcon.png", "30"},
        {"pushButton_collapse", "Collapse Register Map", "CollapseIcon.png", "30"},
    };
    for (const auto& button : mapButtons) {
        FormNode& node = tools.add(widget("QPushButton", QString::fromLatin1(button[0])));
        node.fixedSize(40, 40);
        if (button[1])
            node.toolTip(QString::fromLatin1(button[1]));
        // "30" becomes 30 and gives a square icon inside the 40 pixel button. Text that is not a
        // number would become 0, so the last column must hold plain digits.
        const int iconSize = QByteArray(button[3]).toInt();
        node.text(QString()).icon(files(button[2]), iconSize, iconSize);
    }
    // The two number formats stand one above the other at the end of the button row. A layout is
    // not a widget, so the parent of both buttons is the page tab_reg_map, and as the only radio
    // buttons with that parent they exclude one another. Hex is checked at the start.
    FormNode& base = tools.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_register_value")));
    base.margins(5, -1, -1, -1);
    base.add(widget("QRadioButton", QStringLiteral("radioButton_dec")))
        .toolTip(QStringLiteral("display register values in unsigned decimal format"))
        .text(QStringLiteral("Dec"))
        .checked(false);
    base.add(widget("QRadioButton", QStringLiteral("radioButton_hex")))
        .toolTip(QStringLiteral("display register values in hex format"))
        .text(QStringLiteral("Hex"))
        .checked(true);
}

void MainForm::addToolTabs(FormNode& splitter)
{
    // Adds the lower right tabs. The tab widget starts disabled, and with it all of its pages:
    // enabling it brings to life a control such as listWidget_ble_list, which has no disabled
    // flag, while pushButton_start stays off until it is enabled itself.
    FormNode& tabs = splitter.add(widget("QTabWidget", QStringLiteral("tabWidget_tools")));
    tabs.disabled()
        .sizePolicy(expanding, preferred)
        .minimumSize(350, 200)
        .maximumSize(unbounded, 300)
        .set(QStringLiteral("iconSize"), FormValue::size(20, 20))
        .set(QStringLiteral("elideMode"), FormValue::enumeration(QStringLiteral("Qt::ElideNone")))
        .set(QStringLiteral("usesScrollButtons"), FormValue::boolean(true))
        .set(QStringLiteral("documentMode"), FormValue::boolean(false))
        .currentIndex(0);
    // The calls set the tab indexes: record 0, SD card 1, BLE 2, current 3, magnet 4, update 5.
    // Record is the page that opens first.
    addRecordTab(tabs);
    addSdTab(tabs);
    addBleTab(tabs);
    addCurrentTab(tabs);
    addMagnetTab(tabs);
    addUpdateTab(tabs);
}

// Adds a finished page to the tabs and gives it an icon, an empty title and a tool tip, so the tab
// shows a picture and explains itself when pointed at. Ownership of page passes to the tab widget;
// the reference returned is the same node in its new place, ready to take a layout.
static FormNode& toolPage(FormNode& tabs, std::unique_ptr<FormNode> page, const char* icon, const QString& toolTip)
{
    FormNode& tab = tabs.add(std::move(page));
    tab.attribute(QStringLiteral("icon"), FormValue::icon(files(icon)))
        .attribute(QStringLiteral("title"), FormValue::text(QString()))
        .attribute(QStringLiteral("toolTip"), FormValue::text(toolTip));
    return tab;
}

void MainForm::addRecordTab(FormNode& tabs)
{
    // Two parts side by side: the record buttons on the left, and on the right a scroll area with
    // counters, file names and file buttons.
    FormNode& tab = toolPage(tabs, widget("QWidget", QStringLiteral("tab_record")), "open_file.png",
                             QStringLiteral("Record sensor data on PC"));
    FormNode& page = tab.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_3")));

    FormNode& buttons = page.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_record_button")));
    buttons.spacing(2);
    buttons.add(widget("QCheckBox", QStringLiteral("checkBox_auto_label")))
        .disabled()
        .toolTip(QStringLiteral("Automatic file labeling for consecutive records "))
        .text(QStringLiteral("Auto label"))
        .checked(false);
    // Object name, caption and icon of the three buttons. The loop below compares the object names
    // to decide on extra properties, so a renamed button loses those without any error.
    const char* const recordButtons[][3] = {
        {"pushButton_start", "Start", "start.png"},
        {"pushButton_pause", "Pause", "pause.png"},
        {"pushButton_stop", "Stop", "stop.png"},
    };
    for (const auto& button : recordButtons) {
        const QString name = QString::fromLatin1(button[0]);
        FormNode& node = buttons.add(widget("QPushButton", name));
        node.disabled().minimumSize(0, 35).maximumSize(100, 35).text(QString::fromLatin1(button[1]))
            .icon(files(button[2]), 30, 30);
        // The start button has checkable and autoDefault written out as false. They have to come
        // before default, which is why this block stands ahead of the next one.
        if (name == QLatin1String("pushButton_start")) {
            node.set(QStringLiteral("checkable"), FormValue::boolean(false))
                .set(QStringLiteral("autoDefault"), FormValue::boolean(false));
        }
        // Start and pause get an explicit default of false and the stop button gets none. False is
        // Qt's own value for the property, so the three behave alike and differ in the saved form
        // alone.
        if (name != QLatin1String("pushButton_stop"))
            node.set(QStringLiteral("default"), FormValue::boolean(false));
    }

    // The area is disabled, and so is each control inside it. Enabling the area alone therefore
    // changes nothing for the fields; they must be enabled one by one, which lets code open up the
    // data, interrupt and magnet parts separately.
    FormNode& area = page.add(widget("QScrollArea", QStringLiteral("scrollArea_record")));
    area.disabled().set(QStringLiteral("widgetResizable"), FormValue::boolean(true));
    FormNode& contents = area.add(widget("QWidget", QStringLiteral("scrollAreaWidgetContents_record")));
    FormNode& columns = contents.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_24")));

    // One column for three kinds of record, from top to bottom: data, interrupts, magnet. Each has
    // a counter, a file name caption and an edit field with a default file name. Labels and boxes
    // limited to 300 pixels leave the extra width unused, while the edit fields have no limit.
    FormNode& status = columns.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_record_status")));
    status.spacing(1);
    status.add(widget("QLabel", QStringLiteral("label_data_counter")))
        .disabled().maximumSize(300, unbounded).pointSize(9).text(QStringLiteral("Recorded Data Count : 0"));
    status.add(widget("QCheckBox", QStringLiteral("checkBox_overwrite")))
        .disabled().maximumSize(300, unbounded).text(QStringLiteral("Overwrite")).checked(false);
    status.add(widget("QLabel", QStringLiteral("label_data_file_name")))
        .disabled().maximumSize(300, unbounded).pointSize(9).text(QStringLiteral("Data file name :"));
    status.add(widget("QLineEdit", QStringLiteral("lineEdit_address_data")))
        .disabled().text(QStringLiteral("Recorded_Data.csv")).set(QStringLiteral("clearButtonEnabled"), FormValue::boolean(true));
    status.add(widget("QCheckBox", QStringLiteral("checkBox_record_ints")))
        .disabled().maximumSize(300, unbounded).text(QStringLiteral("Record Interrupts")).checked(false);
    status.add(widget("QLabel", QStringLiteral("label_interrupts_counter")))
        .disabled().text(QStringLiteral("Recorded Interrupts Count : 0"));
    status.add(widget("QLabel", QStringLiteral("label_interrupt_file_name")))
        .disabled().maximumSize(300, unbounded).text(QStringLiteral("Interrupts file name:"));
    status.add(widget("QLineEdit", QStringLiteral("lineEdit_address_interrupt")))
        .disabled().text(QStringLiteral("Recorded_Interrupts.csv")).set(QStringLiteral("clearButtonEnabled"), FormValue::boolean(true));
    status.add(widget("QCheckBox", QStringLiteral("checkBox_record_magnet")))
        .disabled().text(QStringLiteral("Record Magnet Data")).checked(false);
    status.add(widget("QLabel", QStringLiteral("label_magnet_counter")))
        .disabled().text(QStringLiteral("Recorded Magnet Count : 0"));
    status.add(widget("QLabel", QStringLiteral("label_magnet_file_name")))
        .disabled().text(QStringLiteral("Magnet file name"));
    status.add(widget("QLineEdit", QStringLiteral("lineEdit_address_magnet")))
        .disabled().text(QStringLiteral("Recorded_Magnets.csv")).set(QStringLiteral("clearButtonEnabled"), FormValue::boolean(true));

    FormNode& fileColumn = columns.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_record_file")));
    fileColumn.spacing(1);
    // One row per kind of record, in the same order as in the status column. The first entry
    // completes two object names: "data" gives "pushButton_open_data" and
    // "pushButton_browse_data". The others are the tool tips of these two buttons.
    const char* const fileButtons[][3] = {
        {"data", "Open data file", "Browse data file"},
        {"interrupt", "Open interrupt file", "Browse interrupt file"},
        {"magnet", "Open magnet file", "Browse magnet file"},
    };
    // Numbers the spacers the way Designer does: "verticalSpacer", then "verticalSpacer_2" and
    // "verticalSpacer_3". With a fourth row the loop would arrive at "verticalSpacer_4", which
    // addRecordFilePage already uses, so one of the two would need another name.
    int spacerNumber = 1;
    for (const auto& file : fileButtons) {
        const QString openName = cat("pushButton_open_", file[0]);
        FormNode& open = fileColumn.add(widget("QPushButton", openName));
        open.disabled().fixedSize(30, 30).toolTip(QString::fromLatin1(file[1]));
        // The data button carries a few empty texts that the other two buttons do not have. They
        // stand between tool tip and text, where Qt declares them.
        if (openName == QLatin1String("pushButton_open_data")) {
            // No status tip, help text, accessible texts or shortcut of its own.
            open.set(QStringLiteral("statusTip"), FormValue::text(QString()))
                .set(QStringLiteral("whatsThis"), FormValue::text(QString()))
                .set(QStringLiteral("accessibleName"), FormValue::text(QString()))
                .set(QStringLiteral("accessibleDescription"), FormValue::text(QString()));
        }
        open.text(QString()).icon(files("open_file.png"), 25, 25);
        // The same test again, since the shortcut comes after text and icon in the property order
        // and can't be set together with the texts above.
        if (openName == QLatin1String("pushButton_open_data"))
            open.set(QStringLiteral("shortcut"), FormValue::text(QString()));
        open.flat();
        fileColumn.add(widget("QPushButton", cat("pushButton_browse_", file[0])))
            .disabled()
            .fixedSize(30, 30)
            .toolTip(QString::fromLatin1(file[2]))
            .text(QStringLiteral("..."));
        // An expanding gap after each pair of buttons spreads the three pairs over the height of
        // the column, so that they stand roughly beside the fields they belong to.
        fileColumn.add(spacer(spacerNumber == 1 ? QStringLiteral("verticalSpacer")
                                                : QStringLiteral("verticalSpacer_%1").arg(spacerNumber),
                              false, nullptr, 20, 50));
        ++spacerNumber;
    }
}

void MainForm::addSdTab(FormNode& tabs)
{
    // Three columns: record control, file list, card tools. The controls are disabled one by one,
    // on top of the disabled tab widget, so that enabling the tabs does not yet open the card
    // functions.
    FormNode& tab = toolPage(tabs, widget("QWidget", QStringLiteral("tab_sd")), "SD.png", QStringLiteral("SD Card"));
    FormNode& page = tab.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_5")));

    FormNode& control = page.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_sd_control")));
    control.spacing(2);
    const char* const controlButtons[][3] = {
        {"pushButton_start_sd", "start record on SD card", "start.png"},
        {"pushButton_pause_sd", "pause record on SD card", "pause.png"},
        {"pushButton_stop_sd", "stop record on SD card", "stop.png"},
    };
    // Just the height is fixed, at 40, so the buttons take the width of their column. They have no
    // caption, and the tool tip is what names the action.
    for (const auto& button : controlButtons) {
        control.add(widget("QPushButton", QString::fromLatin1(button[0])))
            .disabled()
            .fixedHeight(40)
            .toolTip(QString::fromLatin1(button[1]))
            .text(QString())
            .icon(files(button[2]), 30, 30)
            .flat();
    }

    FormNode& list = page.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_sd_list")));
    // Double click is the one trigger that opens an entry for editing, provided the entry itself
    // is editable. Like other flags properties it is written as a set, while viewMode is a single
    // value.
    list.add(widget("QListWidget", QStringLiteral("listWidget_files")))
        .disabled()
        .set(QStringLiteral("editTriggers"), FormValue::set(QStringLiteral("QAbstractItemView::DoubleClicked")))
        .set(QStringLiteral("alternatingRowColors"), FormValue::boolean(true))
        .set(QStringLiteral("iconSize"), FormValue::size(10, 10))
        .set(QStringLiteral("viewMode"), FormValue::enumeration(QStringLiteral("QListView::ListMode")));
    list.add(widget("QLabel", QStringLiteral("label_sd_info"))).disabled().text(QStringLiteral("SD card not detected."));

    FormNode& tools = page.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_sd_tools")));
    tools.add(widget("QPushButton", QStringLiteral("pushButton_refresh_sd")))
        .disabled().fixedSize(40, 40).toolTip(QStringLiteral("Refresh SD information")).text(QString())
        .icon(files("reset.png"), 25, 25).flat();
    // The delete button is the one in this column that can grow: from 10 up to 200 pixels, with an
    // expanding height. The other three are fixed at 40 by 40, so it takes the height left between
    // them.
    tools.add(widget("QPushButton", QStringLiteral("pushButton_delete_sd")))
        .disabled().sizePolicy(preferred, expanding).minimumSize(10, 10).maximumSize(200, 200)
        .toolTip(QStringLiteral("delete file on SD card")).text(QString()).icon(files("trash.png"), 25, 25).flat();
    tools.add(widget("QPushButton", QStringLiteral("pushButton_download_sd")))
        .disabled().fixedSize(40, 40).toolTip(QStringLiteral("download file from SD card")).text(QString())
        .icon(files("download.png"), 25, 25).flat();
    tools.add(widget("QPushButton", QStringLiteral("pushButton_format_sd")))
        .disabled().fixedSize(40, 40).toolTip(QStringLiteral("format SD card")).text(QString())
        .icon(files("erase.png"), 25, 25).flat();
}

void MainForm::addBleTab(FormNode& tabs)
{
    // The found devices are listed on the left and the actions stand in a group on the right.
    // Nothing here is disabled on its own, so the page becomes usable as soon as the tab widget is
    // enabled.
    FormNode& tab = toolPage(tabs, widget("QWidget", QStringLiteral("tab_ble")), "Bluetooth.png",
                             QStringLiteral("Bluetooth Low Wnergy (BLE)"));
    FormNode& page = tab.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_ble")));
    page.add(widget("QListWidget", QStringLiteral("listWidget_ble_list")));
    FormNode& group = page.add(widget("QGroupBox", QStringLiteral("groupBox_BLE")));
    group.title(QString());
    FormNode& column = group.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_bluetooth")));
    column.spacing(5).margins(5);
    column.add(widget("QLabel", QStringLiteral("label_ble_info"))).text(QStringLiteral("BLE is Ready."));
    column.add(widget("QPushButton", QStringLiteral("pushButton_ble_search")))
        .maximumSize(unbounded, 40)
        .text(QStringLiteral("Search BLE"));
    column.add(widget("QPushButton", QStringLiteral("pushButton_ble_boot")))
        .fixedHeight(40)
        .text(QStringLiteral("Enter BLE to Boot Mode"));
}

// Builds the page with two separate pairs of radio buttons. Automatic and Manual have the page as
// their parent, the two resistor ranges have the group box; as Qt makes radio buttons exclusive
// per parent, each pair has its own choice. Putting the second pair straight on the page would
// merge them.
void MainForm::addCurrentTab(FormNode& tabs)
{
    FormNode& tab = toolPage(tabs, widget("QWidget", QStringLiteral("tab_current")), "current.png",
                             QStringLiteral("Sensor Current Measurement"));
    FormNode& page = tab.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_current")));

    FormNode& panel = page.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_current_panel")));
    panel.margins(-1, 0, -1, -1);
    FormNode& method = panel.add(layout("QVBoxLayout", QStringLiteral("verticalLayout_current_method")));
    method.spacing(3).margins(20, -1, -1, -1);
    // The one control of this page that is enabled explicitly, and unchecked. The others start
    // disabled, directly or through their group, so current sensing has to be switched on here
    // first.
    method.add(widget("QCheckBox", QStringLiteral("checkBox_en_current")))
        .set(QStringLiteral("enabled"), FormValue::boolean(true))
        .text(QStringLiteral("Enable current sensing"))
        .checked(false);
    method.add(widget("QCheckBox", QStringLiteral("checkBox_precise_measure")))
        .disabled()
        .toolTip(richText({QStringLiteral(
            "Disable sensor communication (Reading data and Updating registery) to measure current accurately "
            "(for sensors with uA range current usage).")}))
        .text(QStringLiteral("Precise Measurement"))
        .checked(false);
    method.add(widget("QRadioButton", QStringLiteral("radioButton_auto_current")))
        .disabled()
        .toolTip(QStringLiteral("Automatic current measurement"))
        .text(QStringLiteral("Automatic"))
        .checked(true);
    method.add(widget("QRadioButton", QStringLiteral("radioButton_manual_current")))
        .disabled()
        .toolTip(QStringLiteral("User select low side series resistor to measure current"))
        .text(QStringLiteral("Manual"))
        .checked(false);
    panel.add(widget("QLabel", QStringLiteral("label_current"))).disabled().pointSize(20).text(QStringLiteral("Disabled"));

    // The group is disabled and the two buttons in it are not, so enabling the group is enough to
    // make both available.
    FormNode& resistor = page.add(widget("QGroupBox", QStringLiteral("groupBox_current_resistor")));
    resistor.disabled().title(QString());
    FormNode& resistorRow = resistor.setLayout(layout("QHBoxLayout", QStringLiteral("horizontalLayout_current_resistor")));
    resistorRow.spacing(3).margins(3);
    // The tool tips name the load in the ground line. The voltage across it is current times
    // resistance: 10 mA through 1 Ohm gives 10 mV, and 100 uA through 100 Ohm gives the same 10
    // mV, so the larger load suits the smaller currents.
    resistorRow.add(widget("QRadioButton", QStringLiteral("radioButton_ma_current")))
        .toolTip(QStringLiteral("1 Ohm load on sensor ground"))
        .text(QStringLiteral("mA range"))
        .checked(true);
    resistorRow.add(widget("QRadioButton", QStringLiteral("radioButton_ua_current")))
        .toolTip(QStringLiteral("100 Ohm load on sensor ground"))
        .text(QStringLiteral("uA range"));

    page.add(widget("QLabel", QStringLiteral("label_current_info")))
        .disabled()
        .text(QStringLiteral("Sensor Current measurement disabled."));
}

void MainForm::addMagnetTab(FormNode& tabs)
{
    // A check box for the sensor as a whole, then a grid of caption and combo box pairs that is
    // filled from one table.
    FormNode& tab = toolPage(tabs, widget("QWidget", QStringLiteral("tab_magnet")), "magnet.png",
                             QStringLiteral("TXB Magnet"));
    FormNode& page = tab.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_magnet")));
    page.add(widget("QCheckBox", QStringLiteral("checkBox_enable_magnet")))
        .text(QStringLiteral("Enable Magnet Sensor"))
        .checked(false);

    FormNode& setting = page.add(widget("QGroupBox", QStringLiteral("groupBox_magnet_setting")));
    setting.title(QString());
    FormNode& grid = setting.setLayout(layout("QGridLayout", QStringLiteral("gridLayout_magnet_setting")));
    grid.spacing(5).margins(5);

    // The board takes each combo's index as it stands, so these item orders are part of its protocol.
    const ComboRow rows[] = {
        {0, "label_magnet_range", "Range :", "comboBox_magnet_range",
         {QString::fromUtf8("±4 gauss"), QString::fromUtf8("±8 gauss"), QString::fromUtf8("±12 gauss"),
          QString::fromUtf8("±16 gauss")},
         0},
        {3, "label_magnet_datarate", "Data Rate :", "comboBox_magnet_datarate",
         {QStringLiteral("0.625 Hz"), QStringLiteral("1.25 Hz"), QStringLiteral("2.5 Hz"), QStringLiteral("5 Hz"),
          QStringLiteral("10 Hz"), QStringLiteral("20 Hz"), QStringLiteral("40 Hz"), QStringLiteral("80 Hz"),
          QStringLiteral("155 Hz"), QStringLiteral("300 Hz"), QStringLiteral("560 Hz"), QStringLiteral("1000 Hz")},
         0},
        {4, "label_magnet_self_test", "Self Test : ", "comboBox_magnet_self_test",
         {QStringLiteral("Self Test Disabled"), QStringLiteral("Self Test Enabled")}, 0},
        {5, "label_magnet_temp", "Enable Temp :", "comboBox_magnet_temp",
         {QStringLiteral("Temp Disabled"), QStringLiteral("Temp Enabled")}, 1},
    };
    // The first number of an entry is its grid row, here 0, 3, 4 and 5; nothing is placed in rows
    // 1 and 2. Captions go to column 0 and combo boxes to column 1. The last number is the
    // starting index: range starts at 0, the "±4 gauss" entry, and temperature at 1, "Temp
    // Enabled". Two entries with the same row would land in the same cells.
    for (const ComboRow& row : rows) {
        grid.add(widget("QLabel", QString::fromLatin1(row.label)), row.row, 0).text(QString::fromLatin1(row.text));
        grid.add(widget("QComboBox", QString::fromLatin1(row.combo)), row.row, 1).items(row.items).currentIndex(row.current);
    }
}

void MainForm::addUpdateTab(FormNode& tabs)
{
    // This tool tip goes through richText to get two paragraphs, while the other tool pages pass
    // plain text. Qt recognises rich text in a tool tip by its markup.
    FormNode& tab = toolPage(tabs, widget("QWidget", QStringLiteral("tab_update")), "Update.png",
                             richText({QStringLiteral("Update TXB Firmware"),
                                       QStringLiteral("Download the newest TXB firmware from the maker's web site "
                                                      "(https://www.example.com/txb), then update the TXB here.")}));
    FormNode& page = tab.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_update")));
    // The boot button stands outside the group below, so it can be used while the group is still
    // disabled.
    page.add(widget("QPushButton", QStringLiteral("pushButton_txb_bl_boot")))
        .minimumSize(0, 30)
        .maximumSize(unbounded, 40)
        .text(QStringLiteral("Put TXB to Boot Mode"));

    FormNode& group = page.add(widget("QGroupBox", QStringLiteral("groupBox_txb_bl")));
    // Disabling the group covers the file field, both buttons and the progress bar at once. None
    // of them has a flag of its own, so enabling the group makes all of them available together.
    group.disabled().minimumSize(0, 20).title(QString());
    FormNode& column = group.setLayout(layout("QVBoxLayout", QStringLiteral("verticalLayout_txb_bl")));
    column.spacing(5).margins(5);

    FormNode& fileRow = column.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_load_update_file")));
    fileRow.add(widget("QLineEdit", QStringLiteral("lineEdit_txb_bl_file_address")))
        .fixedHeight(30)
        .text(QString())
        .set(QStringLiteral("clearButtonEnabled"), FormValue::boolean(true));
    fileRow.add(widget("QPushButton", QStringLiteral("pushButton_txb_bl_load")))
        .fixedSize(30, 30)
        .toolTip(QStringLiteral("Load TXB update file"))
        .text(QStringLiteral("...."));

    FormNode& startRow = column.add(layout("QHBoxLayout", QStringLiteral("horizontalLayout_start_update")));
    // The font leaves out size and bold and writes kerning alone: 0 and -1 mean not set. In the
    // format, %p stands for the percentage, so 40 of 100 would read "40%"; with textVisible off
    // that text is not drawn until code turns it on.
    startRow.add(widget("QProgressBar", QStringLiteral("progressBar_txb_bl")))
        .minimumSize(0, 30)
        .set(QStringLiteral("font"), FormValue::font(0, -1, 1))
        .set(QStringLiteral("autoFillBackground"), FormValue::boolean(false))
        .set(QStringLiteral("value"), FormValue::number(0))
        .set(QStringLiteral("textVisible"), FormValue::boolean(false))
        .set(QStringLiteral("format"), FormValue::text(QStringLiteral("%p%")));
    startRow.add(widget("QPushButton", QStringLiteral("pushButton_txb_bl_update")))
        .minimumSize(0, 30)
        .maximumSize(unbounded, 40)
        .text(QStringLiteral("Start Update"));

    // Placed below the two rows, inside the group, so the text is greyed out along with the
    // controls as long as the group is disabled.
    column.add(widget("QLabel", QStringLiteral("label_txb_bl_info"))).text(QStringLiteral("TXB is in Normal Mode"));
}
