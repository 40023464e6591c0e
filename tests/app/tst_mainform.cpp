// The main window's form as the rest of the program finds it: by object name, class, place and
// initial state. Later code reaches every widget by its name, so a wrong or doubled name, a chart
// view outside its grid or a reordered combo breaks it.
#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>

#include <utility>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "cube.h"

namespace {

// Names Qt gives the inner parts of tab widgets, scroll areas, splitters, line edits and the
// window itself; they are not the form's.
bool qtInternal(const QString& name)
{
    // An empty name is not internal, so this returns false for it. A caller that wants unnamed
    // objects left out has to test for that itself, as the duplicate check does. The comparison is
    // case-sensitive, and a form widget whose name began with an underscore or with qt_ would drop
    // out of both checks that use this filter.
    return name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1Char('_'))
        || name == QLatin1String("ScrollLeftButton") || name == QLatin1String("ScrollRightButton");
}

} // namespace

// One window serves all the tests, so they are not independent. Qt Test runs the slots in the
// order they are declared, and for a test with a matching _data slot it calls the test once per
// row. The checks of start state stand before labels_show_their_whole_text, which shows the
// window, selects a tab and resizes it. A new test that changes the window belongs after the
// start-state checks or must undo its changes.
class TestMainForm : public QObject
{
    Q_OBJECT

private:
    // The test object owns this window through a plain pointer. It is set in initTestCase and
    // stays valid until cleanupTestCase, and the helpers below use it without a null check, so
    // they may be called only between those two.
    MainWindow* window = nullptr;

    // Looks through the whole tree under the window for objects of class T, or derived from it,
    // with exactly this name. Both no match and several matches give null plus a warning, so a
    // pointer that comes back also proves the name is unique for that class. Asking for QWidget or
    // QObject accepts any kind of widget.
    template <class T>
    T* child(const QString& name)
    {
        // The search is recursive and covers descendants only; the window itself can't be found
        // this way.
        const QList<T*> found = window->findChildren<T*>(name);
        if (found.size() != 1) {
            // The size's type differs between Qt versions, so it is cast to the 64-bit type that
            // %lld expects. A warning is used because QVERIFY leaves with a plain return and can't
            // stand in a function that returns a value.
            qWarning("%lld objects named %s", qlonglong(found.size()), qPrintable(name));
            return nullptr;
        }
        return found.first();
    }

    // Returns the texts in index order, so comparing the list also checks which index belongs to
    // which text. If child finds no single combo the list is empty, just as for a combo without
    // items; the warning printed by child tells the two cases apart.
    QStringList itemTexts(const QString& comboName)
    {
        QStringList texts;
        if (auto* combo = child<QComboBox>(comboName)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        return texts;
    }

private slots:
    // Qt Test calls this once, before the first test. The window is built but not shown, so the
    // start-state tests see what the constructor left, before any show or resize event.
    void initTestCase()
    {
        window = new MainWindow;
    }

    // Runs once after the last test, also when some of them failed. The application object made by
    // QTEST_MAIN still exists at this point, and widgets have to be destroyed before it goes.
    void cleanupTestCase()
    {
        delete window;
    }

    // Counts how many objects bear each name, then asks for no count above one. With no
    // duplicates, the number of map entries equals the number of named objects, which is why the
    // duplicate check comes before the total.
    void every_object_has_a_name_of_its_own()
    {
        QMap<QString, int> names;
        for (QObject* object : window->findChildren<QObject*>()) {
            // Qt creates many helper objects without a name. Without the empty test they would all
            // be counted under one empty key and be reported as a duplicate.
            if (!object->objectName().isEmpty() && !qtInternal(object->objectName()))
                ++names[object->objectName()];
        }
        QStringList doubled;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (it.value() > 1)
                doubled << it.key();
        }
        // The map is sorted by key, so the failure message lists the doubled names alphabetically,
        // separated by spaces.
        QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(QLatin1Char(' '))));
        // 511 named widgets and layouts; the 3-D view is left out where OpenGL widgets cannot be shown.
        const bool glView = cube::platform_supports_gl_widgets();
        // Adding or removing a named widget or layout in the form changes this total, so both
        // numbers must move together. They differ by one for the 3-D view, and the next check
        // makes sure it is that object and no other that accounts for the difference.
        QCOMPARE(names.size(), glView ? 511 : 510);
        QCOMPARE(names.contains(QStringLiteral("openGLWidget_3d")), glView);
        // The same 29 views are described one by one in chart_groups_data: 7 on the rt page, 8 on
        // fv, 3 on da, 3 on av and 8 on load.
        QCOMPARE(window->findChildren<QChartViewWithScrollBar*>().size(), 29);
        // QMainWindow makes a new, unnamed menu bar or status bar when it has none. Comparing with
        // the object found by name proves that the form's own bar is installed and not such a
        // substitute.
        QCOMPARE(window->menuBar(), child<QMenuBar>(QStringLiteral("menubar")));
        QCOMPARE(window->statusBar(), child<QStatusBar>(QStringLiteral("statusbar")));
        QCOMPARE(window->centralWidget(), child<QWidget>(QStringLiteral("centralwidget")));
    }

    // Builds one row per chart. The pane position and the grid name are not written in the table
    // but derived from the order of its entries, so moving a line within its page changes what the
    // test expects of the splitter.
    void chart_groups_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("position");   // pane of the page's splitter
        QTest::addColumn<int>("minimumHeight");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<QString>("grid");

        // Page, quantity, the form's minimum group height, inverted vertical bar; in splitter order
        // per page.
        const QList<std::tuple<const char*, const char*, int, bool>> groups = {
            {"rt", "accel", 250, true},          {"rt", "angular_accel", 250, false}, {"rt", "gyro", 250, true},
            {"rt", "EADC", 200, false},          {"rt", "temp", 200, true},           {"rt", "magnet", 250, true},
            {"rt", "magnet_temp", 150, true},
            {"fv", "accel", 250, true},          {"fv", "angular_accel", 250, false}, {"fv", "gyro", 250, true},
            {"fv", "interrupts", 200, true},     {"fv", "temp", 200, true},           {"fv", "EADC", 200, false},
            {"fv", "magnet", 250, true},         {"fv", "magnet_temp", 150, true},
            {"da", "accel", 250, true},          {"da", "gyro", 250, true},           {"da", "angular_accel", 250, false},
            {"av", "accel", 250, false},         {"av", "angular_accel", 250, false}, {"av", "gyro", 250, false},
            {"load", "accel", 250, true},        {"load", "gyro", 250, true},         {"load", "interrupts", 200, true},
            {"load", "temp", 200, true},         {"load", "EADC", 200, false},        {"load", "magnet", 250, true},
            {"load", "magnet_temp", 200, true},  {"load", "angular_accel", 250, false},
        };
        // Guards the table against a lost or doubled line; the number has to agree with the count
        // of chart views in every_object_has_a_name_of_its_own.
        QCOMPARE(groups.size(), 29);
        QMap<QString, int> position;
        for (const auto& [page, quantity, height, inverted] : groups) {
            const QString name = QString::fromLatin1(page);
            // The map starts a new page at 0 and the counter is raised after it is read, so
            // positions are counted per page even though all pages share one table. For example,
            // EADC is the sixth fv entry and gets position 5.
            const int at = position[name]++;
            // The stem is the common part of all names in a group: fv and EADC give
            // chartView_fv_EADC, and from that groupBox_, verticalScrollBar_ and gridLayout_ names
            // follow. On the av page the grid name comes from the position instead: 0 gives
            // gridLayout, 1 gives gridLayout_2 and 2 gives gridLayout_3.
            const QString stem = QStringLiteral("chartView_%1_%2").arg(name, QLatin1String(quantity));
            // The Allan-variance groups keep Qt's default grid names.
            const QString grid = name == QLatin1String("av")
                ? (at == 0 ? QStringLiteral("gridLayout") : QStringLiteral("gridLayout_%1").arg(at + 1))
                : QStringLiteral("gridLayout_") + stem;
            QTest::newRow(qPrintable(stem)) << name << QString::fromLatin1(quantity) << at << height << inverted << grid;
        }
    }

    // Follows one chart from the outside in: the page's vertical splitter, the group box in the
    // expected pane, and the group's grid. The grid holds the vertical bar at row 0, column 0, the
    // chart at row 0, column 1, and the horizontal bar at row 1, column 1; the cell at row 1,
    // column 0 stays empty.
    void chart_groups()
    {
        // QFETCH finds a column by the variable's name and checks its type, so these declarations
        // and the addColumn calls in the _data slot must change together.
        QFETCH(QString, page);
        QFETCH(QString, quantity);
        QFETCH(int, position);
        QFETCH(int, minimumHeight);
        QFETCH(bool, inverted);
        QFETCH(QString, grid);

        const QString stem = QStringLiteral("chartView_%1_%2").arg(page, quantity);
        auto* splitter = child<QSplitter>(QStringLiteral("splitter_") + page);
        QVERIFY(splitter);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        auto* group = child<QGroupBox>(QStringLiteral("groupBox_") + stem);
        QVERIFY(group);
        // The splitter returns null for a position past its last pane, so a missing pane fails the
        // comparison like a misplaced one does.
        QCOMPARE(splitter->widget(position), group);
        // The window raises a group whose chart needs more room to show its value axis's title
        // whole, in the 50-pixel steps of the chart resize keys.
        QVERIFY2(group->minimumHeight() >= minimumHeight && group->minimumHeight() % 50 == 0,
                 qPrintable(QString::number(group->minimumHeight())));
        QCOMPARE(group->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(group->title(), QString());

        auto* layout = qobject_cast<QGridLayout*>(group->layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), grid);
        auto* view = child<QChartViewWithScrollBar>(stem);
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), group);
        QCOMPARE(view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(view->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(layout->itemAtPosition(0, 1)->widget(), view);

        // The cast gives null when the cell holds a widget of another class, so the QVERIFY after
        // it checks the class and the name and orientation checks can then use the pointer.
        auto* vertical = qobject_cast<QScrollBar*>(layout->itemAtPosition(0, 0)->widget());
        QVERIFY(vertical);
        QCOMPARE(vertical->objectName(), QStringLiteral("verticalScrollBar_") + stem);
        QCOMPARE(vertical->orientation(), Qt::Vertical);
        // With the slider's default minimum of 0, a maximum of 0 leaves the bar nothing to scroll.
        // This is the state before any data has given the chart a range.
        QCOMPARE(vertical->maximum(), 0);
        // A vertical scroll bar normally has its minimum at the top; the inverted appearance puts
        // it at the bottom, so larger values lie higher. The flag differs from chart to chart, and
        // a wrong one would make the bar move the opposite way from what the table expects.
        QCOMPARE(vertical->invertedAppearance(), inverted);

        auto* horizontal = qobject_cast<QScrollBar*>(layout->itemAtPosition(1, 1)->widget());
        QVERIFY(horizontal);
        QCOMPARE(horizontal->objectName(), QStringLiteral("horizontalScrollBar_") + stem);
        QCOMPARE(horizontal->orientation(), Qt::Horizontal);
        QCOMPARE(horizontal->maximum(), 0);
        QCOMPARE(horizontal->invertedAppearance(), false);

        QVERIFY(!layout->itemAtPosition(1, 0));
        // The three positions checked above account for the bars and the view; the count proves
        // that nothing else sits in the grid, for instance in a further row or column.
        QCOMPARE(layout->count(), 3);
        // The av groups are left out here, so their spacing and margins may be anything.
        if (page != QLatin1String("av")) {
            QCOMPARE(layout->spacing(), 1);
            QCOMPARE(layout->contentsMargins(), QMargins(1, 1, 1, 1));
        }
    }

    // Each row gives the items in index order and the index selected at start. Plain string
    // literals can go into the QString columns because Qt Test converts them on insertion.
    void combo_items_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("current");

        // The board takes the magnetometer combos' indexes as they stand.
        QTest::newRow("magnet range") << "comboBox_magnet_range"
                                      << QStringList{QString::fromUtf8("±4 gauss"), QString::fromUtf8("±8 gauss"),
                                                     QString::fromUtf8("±12 gauss"), QString::fromUtf8("±16 gauss")}
                                      << 0;
        // The position in the list is the value that counts: 0.625 Hz is index 0, 5 Hz is index 3
        // and 1000 Hz is index 11. Inserting a rate in the middle would shift the meaning of those
        // after it.
        QTest::newRow("magnet data rate")
            << "comboBox_magnet_datarate"
            << QStringList{"0.625 Hz", "1.25 Hz", "2.5 Hz", "5 Hz",   "10 Hz",  "20 Hz",
                           "40 Hz",    "80 Hz",   "155 Hz", "300 Hz", "560 Hz", "1000 Hz"}
            << 0;
        QTest::newRow("magnet self test") << "comboBox_magnet_self_test"
                                          << QStringList{"Self Test Disabled", "Self Test Enabled"} << 0;
        // The one magnetometer combo that does not start at its first item: index 1 selects Temp
        // Enabled.
        QTest::newRow("magnet temperature") << "comboBox_magnet_temp" << QStringList{"Temp Disabled", "Temp Enabled"} << 1;
        // The code switches on these indexes.
        QTest::newRow("full-view buffering")
            << "comboBox_fv_buffering_type" << QStringList{"Manual buffering", "Single buffering", "Periodic buffering"} << 0;
        QTest::newRow("analysis buffering")
            << "comboBox_da_buffering_type" << QStringList{"Manual buffering", "Single buffering", "Periodic buffering"} << 0;
        // The items run from long to short, so index 6, the last, selects 1. The row named time
        // scope shown in the texts test expects the same choice as text.
        QTest::newRow("time scope") << "comboBox_time_scope" << QStringList{"60", "30", "15", "10", "5", "2", "1"} << 6;
        QTest::newRow("registry update rate")
            << "comboBox_registry_update_rate"
            << QStringList{"Never (precise sampling)", "1 Hz", "2 Hz", "5 Hz", "10 Hz"} << 0;
        // Filled at run time.
        for (const char* empty : {"comboBox_ports", "comboBox_pps", "comboBox_family", "comboBox_sensor",
                                  "comboBox_load_family", "comboBox_load_sensor", "comboBox_load_recorded_range"})
            QTest::newRow(empty) << empty << QStringList() << -1;
    }

    void combo_items()
    {
        QFETCH(QString, combo);
        QFETCH(QStringList, items);
        QFETCH(int, current);
        QCOMPARE(itemTexts(combo), items);
        // A combo without items has the current index -1, which is what the rows for the combos
        // filled at run time expect.
        QCOMPARE(child<QComboBox>(combo)->currentIndex(), current);
    }

    // The lists pages and titles run in parallel and need the same length, because tab_pages reads
    // both with one index. Tabs without text still need an entry, hence the six empty strings for
    // the tools.
    void tab_pages_data()
    {
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("current");

        // The texts are compared exactly, so the space after Real Time is part of the title. The
        // order matters too: tab_pages refers to 3D and Calibration as positions 4 and 5.
        QTest::newRow("charts") << "tabWidget_charts"
                                << QStringList{"tab_rt", "tab_fv", "tab_da", "tab_av", "tab_3d", "tab_calibration", "tab_load"}
                                << QStringList{"Real Time ", "Full View", "Data Analysis", "Allan variance", "3D",
                                               "Calibration", "Load .klr File"}
                                << 0;
        QTest::newRow("configuration") << "tabWidget_conf_reg" << QStringList{"tab_config", "tab_reg_map"}
                                       << QStringList{"Basic Configurations", "Register Map"} << 0;
        // The tool tabs show icons only.
        QTest::newRow("tools") << "tabWidget_tools"
                               << QStringList{"tab_record", "tab_sd", "tab_ble", "tab_current", "tab_magnet", "tab_update"}
                               << QStringList(6, QString()) << 0;
    }

    void tab_pages()
    {
        QFETCH(QString, tabs);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, titles);
        QFETCH(int, current);
        auto* widget = child<QTabWidget>(tabs);
        QVERIFY(widget);
        // This comes before the loop so that every index used there is valid for the tab widget as
        // well as for the lists.
        QCOMPARE(widget->count(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(widget->widget(i)->objectName(), pages[i]);
            QCOMPARE(widget->tabText(i), titles[i]);
            // The window's constructor hides the "3D" and "Calibration" chart tabs; the form shows every tab.
            const bool hidden_by_window = tabs == QLatin1String("tabWidget_charts") && (i == 4 || i == 5);
            // The check passes when exactly one of the two is true. For chart tab 4 that means not
            // visible and expected hidden; for tab 0, visible and not expected hidden. Other tab
            // widgets never expect a hidden tab.
            QVERIFY2(widget->isTabVisible(i) != hidden_by_window, qPrintable(pages[i]));
            // Tool tips are asked of the chart tabs and the tool tabs, while the configuration
            // tabs may go without one.
            if (tabs != QLatin1String("tabWidget_conf_reg"))
                QVERIFY2(!widget->tabToolTip(i).isEmpty(), qPrintable(pages[i]));
            if (tabs == QLatin1String("tabWidget_tools"))
                QVERIFY2(!widget->tabIcon(i).isNull(), qPrintable(pages[i]));
        }
        QCOMPARE(widget->currentIndex(), current);
    }

    // The window's code switches pages by these names.
    void tab_indexes_name_their_pages_data()
    {
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");

        // The constants come from the window's header and the names from the form. Where tab_pages
        // fixes the order by literal position, these rows tie each constant to its page, so
        // reordering tabs without changing the constants shows up here.
        const std::pair<int, const char*> charts[] = {
            {charts_tab_realtime, "tab_rt"},          {charts_tab_full_view, "tab_fv"},
            {charts_tab_data_analysis, "tab_da"},     {charts_tab_allan_variance, "tab_av"},
            {charts_tab_3d, "tab_3d"},                {charts_tab_calibration, "tab_calibration"},
            {charts_tab_record_file, "tab_load"}};
        const std::pair<int, const char*> tools[] = {
            {tools_tab_record, "tab_record"}, {tools_tab_sd, "tab_sd"},         {tools_tab_ble, "tab_ble"},
            {tools_tab_current, "tab_current"}, {tools_tab_magnet, "tab_magnet"}, {tools_tab_update, "tab_update"}};
        const std::pair<int, const char*> conf_reg[] = {{conf_reg_tab_config, "tab_config"},
                                                        {conf_reg_tab_map, "tab_reg_map"}};
        for (const auto& [index, page] : charts)
            QTest::newRow(page) << "tabWidget_charts" << index << page;
        for (const auto& [index, page] : tools)
            QTest::newRow(page) << "tabWidget_tools" << index << page;
        for (const auto& [index, page] : conf_reg)
            QTest::newRow(page) << "tabWidget_conf_reg" << index << page;
    }

    void tab_indexes_name_their_pages()
    {
        QFETCH(QString, tabs);
        QFETCH(int, index);
        QFETCH(QString, page);
        auto* widget = child<QTabWidget>(tabs);
        QVERIFY(widget);
        // indexOf gives -1 for a widget that is not a page of this tab widget, so a page that
        // moved to another one fails too.
        QCOMPARE(widget->indexOf(child<QWidget>(page)), index);
    }

    // Collects the names of the disabled widgets and then of the checked buttons, and compares
    // each with a full list. Since the lists must be equal, a widget that is disabled or checked
    // unexpectedly fails the test just as a missing one does.
    void disabled_and_checked_at_start()
    {
        // Widgets disabled at start; their children follow them.
        const QStringList disabled = {
            "pushButton_restart", "label_battery", "pushButton_status", "label_sensor_sps", "label_magnet_sps",
            "label_pps", "comboBox_pps", "label_time_scope", "comboBox_time_scope",
            "label_family", "comboBox_family", "label_sensor", "comboBox_sensor", "tabWidget_conf_reg",
            "pushButton_write_register_map", "tabWidget_tools",
            "checkBox_auto_label", "pushButton_start", "pushButton_pause", "pushButton_stop", "scrollArea_record",
            "label_data_counter", "checkBox_overwrite", "label_data_file_name", "lineEdit_address_data",
            "checkBox_record_ints", "label_interrupts_counter", "label_interrupt_file_name",
            "lineEdit_address_interrupt", "checkBox_record_magnet", "label_magnet_counter", "label_magnet_file_name",
            "lineEdit_address_magnet", "pushButton_open_data", "pushButton_browse_data", "pushButton_open_interrupt",
            "pushButton_browse_interrupt", "pushButton_open_magnet", "pushButton_browse_magnet",
            "pushButton_start_sd", "pushButton_pause_sd", "pushButton_stop_sd", "listWidget_files", "label_sd_info",
            "pushButton_refresh_sd", "pushButton_delete_sd", "pushButton_download_sd", "pushButton_format_sd",
            "checkBox_precise_measure", "radioButton_auto_current", "radioButton_manual_current", "label_current",
            "groupBox_current_resistor", "label_current_info", "groupBox_txb_bl",
            // and the two that the window's constructor disables,
            "pushButton_mouse_mode", "groupBox_charts_shared_tools",
            // and the port list, which its port scan disables while it recognises no board.
            "comboBox_ports",
        };
        QStringList found;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Qt sets this attribute on a widget that was disabled itself, not on one that is
            // merely inside a disabled parent. Testing isEnabled instead would also report
            // everything inside tabWidget_tools and the other disabled containers. An unnamed
            // widget with the attribute would appear as an empty name and fail the comparison.
            if (widget->testAttribute(Qt::WA_ForceDisabled) && !qtInternal(widget->objectName()))
                found << widget->objectName();
        }
        // The search returns widgets in tree order, while the list above is grouped by subject.
        // Sorting both sides makes the order irrelevant, but a name entered twice still fails.
        found.sort();
        QStringList expected = disabled;
        expected.sort();
        QCOMPARE(found, expected);

        // The live and the record-file boxes do not start alike: checkBox_load_MT,
        // checkBox_load_temp and checkBox_load_EADC are checked, while checkBox_MT, checkBox_temp
        // and checkBox_EADC are not in the list and so must be unchecked.
        const QStringList checked = {
            "radioButton_ms2", "radioButton_auto", "checkBox_MX", "checkBox_MY", "checkBox_MZ", "checkBox_MN",
            "radioButton_fft", "checkBox_AX", "checkBox_AY", "checkBox_AZ", "checkBox_AAX", "checkBox_AAY",
            "checkBox_AAZ", "checkBox_GX", "checkBox_GY", "checkBox_GZ", "checkBox_I0", "checkBox_I1", "checkBox_I2",
            "radioButton_hex", "radioButton_auto_current", "radioButton_ma_current",
            "radioButton_load_ms2", "radioButton_load_auto", "checkBox_load_MX", "checkBox_load_MY",
            "checkBox_load_MZ", "checkBox_load_MN", "checkBox_load_MT", "checkBox_load_AX", "checkBox_load_AY",
            "checkBox_load_AZ", "checkBox_load_AAX", "checkBox_load_AAY", "checkBox_load_AAZ", "checkBox_load_GX",
            "checkBox_load_GY", "checkBox_load_GZ", "checkBox_load_temp", "checkBox_load_EADC", "checkBox_load_I0",
            "checkBox_load_I1", "checkBox_load_I2",
        };
        // The list is used again and still holds the disabled widgets, so it has to be emptied
        // first.
        found.clear();
        // QAbstractButton is the common base of check boxes, radio buttons and push buttons, so a
        // push button left in the checked state would be reported here as well.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isChecked())
                found << button->objectName();
        }
        found.sort();
        expected = checked;
        expected.sort();
        QCOMPARE(found, expected);
    }

    // Names an object, one of its Qt properties and the expected text. Reading through properties
    // lets one test cover window titles, labels, line edits, tool tips and group titles; a new row
    // needs no new code as long as the property converts to a string.
    void texts_as_the_system_writes_them_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");

        // Trailing spaces, the system's own spellings and non-ASCII signs survive as they are.
        QTest::newRow("title") << "MainWindow" << "windowTitle" << "Trelmo v3.32";
        QTest::newRow("view rate") << "label_pps" << "text" << "View rate (Hz): :::";
        QTest::newRow("time scope shown") << "comboBox_time_scope" << "currentText" << "1";
        QTest::newRow("latitude") << "label_calibration_lat" << "text" << QString::fromUtf8("Latitude (deg°) :");
        QTest::newRow("latitude value") << "lineEdit_calibration_lat" << "text" << "46.52";
        QTest::newRow("longitude value") << "lineEdit_calibration_long" << "text" << "6.62";
        // The space after 526 belongs to the expected value; trimming it here would make the
        // comparison fail.
        QTest::newRow("height value") << "lineEdit_calibration_height" << "text" << "526 ";
        QTest::newRow("heading value") << "lineEdit_calibration_heading" << "text" << "0";
        QTest::newRow("auto label tip") << "checkBox_auto_label" << "toolTip"
                                        << "Automatic file labeling for consecutive records ";
        QTest::newRow("write map tip") << "pushButton_write_register_map" << "toolTip"
                                       << "write all chnaged registers to sensor register map";
        // The two boxes ending in I0 have different texts, DIO1 on the record-file page and DIO0
        // on the live one, so neither row can stand in for the other.
        QTest::newRow("record-file interrupts") << "checkBox_load_I0" << "text" << "DIO1";
        QTest::newRow("live interrupts") << "checkBox_I0" << "text" << "DIO0";
        QTest::newRow("magnet temperature") << "checkBox_MT" << "text" << "MT : ";
        QTest::newRow("firmware progress") << "progressBar_txb_bl" << "format" << "%p%";
        QTest::newRow("3-D z label") << "label_accelZ" << "text" << "Accel z: 0.0";
        QTest::newRow("calibration location") << "groupBox_calibration_location" << "title" << "Calibration Location :";
    }

    void texts_as_the_system_writes_them()
    {
        QFETCH(QString, object);
        QFETCH(QString, property);
        QFETCH(QString, value);
        // child searches below the window and can't return the window itself, so its own name is
        // handled apart.
        QObject* target = object == QLatin1String("MainWindow") ? window : child<QObject>(object);
        QVERIFY(target);
        // An unknown property reads as an invalid variant, which turns into an empty string. No
        // row expects an empty value, so a misspelt property name fails instead of passing
        // unnoticed.
        QCOMPARE(target->property(qPrintable(property)).toString(), value);
    }

    void rich_texts_and_shortcuts()
    {
        // The report is compared as plain text, which drops the formatting, whereas the label
        // below returns its source text with the markup, so the image tag can be looked for there.
        auto* report = child<QTextBrowser>(QStringLiteral("textBrowser_calibration_report"));
        QCOMPARE(report->toPlainText(), QStringLiteral("Calibration not started."));
        auto* comment = child<QLabel>(QStringLiteral("label_load_klr_comment"));
        QVERIFY(comment->text().contains(QLatin1String("<img src=\":/files/bin.png\"/>")));
        QVERIFY(comment->text().indexOf(QLatin1String("Drag and Drop .klr file here. "))
                < comment->text().indexOf(QLatin1String("bin.png")));

        // An empty key sequence means that the button must have no shortcut. The other four are
        // single keys without a modifier.
        const QList<std::pair<const char*, QKeySequence>> shortcuts = {
            {"pushButton_clear_callouts", QKeySequence(Qt::Key_Backspace)},
            {"pushButton_clear", QKeySequence(Qt::Key_Delete)},
            {"pushButton_charts_help", QKeySequence(Qt::Key_Question)},
            {"pushButton_info", QKeySequence(Qt::Key_Exclam)},
            {"pushButton_mouse_mode", QKeySequence()},
            {"pushButton_open_data", QKeySequence()},
        };
        for (const auto& [name, keys] : shortcuts)
            QCOMPARE(child<QPushButton>(QString::fromLatin1(name))->shortcut(), keys);

        // These lists have no entries in the form and must still be empty after the window's
        // constructor has run.
        for (const char* list : {"listWidget_calibration_files", "listWidget_calibration_bins", "listWidget_files",
                                 "listWidget_ble_list"})
            QCOMPARE(child<QListWidget>(QString::fromLatin1(list))->count(), 0);
    }

    // Each of these texts shows whole, with the texts the window writes into them while it
    // runs, at the window's size and at a narrower one: the widget is as wide as its text needs
    // and does not reach into its right-hand neighbour.
    void labels_show_their_whole_text_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");  // empty: the form's own
        QTest::addColumn<QString>("neighbour");
        QTest::newRow("view rate") << "label_pps" << "" << "comboBox_pps";
        QTest::newRow("time scope") << "label_time_scope" << "" << "comboBox_time_scope";
        // The sample is a negative reading with three decimals, so the sign and the digits count
        // towards the width. An empty neighbour, as in the next row, skips the overlap check.
        QTest::newRow("temperature") << "checkBox_temp" << "Temp : -40.125" << "checkBox_EADC";
        QTest::newRow("external ADC") << "checkBox_EADC" << "EADC : -1234.567" << "";
        QTest::newRow("magnetometer") << "label_magnet_axis" << "" << "checkBox_MX";
        QTest::newRow("accel unit") << "label_accel_unit" << "Accel unit: |A| = 19.560" << "radioButton_ms2";
        QTest::newRow("magnet temperature") << "checkBox_MT" << "MT : -40.125" << "";
    }
    // Puts the sample text into the widget, lets the layout settle at two window widths, and
    // checks the widget's width and its distance from the neighbour. The proof has two links: the
    // size hint is at least as wide as the text, and the actual width is at least the size hint.
    void labels_show_their_whole_text()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, neighbour);
        QWidget* widget = child<QWidget>(name);
        QVERIFY(widget);
        // Labels and buttons both have text and setText, but no common base class declares them,
        // so both casts are tried and the one that succeeds is used throughout.
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        QVERIFY(label || button);
        // The window is shared with the other rows and tests, so the original text is kept here
        // and put back in the last line.
        const QString kept = label ? label->text() : button->text();
        if (!text.isEmpty())
            label ? label->setText(text) : button->setText(text);
        const QString shown = label ? label->text() : button->text();
        // The text's own width in the widget's font, and what the widget needs around it.
        const int needed = widget->fontMetrics().horizontalAdvance(shown);
        // The hint is read after the new text is set. It must cover the bare text; the margins of
        // a label or the indicator of a check box come on top, so it is usually larger.
        QVERIFY2(widget->sizeHint().width() >= needed, qPrintable(shown));

        window->show();
        QWidget* tab = child<QWidget>(QStringLiteral("tab_rt"));
        // Widgets on a page that is not current are not visible and may not have been laid out, so
        // the real-time page is brought to the front before anything is measured.
        child<QTabWidget>(QStringLiteral("tabWidget_charts"))->setCurrentWidget(tab);
        // The list is built once, before the first resize, so its first entry is the width the
        // window had on entry. A window can't be made smaller than its minimum size, so it may
        // stay wider than 1280.
        for (const int width : {window->width(), 1280}) {
            window->resize(width, window->height());
            // Layout changes are carried out through posted events. Without handling them here,
            // the widths read below could be those from before the resize.
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            // isHidden is true for a widget that was hidden itself, not for one that is only
            // inside a hidden parent. Such a widget gets no room from its layout, so it is shown,
            // and the events are handled a second time to let the layout take it in.
            if (widget->isHidden())
                widget->show();
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            // Made before the checks because both use it. It reads like label_pps at 1280: 90 <
            // 104, that is, the window width asked for, the widget's width and the width it needs.
            const QString where = name + QStringLiteral(" at ") + QString::number(width) + QStringLiteral(": ")
                                  + QString::number(widget->width()) + QStringLiteral(" < ")
                                  + QString::number(widget->sizeHint().width());
            QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(where));
            if (!neighbour.isEmpty()) {
                QWidget* next = child<QWidget>(neighbour);
                // The two widgets may have different parents, so both positions are converted to
                // the window's coordinates before they are compared.
                const QRect mine(widget->mapTo(window, QPoint(0, 0)), widget->size());
                const QRect theirs(next->mapTo(window, QPoint(0, 0)), next->size());
                // QRect's right edge is the last pixel inside it, left plus width minus one. A
                // widget at 10 with width 50 ends at 59, so a neighbour starting at 60 passes and
                // one starting at 59 overlaps. A neighbour that is not visible takes no space and
                // is not compared.
                QVERIFY2(!next->isVisible() || mine.right() < theirs.left(), qPrintable(where));
            }
        }
        label ? label->setText(kept) : button->setText(kept);
    }

    // Checks that each label shares its row with the combo it describes, and that the calibration
    // location's edits follow in the expected order.
    void magnet_settings_grid()
    {
        auto* grid = child<QGridLayout>(QStringLiteral("gridLayout_magnet_setting"));
        QVERIFY(grid);
        // The row numbers jump from 0 to 3. Rows 1 and 2 are not used by these pairs, and the
        // check after the loop looks for an empty label cell in row 1 and an empty combo cell in
        // row 2.
        const QList<std::tuple<int, const char*, const char*>> rows = {
            {0, "label_magnet_range", "comboBox_magnet_range"},
            {3, "label_magnet_datarate", "comboBox_magnet_datarate"},
            {4, "label_magnet_self_test", "comboBox_magnet_self_test"},
            {5, "label_magnet_temp", "comboBox_magnet_temp"},
        };
        for (const auto& [row, label, combo] : rows) {
            QCOMPARE(grid->itemAtPosition(row, 0)->widget()->objectName(), QString::fromLatin1(label));
            QCOMPARE(grid->itemAtPosition(row, 1)->widget()->objectName(), QString::fromLatin1(combo));
        }
        QVERIFY(!grid->itemAtPosition(1, 0) && !grid->itemAtPosition(2, 1));

        auto* location = child<QFormLayout>(QStringLiteral("formLayout"));
        const char* const edits[] = {"lineEdit_calibration_lat", "lineEdit_calibration_long",
                                     "lineEdit_calibration_height", "lineEdit_calibration_heading"};
        // Only the field column is read; the row order is latitude, longitude, height, heading.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(location->itemAt(row, QFormLayout::FieldRole)->widget()->objectName(), QString::fromLatin1(edits[row]));
    }

    // The binding by name happens at run time: when an object is renamed, the program still
    // compiles, and Qt at most prints a warning and leaves the slot unconnected. These rows turn
    // such a case into a test failure.
    void every_named_slot_finds_its_object_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("signal");

        // The window's on_<object>_<signal> slots, which setupUi binds by name.
        const char* const bound =
            "checkBox_AAX stateChanged;checkBox_AAY stateChanged;checkBox_AAZ stateChanged;checkBox_AX stateChanged;"
            "checkBox_AY stateChanged;checkBox_AZ stateChanged;checkBox_EADC stateChanged;checkBox_GX stateChanged;"
            "checkBox_GY stateChanged;checkBox_GZ stateChanged;checkBox_I0 stateChanged;checkBox_I1 stateChanged;"
            "checkBox_I2 stateChanged;checkBox_MN stateChanged;checkBox_MT clicked;checkBox_MX stateChanged;"
            "checkBox_MY stateChanged;checkBox_MZ stateChanged;checkBox_auto_label stateChanged;"
            "checkBox_en_current clicked;checkBox_enable_magnet clicked;checkBox_load_AX stateChanged;"
            "checkBox_load_AY stateChanged;checkBox_load_AZ stateChanged;checkBox_load_EADC stateChanged;"
            "checkBox_load_GX stateChanged;checkBox_load_GY stateChanged;checkBox_load_GZ stateChanged;"
            "checkBox_load_I0 stateChanged;checkBox_load_I1 stateChanged;checkBox_load_I2 stateChanged;"
            "checkBox_load_MT stateChanged;checkBox_load_MX stateChanged;checkBox_load_MY stateChanged;"
            "checkBox_load_MZ stateChanged;checkBox_load_temp stateChanged;checkBox_precise_measure clicked;"
            "checkBox_record_ints stateChanged;checkBox_record_magnet stateChanged;checkBox_temp stateChanged;"
            "comboBox_da_buffering_type activated;comboBox_family activated;comboBox_fv_buffering_type activated;"
            "comboBox_load_recorded_range currentIndexChanged;comboBox_load_sensor currentIndexChanged;"
            "comboBox_magnet_datarate activated;"
            "comboBox_magnet_range activated;comboBox_magnet_self_test activated;comboBox_magnet_temp activated;"
            "comboBox_ports currentIndexChanged;comboBox_pps activated;comboBox_registry_update_rate activated;"
            "comboBox_sensor activated;comboBox_time_scope currentTextChanged;lineEdit_address_data textChanged;"
            "lineEdit_address_interrupt textChanged;lineEdit_address_magnet textChanged;"
            "lineEdit_da_buffering_time textChanged;lineEdit_fv_buffering_time textChanged;"
            "lineEdit_txb_bl_file_address textChanged;listWidget_files itemClicked;"
            "listWidget_files itemDoubleClicked;pushButton_av_load clicked;pushButton_ble_boot clicked;"
            "pushButton_browse_data clicked;pushButton_browse_interrupt clicked;pushButton_browse_magnet clicked;"
            "pushButton_calibration_clear clicked;pushButton_calibration_download clicked;"
            "pushButton_calibration_record clicked;pushButton_calibration_start clicked;"
            "pushButton_calibration_upload clicked;pushButton_charts_help clicked;pushButton_clear_callouts clicked;"
            "pushButton_clear clicked;pushButton_collapse clicked;pushButton_connect clicked;pushButton_da_sb clicked;"
            "pushButton_da_sync clicked;pushButton_delete_sd clicked;pushButton_download_sd clicked;"
            "pushButton_expand clicked;pushButton_format_sd clicked;pushButton_fv_sb clicked;"
            "pushButton_fv_sync clicked;pushButton_info clicked;pushButton_load_draw clicked;"
            "pushButton_load_klr clicked;pushButton_load_registery clicked;pushButton_load_save clicked;"
            "pushButton_load_sync clicked;pushButton_lock clicked;pushButton_message clicked;"
            "pushButton_mouse_mode clicked;pushButton_open_data clicked;pushButton_open_interrupt clicked;"
            "pushButton_open_magnet clicked;pushButton_pause clicked;pushButton_pause_sd clicked;"
            "pushButton_refresh_sd clicked;pushButton_reset_to_zero clicked;pushButton_restart clicked;"
            "pushButton_save_registery clicked;pushButton_scan clicked;pushButton_start clicked;"
            "pushButton_start_sd clicked;pushButton_status clicked;pushButton_stop clicked;pushButton_stop_sd clicked;"
            "pushButton_txb_bl_boot clicked;pushButton_txb_bl_load clicked;pushButton_txb_bl_update clicked;"
            "pushButton_write_register_map clicked;radioButton_auto clicked;radioButton_auto_current clicked;"
            "radioButton_dec clicked;radioButton_fft clicked;radioButton_full clicked;radioButton_g clicked;"
            "radioButton_hex clicked;radioButton_load_auto clicked;radioButton_load_full clicked;"
            "radioButton_load_g clicked;radioButton_load_ms2 clicked;radioButton_ma_current clicked;"
            "radioButton_manual clicked;radioButton_manual_current clicked;radioButton_ms2 clicked;"
            "radioButton_psd clicked;radioButton_ua_current clicked;tabWidget_charts currentChanged;"
            "tabWidget_tools currentChanged";
        // Entries are separated by semicolons, with none after the last; a trailing one would
        // produce an empty entry without a signal part.
        const QStringList entries = QString::fromLatin1(bound).split(QLatin1Char(';'));
        // The number has to follow each addition to or removal from the list above, and it also
        // catches a separator lost between two of the joined literals.
        QCOMPARE(entries.size(), 132);
        for (const QString& entry : entries) {
            // One space separates object and signal, so checkBox_AAX stateChanged gives
            // checkBox_AAX and stateChanged. The whole entry is the row's name because an object
            // can occur twice, as listWidget_files does with itemClicked and itemDoubleClicked.
            const QStringList parts = entry.split(QLatin1Char(' '));
            QTest::newRow(qPrintable(entry)) << parts[0] << parts[1].toLatin1();
        }
    }

    // Checks the object's side of the binding: one object with that name exists, and its class has
    // a signal with that name. The slots of the window are not looked at here.
    void every_named_slot_finds_its_object()
    {
        QFETCH(QString, object);
        QFETCH(QByteArray, signal);
        QObject* target = child<QObject>(object);
        QVERIFY(target);
        bool found = false;
        const QMetaObject* meta = target->metaObject();
        // The method count and indexes of a meta-object include the base classes, so clicked is
        // found on a push button although QAbstractButton declares it. The loop ends at the first
        // match.
        for (int i = 0; i < meta->methodCount() && !found; ++i) {
            const QMetaMethod method = meta->method(i);
            // The method's name has no parameter list, so any overload of the signal counts. Slots
            // and invokable methods of the same name are ruled out by the type test.
            found = method.methodType() == QMetaMethod::Signal && method.name() == signal;
        }
        QVERIFY2(found, signal.constData());
    }
};

// Makes the main function with a QApplication, which widgets need, and runs the slots of the
// class. The moc file is included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
