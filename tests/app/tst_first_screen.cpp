// The first screen on a common desktop: a 1920 x 1080 screen. The window opens inside the
// screen's available area, and no text of the form is cut at the window's size: labels, buttons,
// group titles, tabs, the configuration tree's titles and values, and the charts' axis titles,
// on every page, before a board, with each family's configuration tree, with the firmware
// page's message of a missing key, and with the longest message of each label that shows one.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeView>

#include "../config/SensorWindow.h"
#include "BoardWindow.h"
#include "EmuFittedModels.h"
#include "EmuMagnetService.h"
#include "EmuRecordFile.h"
#include "EmuSensorService.h"
#include "EmuSystemService.h"
#include "FirmwareKey.h"
#include "MessageLabel.h"
#include "QChartViewWithScrollBar.h"
#include "QScanner.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"

using namespace window_test;

namespace {

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

QString name_of(const QWidget* widget)
{
    QString name = widget->objectName();
    for (const QWidget* parent = widget->parentWidget(); name.isEmpty() && parent; parent = parent->parentWidget())
        if (!parent->objectName().isEmpty())
            name = QStringLiteral("(in ") + parent->objectName() + QLatin1Char(')');
    return name;
}

QString cut(const QWidget* widget, const QString& text, int needed, int room)
{
    return name_of(widget) + QStringLiteral(" \"") + text + QStringLiteral("\" needs ") + QString::number(needed)
           + QStringLiteral(", has ") + QString::number(room);
}

int icon_room(const QIcon& icon, const QSize& size)
{
    return icon.isNull() ? 0 : size.width() + 4;
}

// A label shows its text whole when the text, wrapped as the label wraps it, fits the label's
// contents. Rich texts and pictures are laid out by their own rules and are left out.
void check_label(const QLabel* label, QStringList& found)
{
    // Spaces at the end show nothing.
    QString text = label->text();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (text.isEmpty() || label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    const int margin = label->margin();
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label->indent() > 0)
        room.setLeft(room.left() + label->indent());
    const QFontMetrics metrics = label->fontMetrics();
    const QRect needed = label->wordWrap()
                             ? metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
                             : QRect(QPoint(0, 0), metrics.size(0, text));
    if (needed.width() > room.width())
        found << cut(label, text, needed.width(), room.width());
    else if (needed.height() > room.height())
        found << cut(label, text, needed.height(), room.height()) + QStringLiteral(" (height)");
}

// A message label shows lines that fit its room; when they leave part of its text out, its
// tool tip shows the whole text.
void check_message(MessageLabel* label, QStringList& found)
{
    if (label->text().trimmed().isEmpty())
        return;
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const QFontMetrics metrics = label->fontMetrics();
    const QStringList lines = label->shown_lines();
    for (const QString& line : lines) {
        if (metrics.horizontalAdvance(line) > room.width())
            found << cut(label, line, metrics.horizontalAdvance(line), room.width());
    }
    const int height = int(lines.size()) * metrics.lineSpacing();
    if (height > room.height())
        found << cut(label, label->text(), height, room.height()) + QStringLiteral(" (height)");
    QString whole = label->text();
    QString shown = lines.join(QString());
    whole.remove(QRegularExpression(QStringLiteral("\\s")));
    shown.remove(QRegularExpression(QStringLiteral("\\s")));
    if (shown == whole)
        return;
    const QPoint middle = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, label->mapToGlobal(middle));
    QCoreApplication::sendEvent(label, &help);
    // The tip tells what the label has room for at most: a text too long for any label is cut
    // there too, with its length stated (the label's menu copies it whole).
    if (!QTest::qWaitFor([label] { return QToolTip::text() == label->shown().text(); }, 5000))
        found << name_of(label) + QStringLiteral(" shows \"") + lines.join(QLatin1Char('|'))
                     + QStringLiteral("\" and the tool tip \"") + QToolTip::text() + QLatin1Char('"');
    QToolTip::hideText();
}

// A button's text goes into the style's contents rectangle, beside its icon.
void check_button(const QAbstractButton* button, QStringList& found)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return;
    const int room = button->style()->subElementRect(element, &option, button).width();
    const int needed = button->fontMetrics().size(Qt::TextShowMnemonic, text).width()
                       + icon_room(option.icon, option.iconSize);
    if (needed > room)
        found << cut(button, text, needed, room);
}

void check_group_title(const QGroupBox* box, QStringList& found)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    option.lineWidth = 1;
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    if (!box->rect().contains(title))
        found << cut(box, box->title(), title.right() + 1, box->width());
}

// Every tab stands whole inside its bar: none is elided, none is pushed out of sight.
void check_tabs(const QTabBar* bar, QStringList& found)
{
    for (int tab = 0; tab < bar->count(); ++tab) {
        if (!bar->isTabVisible(tab) || bar->tabText(tab).isEmpty())
            continue;
        const QRect rect = bar->tabRect(tab);
        const int needed = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(tab)).width()
                           + icon_room(bar->tabIcon(tab), bar->iconSize());
        if (rect.width() < needed || !bar->rect().contains(rect))
            found << cut(bar, bar->tabText(tab), needed, bar->rect().intersected(rect).width());
    }
}

// A combo box shows its current entry whole; the configuration tree's combos show every entry
// whole, since each may become the current one, and stand whole inside the tree.
void check_combo(const QComboBox* combo, bool every_entry, QStringList& found)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.iconSize = combo->iconSize();
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    for (int item = 0; item < combo->count(); ++item) {
        if (!every_entry && item != combo->currentIndex())
            continue;
        const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(item))
                           + icon_room(combo->itemIcon(item), combo->iconSize());
        if (needed > room)
            found << cut(combo, combo->itemText(item), needed, room);
    }
}

void check_tree(const QTreeView* tree, QStringList& found)
{
    const QAbstractItemModel* model = tree->model();
    if (!model || model->columnCount() < 2)
        return;
    const QRect viewport = tree->viewport()->rect();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex title = model->index(row, 0);
        const QString text = title.data().toString();
        const QRect cell = tree->visualRect(title);
        const int needed = tree->fontMetrics().horizontalAdvance(text);
        if (cell.width() < needed || cell.left() < viewport.left() || cell.right() > viewport.right())
            found << cut(tree, text, needed, viewport.intersected(cell).width());
        if (QWidget* value = tree->indexWidget(model->index(row, 1))) {
            if (auto* combo = qobject_cast<QComboBox*>(value))
                check_combo(combo, true, found);
            // Rows below the fold are scrolled to; a value beyond the right edge is cut.
            const int left = value->mapTo(tree->viewport(), QPoint(0, 0)).x();
            if (left < viewport.left() || left + value->width() - 1 > viewport.right())
                found << cut(value, text + QStringLiteral(" value"), value->width(), viewport.right() + 1 - left);
        }
    }
}

// Qt Charts shortens an axis title that does not fit beside or below its plot to "...".
void check_chart(const QChartViewWithScrollBar* view, QStringList& found)
{
    QStringList shown;
    for (const QGraphicsItem* item : view->scene()->items()) {
        if (item->isVisible() && item->type() == QGraphicsTextItem::Type)
            shown << static_cast<const QGraphicsTextItem*>(item)->toPlainText();
    }
    for (const QAbstractAxis* axis : view->chart()->axes()) {
        if (!axis->isVisible() || !axis->isTitleVisible() || axis->titleText().isEmpty())
            continue;
        const QString title = QTextDocumentFragment::fromHtml(axis->titleText()).toPlainText();
        if (!shown.contains(title))
            found << view->objectName() + QStringLiteral(" axis title \"") + title + QStringLiteral("\"");
    }
}

// The ancestor that cuts a widget off: a widget drawn beyond its parent's edge is not seen there,
// unless the parent is a scroll area's page that scrolls that way.
const QWidget* clipping_ancestor(const QWidget* widget)
{
    QRect rect(QPoint(0, 0), widget->size());
    for (const QWidget* child = widget; !child->isWindow(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        rect.translate(child->pos());
        bool across = false;
        bool down = false;
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            area && area->viewport() == parent) {
            across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            down = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        }
        const QRect room = parent->rect();
        if ((!across && (rect.left() < room.left() || rect.right() > room.right()))
            || (!down && (rect.top() < room.top() || rect.bottom() > room.bottom())))
            return parent;
        // What is scrolled out of sight is reached by scrolling; what shows goes on up.
        rect = rect.intersected(room);
        if (rect.isEmpty())
            return nullptr;
    }
    return nullptr;
}

// The configuration tree's values, which the tree's own check looks at.
bool in_tree(const QWidget* widget)
{
    const QWidget* page = widget->parentWidget();
    return page && qobject_cast<const QTreeView*>(page->parentWidget());
}

bool shows_text(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return !box->title().isEmpty();
    return qobject_cast<const QTabBar*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QTreeView*>(widget) || qobject_cast<const QChartViewWithScrollBar*>(widget);
}

// Every text on the window as it is now, for each page that is visible.
QStringList cut_texts(QWidget* window)
{
    QStringList found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        if (shows_text(widget)) {
            if (const QWidget* parent = clipping_ancestor(widget))
                found << name_of(widget) + QStringLiteral(" is cut off by ") + name_of(parent);
        }
        if (auto* message = qobject_cast<MessageLabel*>(widget))
            check_message(message, found);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            check_label(label, found);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check_button(button, found);
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            check_group_title(box, found);
        else if (auto* bar = qobject_cast<QTabBar*>(widget))
            check_tabs(bar, found);
        else if (auto* tree = qobject_cast<QTreeView*>(widget); tree && tree->objectName() == QLatin1String("treeView_config"))
            check_tree(tree, found);
        else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && !in_tree(combo))
            check_combo(combo, false, found);
        else if (auto* view = qobject_cast<QChartViewWithScrollBar*>(widget))
            check_chart(view, found);
    }
    return found;
}

void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Opens every page of the window's tab widgets, one tab widget at a time, and gathers what is
// cut on each; the pages come back as they were.
QStringList cut_texts_on_every_page(QWidget* window)
{
    QStringList found;
    QSet<QString> seen;
    const auto gather = [&](const QString& page) {
        settle();
        for (const QString& text : cut_texts(window)) {
            if (!seen.contains(text))
                found << text + QStringLiteral(" [") + page + QLatin1Char(']');
            seen.insert(text);
        }
    };
    gather(QStringLiteral("first"));
    for (const char* name : {"tabWidget_charts", "tabWidget_conf_reg", "tabWidget_tools"}) {
        auto* tabs = child<QTabWidget>(window, name);
        const int kept = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            if (!tabs->isTabVisible(page))
                continue;
            tabs->setCurrentIndex(page);
            gather(tabs->widget(page)->objectName());
        }
        tabs->setCurrentIndex(kept);
    }
    return found;
}

// One line each: a failure message would cut the list short.
void report(const QStringList& found)
{
    for (const QString& text : found)
        qInfo("cut: %s", qPrintable(text));
}

// The window is up and its start-up port scan over: the scan's report, logged when it finds no
// board, shows the message button, which lays the top bar out again.
bool shown(MainWindow* window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitFor([window] { return window->scanner->done; }, 20000);
}

// Opens the pages of the tab widgets that hold `widget`.
void show_page_of(QWidget* widget)
{
    for (QWidget* page = widget; page->parentWidget(); page = page->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
            tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
}

// The window keeps `width`, within the screen, and needs no more for its contents: no pane is
// pushed past its edge, and nothing on any page is cut.
bool window_holds_its_contents(MainWindow& window, int width)
{
    settle();
    const QRect available = window.screen()->availableGeometry();
    bool holds = true;
    if (window.width() != width || !available.contains(window.frameGeometry())) {
        qInfo("the window is %d wide, was %d", window.width(), width);
        holds = false;
    }
    if (window.minimumSizeHint().width() > window.width()) {
        qInfo("the contents need %d", window.minimumSizeHint().width());
        holds = false;
    }
    const QStringList found = cut_texts_on_every_page(&window);
    report(found);
    return holds && found.isEmpty();
}

} // namespace

class TestFirstScreen : public QObject
{
    Q_OBJECT

private slots:
    void the_platform_reports_the_screen()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, screen_width, screen_height));
    }

    // The form is wider than the screen: the window opens within the available area, the
    // configuration tree and the tools beside the charts included.
    void window_fits_the_screen()
    {
        UserStandIn user;
        MainWindow window;
        QVERIFY(shown(&window));
        settle();
        const QRect available = window.screen()->availableGeometry();
        const QRect frame = window.frameGeometry();
        const QString where = QStringLiteral("window %1x%2 at %3,%4")
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(frame.x())
                                  .arg(frame.y());
        QVERIFY2(available.contains(frame), qPrintable(where));
        for (const char* name : {"treeView_config", "tabWidget_tools", "tabWidget_charts"}) {
            auto* widget = child<QWidget>(&window, name);
            const QRect on_screen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            QVERIFY2(available.contains(on_screen), name);
        }
        // Where the form fits, it keeps its height.
        QCOMPARE(window.height(), 750);
    }

    // The record page holds every control in view, the magnetometer's file row included: none
    // is reached only by scrolling.
    void record_panel_shows_every_control()
    {
        UserStandIn user;
        MainWindow window;
        QVERIFY(shown(&window));
        child<QTabWidget>(&window, "tabWidget_tools")->setCurrentIndex(0);
        settle();
        auto* area = child<QScrollArea>(&window, "scrollArea_record");
        const QWidget* view = area->viewport();
        QStringList found;
        const QWidget* page = child<QWidget>(&window, "scrollAreaWidgetContents_record");
        for (const QWidget* widget : page->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // The line edits' clear buttons are parts of their edits.
            if (widget->isHidden() || name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            const QRect where(widget->mapTo(view, QPoint(0, 0)), widget->size());
            if (!view->rect().contains(where))
                found << QStringLiteral("%1 at %2..%3, the view shows 0..%4")
                             .arg(widget->objectName())
                             .arg(where.top())
                             .arg(where.bottom())
                             .arg(view->height() - 1);
        }
        report(found);
        QVERIFY2(found.isEmpty(), "controls are out of view");
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    }

    void calibration_names_are_readable_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        // A recording as "Record Calibration" names it, and the settings file of two of them.
        QTest::newRow("recording") << "listWidget_calibration_files" << "TVI736_1Q_CRD_2026-12-16_20-31-07.csv";
        QTest::newRow("settings file")
            << "listWidget_calibration_bins"
            << "Settings_Ref_TVI736_1Q_CRD_2026-12-16_20-31-07_Slope_TVI736_1Q_CRD_2026-12-16_21-05-44.bin";
    }

    // A calibration file's name, longer than its list is wide, stands within the list, elided in
    // the middle, and its tool tip tells it whole.
    void calibration_names_are_readable()
    {
        QFETCH(QString, list);
        QFETCH(QString, name);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The window lists the folder "Calibration" of the folder it runs in.
        const std::unique_ptr<const QString, void (*)(const QString*)> kept(new QString(QDir::currentPath()),
                                                                            [](const QString* path) {
                                                                                QDir::setCurrent(*path);
                                                                                delete path;
                                                                            });
        QVERIFY(QDir::setCurrent(folder.path()));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Calibration")));
        QFile file(folder.filePath(QStringLiteral("Calibration/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("time,ax,ay,az\n");
        file.close();

        UserStandIn user;
        Boards boards;
        EmuBoard& board = boards.add();
        ExtraPorts extra({ExtraPorts::entry(board.port_path(), board_description)});
        QVERIFY(board.sensor().set_sensor(QStringLiteral("TVI73x"), EmuFittedModels::models(QStringLiteral("TVI73x"))));
        {
            MainWindow window;
            QVERIFY(shown(&window));
            QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
            QVERIFY(window.serial->isOpen());
            auto* tabs = child<QTabWidget>(&window, "tabWidget_charts");
            const int page = tabs->indexOf(child<QWidget>(&window, "tab_calibration"));
            QTRY_VERIFY_WITH_TIMEOUT(tabs->isTabVisible(page), 20000);
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
            QCOMPARE(tabs->currentIndex(), page);
            settle();

            const QByteArray list_name = list.toLatin1();
            auto* files = child<QListWidget>(&window, list_name.constData());
            QCOMPARE(files->count(), 1);
            QListWidgetItem* item = files->item(0);
            QCOMPARE(item->text(), name);
            // Icon and name are wider than the list; the list shows them within its width, the
            // name elided in the middle, with nothing to scroll to.
            const QRect shown_at = files->visualItemRect(item);
            QVERIFY(shown_at.width() > files->viewport()->width());
            QCOMPARE(files->horizontalScrollBar()->maximum(), 0);
            QCOMPARE(files->textElideMode(), Qt::ElideMiddle);

            QHelpEvent help(QEvent::ToolTip, shown_at.center(), files->viewport()->mapToGlobal(shown_at.center()));
            QCoreApplication::sendEvent(files->viewport(), &help);
            QTRY_COMPARE(QToolTip::text(), name);
            QToolTip::hideText();
            window.ui_timer.stop();
            window.serial->close();
        }
    }

    void no_text_is_cut_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("no board") << QString();
        // An IMU, an accelerometer with three interrupt lines, the angular accelerometer, one
        // with the external ADC, the one with the longest configuration tree, an analog one.
        for (const char* family : {"TVI73x", "TVA73x(D)", "TVR410", "TVA770", "TVA655", "TVA6xx(A)"})
            QTest::newRow(family) << QString::fromLatin1(family);
    }

    // As the window is at its size: before a board, and connected to the emulated board with
    // the family fitted, its magnetometer and the magnetometer's temperature shown.
    void no_text_is_cut()
    {
        QFETCH(QString, family);
        UserStandIn user;
        Boards boards;
        EmuBoard& board = boards.add();
        ExtraPorts extra({ExtraPorts::entry(board.port_path(), board_description)});
        if (!family.isEmpty()) {
            QVERIFY(board.sensor().set_sensor(family, EmuFittedModels::models(family)));
            EmuMagnetService::Configuration magnet;
            magnet.temperature = 1;
            board.magnet().set_configuration(magnet);
        }
        MainWindow window;
        QVERIFY(shown(&window));
        if (!family.isEmpty()) {
            QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
            QVERIFY(window.serial->isOpen());
            QTRY_VERIFY_WITH_TIMEOUT(window.txb->sensor && window.txb->sensor_state == Sensor_Detect_Status::Detected
                                         && window.txb->config_tree_ready,
                                     20000);
            // The magnetometer's temperature chart, as the user shows it: "MT" checked, then
            // "Temp Enabled" chosen on the magnetometer's page.
            auto* temperature = child<QCheckBox>(&window, "checkBox_MT");
            QTRY_VERIFY_WITH_TIMEOUT(temperature->isVisible() && temperature->isEnabled(), 20000);
            // On its box: the widget is as wide as the read-outs it shows later.
            QTest::mouseClick(temperature, Qt::LeftButton, {}, QPoint(8, temperature->height() / 2));
            QVERIFY(temperature->isChecked());
            auto* output = child<QComboBox>(&window, "comboBox_magnet_temp");
            QTRY_VERIFY_WITH_TIMEOUT(output->isEnabled(), 20000);
            output->setCurrentIndex(0);
            QTest::keyClick(output, Qt::Key_Down);
            QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(&window, "chartView_rt_magnet_temp")->isVisible(), 20000);
        }
        const QStringList found = cut_texts_on_every_page(&window);
        if (window.serial->isOpen()) {
            window.ui_timer.stop();
            window.serial->close();
        }
        report(found);
        QVERIFY2(found.isEmpty(), "texts are cut");
    }

    // Every family's configuration tree, as its detection builds it, shows its titles and every
    // option of its values whole; the pages around it stay whole too.
    void every_configuration_tree_is_readable()
    {
        config_test::SensorWindow bench;
        QVERIFY(shown(bench.window.get()));
        QStringList found;
        for (const EmuFittedModels::Part& part : EmuFittedModels::all()) {
            const QString family = QString::fromLatin1(part.family);
            QVERIFY2(bench.detect(family, EmuFittedModels::models(family)), part.family);
            QCOMPARE(bench.sensor().family, family);
            for (const QString& text : cut_texts_on_every_page(bench.window.get()))
                found << family + QStringLiteral(": ") + text;
        }
        report(found);
        QVERIFY2(found.isEmpty(), "texts are cut");
    }

    void record_file_texts_are_whole_data()
    {
        QTest::addColumn<QString>("family");
        for (const char* family : {"TVI73x", "TVA73x(D)", "TVR410", "TVA770"})
            QTest::newRow(family) << QString::fromLatin1(family);
    }

    // A record file drawn on its page: every chart it fills shows its axis titles whole.
    void record_file_texts_are_whole()
    {
        QFETCH(QString, family);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        EmuRecordFile::Recording recording;
        recording.family = family;
        recording.models = EmuFittedModels::models(family);
        recording.duration_s = 0.5;
        recording.rate_hz = 200;
        recording.interrupt_rate_hz = 50;
        recording.magnet_rate_hz = 20;
        const QString path = folder.filePath(QStringLiteral("run.klr"));
        QVERIFY(EmuRecordFile::write(path, recording));

        UserStandIn user;
        user.chosen_file = path;
        MainWindow window;
        QVERIFY(shown(&window));
        child<QTabWidget>(&window, "tabWidget_charts")->setCurrentWidget(child<QWidget>(&window, "tab_load"));
        auto* load = child<QPushButton>(&window, "pushButton_load_klr");
        QTest::mouseClick(load, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(load->isEnabled() && child<QWidget>(&window, "groupBox_load_save_draw")->isVisible(),
                                 60000);
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_load_draw"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status_text(window), QStringLiteral("Charts draw done."), 60000);
        QVERIFY(child<QWidget>(&window, "chartView_load_magnet_temp")->isVisible());

        settle();
        const QStringList found = cut_texts(&window);
        report(found);
        QVERIFY2(found.isEmpty(), "texts are cut");
    }

    // Starting an update without a key leaves the page telling how to install one, whole.
    void firmware_key_message_is_whole()
    {
        UserStandIn user;
        Boards boards;
        EmuBoard& board = boards.add();
        board.system().set_mode(1);  // in its boot loader
        ExtraPorts extra({ExtraPorts::entry(board.port_path(), board_description)});
        MainWindow window;
        QVERIFY(shown(&window));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString image = folder.filePath(QStringLiteral("image.bin"));
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, '\0'));
        file.close();

        QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
        QVERIFY(window.serial->isOpen());
        auto* info = child<QLabel>(&window, "label_txb_bl_info");
        QTRY_COMPARE_WITH_TIMEOUT(info->text(), QStringLiteral("TXB is in Boot Mode."), 20000);
        child<QLineEdit>(&window, "lineEdit_txb_bl_file_address")->setText(image);
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_txb_bl_update"), Qt::LeftButton);
        QCOMPARE(user.boxes.size(), size_t(1));
        QVERIFY2(info->text().contains(QLatin1String(FirmwareKey::path_variable)), qPrintable(info->text()));

        settle();
        const QStringList found = cut_texts(&window);
        window.serial->close();
        report(found);
        QVERIFY2(found.isEmpty(), "texts are cut");
    }

    void long_messages_stay_inside_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");

        // A file name as long as the system takes one, in a folder of the user's.
        const auto path = [](const char* extension) {
            return QStringLiteral("/home/user/Measurements/2026-12-16/") + QString(251, QLatin1Char('n')) +
                   QLatin1String(extension);
        };
        const QString figures = QStringLiteral("[1.23457e-05, 1.23457e-05, 1.23457e-05]");

        QTest::newRow("Allan: nine figures")
            << "label_av_info"
            << QStringLiteral("VRW = %1 (m/s/rtHr) - ARRW = %1 (rad/s/rtHr) - ARW = %1 (deg/rtHr) - Accl BI = %1 (mg) - "
                              "Angular Accl BI = %1 (rad/s2) - Gyro BI = %1 (deg/Hr)")
                   .arg(figures);
        QTest::newRow("Allan: a line too long")
            << "label_av_info"
            << QStringLiteral("Line 4294967295 of %1 is longer than 8 MiB: the file is not loaded.").arg(path(".csv"));
        QTest::newRow("SD card: download not saved")
            << "label_sd_info" << QStringLiteral("File not saved: \"%1\" already exists.").arg(path(".klr"));
        QTest::newRow("firmware file not valid")
            << "label_txb_bl_info"
            << QStringLiteral("%1 holds a firmware image of 4294967295 bytes after its tag, which is no whole number of "
                              "16-byte cipher blocks: the file is incomplete or damaged.")
                   .arg(path(".bin"));
        // The dongle's own text, as long as a frame carries it.
        QTest::newRow("BLE firmware") << "label_ble_info" << QString(2000, QLatin1Char('F'));
    }

    // The longest message each label is given leaves the window's contents as wide as the
    // window, which stays as wide as the screen, and every text on every page whole: the message
    // itself wrapped, or shortened with the text in the tool tip (cut there too, its length stated,
    // where it is longer than any label shows).
    void long_messages_stay_inside()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        UserStandIn user;
        MainWindow window;
        QVERIFY(shown(&window));
        settle();
        const int width = window.width();

        // In view: opening a tool's page has it ask the board, and say so in the page's label.
        const QByteArray name = label.toLatin1();
        auto* message = child<QLabel>(&window, name.constData());
        show_page_of(message);
        settle();
        message->setText(text);
        QVERIFY(window_holds_its_contents(window, width));
    }

    void long_file_names_stay_inside_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");  // %1: the file's path

        // Not opened: the message names the file cut in the middle.
        QTest::newRow("Allan: a name the system does not take")
            << "pushButton_av_load" << "label_av_info"
            << "Cannot open %1: a part of the name is longer than the system allows (255 bytes).";
        // Loaded: the page's summary names the file whole.
        QTest::newRow("record file summary")
            << "pushButton_load_klr" << "label_load_info"
            << "File name: %1, Selected Sensor: TVA732, Range: ±40g (the part's only range), Num of data: 100, "
               "Num of ints: 25, Num of int line states in data: 100, Num of magnets: 10";
    }

    // A file with a long name, loaded on the Allan or the record-file page: the page's message
    // names it, and the window holds its contents.
    void long_file_names_stay_inside()
    {
        QFETCH(QString, button);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        UserStandIn user;
        QString shown_path;
        if (button == QLatin1String("pushButton_av_load")) {
            user.chosen_file = folder.filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".csv"));
            shown_path = user.chosen_file.left(80) + QStringLiteral("...") + user.chosen_file.right(80);
        } else {
            user.chosen_file = folder.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".klr"));
            shown_path = user.chosen_file;
            EmuRecordFile::Recording recording;
            recording.family = QStringLiteral("TVA73x(D)");
            recording.models = EmuFittedModels::models(recording.family);
            recording.duration_s = 0.5;
            recording.rate_hz = 200;
            recording.interrupt_rate_hz = 50;
            recording.magnet_rate_hz = 20;
            QVERIFY(EmuRecordFile::write(user.chosen_file, recording));
        }
        MainWindow window;
        QVERIFY(shown(&window));
        settle();
        const int width = window.width();

        const QByteArray button_name = button.toLatin1();
        auto* load = child<QPushButton>(&window, button_name.constData());
        show_page_of(load);
        QTest::mouseClick(load, Qt::LeftButton);
        const QByteArray label_name = label.toLatin1();
        const QLabel* message = child<QLabel>(&window, label_name.constData());
        QTRY_COMPARE_WITH_TIMEOUT(message->text(), text.arg(shown_path), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(load->isEnabled(), 60000);
        QVERIFY(window_holds_its_contents(window, width));
    }
};
// The offscreen platform plays a 1920 x 1080 screen. The settings live in a folder of the test's
// own, so that no key file named in the user's settings is found.
int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QStringLiteral("{ \"screens\": [ { \"name\": \"desktop\", \"x\": 0, \"y\": 0, \"width\": %1, "
                              "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
                   .arg(screen_width)
                   .arg(screen_height)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + config).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toLocal8Bit());
    qunsetenv(FirmwareKey::path_variable);

    QApplication application(argc, argv);
    TestFirstScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_first_screen.moc"
