// The chart tabs' option groups, the tools tabs' requests to the emulated board, files dragged
// and dropped onto the window, and the view-rate choices of a resized window.
#include <QtTest>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "DropWindow.h"
#include "QSensors.h"

using namespace drop_test;

namespace {

// The widgets a chart tab shows or hides.
const char* const tab_widgets[] = {
    "label_little_logo", "groupBox_main_right", "groupBox_serial",   "groupBox_time_scope", "groupBox_view_rate",
    "groupBox_charts_shared_tools", "groupBox_da_type", "groupBox_magnet_axis", "groupBox_axis", "groupBox_ints",
    "groupBox_range", "groupBox_accel", "checkBox_temp", "checkBox_MT"};

// A sensor with every channel, or none of the optional ones.
QSensors* make_sensor(bool full)
{
    // The caller owns the returned sensor until it stores it in txb->sensor. gyro_axes is 7 in
    // both variants, which is why the rows without options still expect groupBox_axis and
    // groupBox_range.
    auto* sensor = new QSensors;
    sensor->accel_axes = full ? 7 : 0;
    sensor->gyro_axes = 7;
    sensor->interrupt_mask = full ? 7 : 0;
    sensor->has_temperature = full ? 1 : 0;
    return sensor;
}

QStringList shown_tab_widgets(MainWindow& window)
{
    // isHidden() reads the widget's own flag. isVisible() would be false for all of them while the
    // window itself is not on screen, and chart_tabs never shows it.
    QStringList shown;
    for (const char* name : tab_widgets) {
        if (!child<QWidget>(&window, name)->isHidden())
            shown << QLatin1String(name);
    }
    return shown;
}

// The state of the pages a drop may switch, to tell what a drop changed.
struct Pages
{
    // Copies everything at the moment of construction, so a test builds one object before the drop
    // and compares it with a second one built afterwards. The status bar is left out because a
    // refused drop may still report there; the tests check that text themselves.
    explicit Pages(MainWindow& window)
        : charts(child<QTabWidget>(&window, "tabWidget_charts")->currentIndex())
        , tools(child<QTabWidget>(&window, "tabWidget_tools")->currentIndex())
        , conf_reg(child<QTabWidget>(&window, "tabWidget_conf_reg")->currentIndex())
        , load_info(child<QLabel>(&window, "label_load_info")->text())
        , firmware_field(child<QLineEdit>(&window, "lineEdit_txb_bl_file_address")->text())
        , firmware_file(window.txb->update.file_name)
    {
    }
    bool operator==(const Pages& other) const
    {
        return charts == other.charts && tools == other.tools && conf_reg == other.conf_reg &&
               load_info == other.load_info && firmware_field == other.firmware_field &&
               firmware_file == other.firmware_file;
    }
    int charts;
    int tools;
    int conf_reg;
    QString load_info;
    QString firmware_field;
    QString firmware_file;
};

// A window away from the pages drops go to, with a message of its own in the status bar.
struct DropTarget
{
    DropTarget()
    {
        // The drops in these tests lead to chart pages 0, 3 and 6 and to tools page 5. Starting on
        // 2 and 1 makes any such switch visible as a changed index.
        child<QTabWidget>(&window, "tabWidget_charts")->setCurrentIndex(2);
        child<QTabWidget>(&window, "tabWidget_tools")->setCurrentIndex(1);
        // Set last, because a switch of the chart tab clears the status bar, as chart_tabs checks.
        // Without a timeout the text stays until something replaces or clears it.
        window.statusBar()->showMessage(QStringLiteral("before"));
    }
    // Members are built in this order and destroyed in reverse: the extra ports are in place
    // before the window is constructed, and the window is gone before the temporary folder is
    // removed.
    UserStandIn user;
    QTemporaryDir dir;
    ExtraPorts extra{{QStringLiteral("/tmp/trelmo-absent=NRV TXB")}};
    MainWindow window;
};

}  // namespace

// Qt Test runs the private slots one by one; a slot named x_data fills the table for slot x, which
// then runs once per row. Each run builds its own window, so no page, message or loaded file
// carries over from one row to the next.
class TestTabsAndDrops : public QObject
{
    Q_OBJECT

private slots:
    void chart_tabs_data()
    {
        // index is the tab asked for, landing the tab that must be current afterwards; they differ
        // where the 3-D view is not opened. shown names the expected part of tab_widgets, so a
        // widget missing from a row has to be hidden. The values of a row must follow the columns
        // in order and type.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("sensor");  // 0 none, 1 every channel, 2 no accelerometer, interrupts or temperature
        QTest::addColumn<bool>("magnet");
        QTest::addColumn<int>("landing");
        QTest::addColumn<QStringList>("shown");
        const QStringList common{"groupBox_main_right", "groupBox_serial", "groupBox_time_scope",
                                 "groupBox_view_rate", "groupBox_charts_shared_tools"};
        QTest::newRow("real time") << 0 << 0 << false << 0 << (common + QStringList{"checkBox_MT"});
        QTest::newRow("real time, magnetometer")
            << 0 << 0 << true << 0 << (common + QStringList{"groupBox_magnet_axis", "checkBox_MT"});
        QTest::newRow("real time, sensor")
            << 0 << 1 << false << 0
            << (common + QStringList{"groupBox_axis", "groupBox_range", "groupBox_accel", "checkBox_temp", "checkBox_MT"});
        QTest::newRow("real time, sensor without options")
            << 0 << 2 << true << 0
            << (common + QStringList{"groupBox_magnet_axis", "groupBox_axis", "groupBox_range", "checkBox_MT"});
        QTest::newRow("full view") << 1 << 0 << false << 1 << (common + QStringList{"checkBox_MT"});
        QTest::newRow("full view, sensor")
            << 1 << 1 << false << 1
            << (common + QStringList{"groupBox_axis", "groupBox_ints", "groupBox_range", "groupBox_accel",
                                     "checkBox_temp", "checkBox_MT"});
        QTest::newRow("full view, sensor without options")
            << 1 << 2 << false << 1 << (common + QStringList{"groupBox_axis", "groupBox_range", "checkBox_MT"});
        const QStringList analysis{"groupBox_main_right", "groupBox_serial", "groupBox_charts_shared_tools"};
        // The magnetometer box is ticked here, yet groupBox_magnet_axis is not expected: in this
        // table that group appears only where the real-time tab ends up open.
        QTest::newRow("data analysis") << 2 << 0 << true << 2 << analysis;
        QTest::newRow("data analysis, sensor")
            << 2 << 1 << false << 2
            << (analysis + QStringList{"groupBox_da_type", "groupBox_axis", "groupBox_range", "groupBox_accel"});
        QTest::newRow("data analysis, sensor without options")
            << 2 << 2 << false << 2 << (analysis + QStringList{"groupBox_da_type", "groupBox_axis", "groupBox_range"});
        const QStringList allan{"label_little_logo", "groupBox_charts_shared_tools"};
        QTest::newRow("allan variance") << 3 << 0 << true << 3 << allan;
        QTest::newRow("allan variance, sensor") << 3 << 1 << false << 3 << allan;
        QTest::newRow("3-D view, sensor")
            << 4 << 1 << true << 4 << QStringList{"groupBox_main_right", "groupBox_serial", "groupBox_accel"};
        // The unit group comes with any sensor, accelerometer or not.
        QTest::newRow("3-D view, sensor without accelerometer")
            << 4 << 2 << false << 4 << QStringList{"groupBox_main_right", "groupBox_serial", "groupBox_accel"};
        // Without a sensor the 3-D view has nothing to turn: the real-time tab opens instead.
        QTest::newRow("3-D view") << 4 << 0 << false << 0 << (common + QStringList{"checkBox_MT"});
        // Tab 4 without a sensor lands on 0, so the expected widgets are those of the "real time,
        // magnetometer" row, the magnet group included.
        QTest::newRow("3-D view, magnetometer")
            << 4 << 0 << true << 0 << (common + QStringList{"groupBox_magnet_axis", "checkBox_MT"});
        const QStringList calibration{"label_little_logo", "groupBox_serial"};
        QTest::newRow("calibration") << 5 << 0 << false << 5 << calibration;
        QTest::newRow("calibration, sensor") << 5 << 1 << true << 5 << calibration;
        const QStringList record_file{"label_little_logo", "groupBox_charts_shared_tools"};
        QTest::newRow("record file") << 6 << 0 << false << 6 << record_file;
        QTest::newRow("record file, sensor") << 6 << 1 << true << 6 << record_file;
    }
    void chart_tabs()
    {
        QFETCH(int, index);
        QFETCH(int, sensor);
        QFETCH(bool, magnet);
        QFETCH(int, landing);
        QFETCH(QStringList, shown);
        ExtraPorts extra({QStringLiteral("/tmp/trelmo-absent=NRV TXB")});
        MainWindow window;
        if (sensor != 0)
            window.txb->sensor = make_sensor(sensor == 1);  // the board object owns it
        child<QCheckBox>(&window, "checkBox_enable_magnet")->setChecked(magnet);
        auto* tabs = child<QTabWidget>(&window, "tabWidget_charts");
        // The rows must not depend on which tabs the window keeps hidden at start.
        for (int tab = 0; tab < tabs->count(); ++tab)
            tabs->setTabVisible(tab, true);

        // From every widget shown and from every widget hidden: the tab decides them all.
        for (bool before : {true, false}) {
            // setCurrentIndex() signals nothing when the index stays the same, so the switch under
            // test has to begin on another tab: 6 as a rule, 3 when 6 itself is tested. The second
            // pass needs this too, as it begins where the first one ended.
            tabs->setCurrentIndex(index == 6 ? 3 : 6);
            // Done after the move away, since that move sets these widgets as well. Starting with
            // all shown catches a widget the tab fails to hide; starting with all hidden catches
            // one it fails to show.
            for (const char* name : tab_widgets)
                child<QWidget>(&window, name)->setVisible(before);
            window.statusBar()->showMessage(QStringLiteral("earlier message"));
            tabs->setCurrentIndex(index);
            QCOMPARE(tabs->currentIndex(), landing);
            QStringList expected = shown;
            QStringList got = shown_tab_widgets(window);
            // The rows list the names in an order of their own, while shown_tab_widgets() follows
            // tab_widgets; only the set matters.
            expected.sort();
            got.sort();
            QCOMPARE(got, expected);
            QCOMPARE(window.statusBar()->currentMessage(), QString());
        }
    }

    // Each tools tab asks the emulated board for its own state, once; the record tab asks nothing.
    void tools_tabs_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::newRow("record") << 0 << QByteArrayList{};
        QTest::newRow("ble") << 2 << QByteArrayList{frame('b', 'f').describe()};
        QTest::newRow("magnetometer") << 4 << QByteArrayList{frame('m', 'A').describe()};
        QTest::newRow("update") << 5 << QByteArrayList{frame(0xFF, 0x18).describe()};
    }
    void tools_tabs()
    {
        QFETCH(int, index);
        QFETCH(QByteArrayList, frames);
        ConnectedWindow bench;
        QVERIFY(bench.connect());
        // The two lists must agree in length and order, so a request sent twice fails the row just
        // as a missing one does.
        QCOMPARE(described(bench.frames_of_tools_tab(index)), frames);
    }

    // A firmware image dropped while connected opens the update page, which asks for the mode.
    void dropped_image_asks_for_the_board_mode()
    {
        QTemporaryDir dir;
        ConnectedWindow bench;
        QVERIFY(bench.connect());
        const QString image = file_in(dir, QStringLiteral("image.bin"));
        // What the detection sent last (the sensor's identity) may still be on its way to the board.
        bench.frames_sent_by([] {});
        // The empty action above takes such late frames out of the way, which leaves this list to
        // the drop. QVERIFY inside the lambda returns from the lambda only: a failed drop is
        // recorded as a failure, but the checks below still run.
        const QList<EmuFrame> sent = bench.frames_sent_by([&] { QVERIFY(drop_files(*bench.window, {image})); });
        QCOMPARE(described(sent), QByteArrayList{frame(0xFF, 0x18).describe()});
        QCOMPARE(bench.widget<QTabWidget>("tabWidget_tools")->currentIndex(), 5);
    }

    // The rows fix the rule for accepting a drag: at least one URL must be a local file ending in
    // .bin, .klr, .klrc or .csv, in lower case. Whether the file exists does not count yet;
    // missing_file covers what the drop then reports. In "one of several" the first URL fails by
    // its suffix, the second for not being local, and the third carries the drag.
    void drag_enter_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("firmware image") << QStringList{"file:///tmp/a.bin"} << QString() << true;
        QTest::newRow("record file") << QStringList{"file:///tmp/a.klr"} << QString() << true;
        QTest::newRow("register file") << QStringList{"file:///tmp/a.klrc"} << QString() << true;
        QTest::newRow("recording") << QStringList{"file:///tmp/a.csv"} << QString() << true;
        QTest::newRow("missing file") << QStringList{"file:///tmp/trelmo-absent/a.klr"} << QString() << true;
        QTest::newRow("capitals") << QStringList{"file:///tmp/a.KLR"} << QString() << false;
        QTest::newRow("capital first") << QStringList{"file:///tmp/a.Csv"} << QString() << false;
        QTest::newRow("unknown suffix") << QStringList{"file:///tmp/a.txt"} << QString() << false;
        QTest::newRow("suffix inside") << QStringList{"file:///tmp/a.klr.txt"} << QString() << false;
        QTest::newRow("suffix alone") << QStringList{"file:///tmp/bin"} << QString() << false;
        QTest::newRow("not a local file") << QStringList{"http://example.com/a.klr"} << QString() << false;
        QTest::newRow("text only") << QStringList{} << QStringLiteral("file:///tmp/a.klr") << false;
        QTest::newRow("one of several")
            << QStringList{"file:///tmp/a.txt", "http://example.com/b.bin", "file:///tmp/c.csv"} << QString() << true;
        QTest::newRow("none of several") << QStringList{"file:///tmp/a.txt", "file:///tmp/b.BIN"} << QString() << false;
    }
    void drag_enter()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ExtraPorts extra({QStringLiteral("/tmp/trelmo-absent=NRV TXB")});
        MainWindow window;
        QList<QUrl> list;
        for (const QString& url : urls)
            list << QUrl(url);
        // The slot has the same name as the helper and hides it inside the class, so the helper
        // needs its namespace spelled out.
        QCOMPARE(drop_test::drag_enter(window, list, text), accepted);
    }

    // Each ending opens its page; the loaders' own outcome is not looked at here.
    void dropped_files_open_their_pages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("charts");
        QTest::addColumn<int>("conf_reg");
        QTest::addColumn<QString>("load_info");
        // The window starts on chart page 2, so 6, 0 and 3 are all switches the drop itself has to
        // make. The register file is the one row that also moves the configuration tabs, to page
        // 1.
        QTest::newRow("record file") << "rec.klr" << 6 << 0 << "Num of Data: 0";
        QTest::newRow("register file") << "map.klrc" << 0 << 1 << "";
        QTest::newRow("recording") << "data.csv" << 3 << 0 << "";
    }
    void dropped_files_open_their_pages()
    {
        QFETCH(QString, name);
        QFETCH(int, charts);
        QFETCH(int, conf_reg);
        QFETCH(QString, load_info);
        DropTarget target;
        MainWindow& w = target.window;
        // An empty label tells the loaders apart: the record file must write its count here, and
        // the other two rows expect it to stay empty.
        child<QLabel>(&w, "label_load_info")->setText(QString());
        // The file gets the same CSV text whatever its name, so the ending alone decides which
        // page opens. That text gives the record loader no data, hence the count of 0 in its row.
        const QString path = file_in(target.dir, name, recording_csv(20));
        QVERIFY(drop_files(w, {path}));
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_charts")->currentIndex(), charts);
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_conf_reg")->currentIndex(), conf_reg);
        // Still the page DropTarget chose; none of these endings belongs to the tools tabs.
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_tools")->currentIndex(), 1);
        QCOMPARE(child<QLabel>(&w, "label_load_info")->text(), load_info);
        QVERIFY(w.txb->update.file_name.isEmpty());
        // Whatever the loader made of the file, "loading..." does not stay behind.
        QVERIFY(!w.statusBar()->currentMessage().endsWith(QLatin1String(" loading...")));
        // A dropped recording starts an analysis that outlasts the drop. Waiting here lets it
        // finish before the window is destroyed; the macro keeps processing events meanwhile, and
        // passes at once when nothing is running.
        QTRY_VERIFY_WITH_TIMEOUT(!w.txb->allan_variance.busy(), 20000);
    }

    void dropped_firmware_image_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "image.bin";
        // The folder part has spaces and non-ASCII letters too. In a URL such characters are
        // percent-encoded, and the path must come back unchanged in the update object, the line
        // edit and the status bar.
        QTest::newRow("spaces and non-ASCII letters") << QStringLiteral("Fïrmwäre ördner/neues Bild ü.bin");
    }
    void dropped_firmware_image()
    {
        QFETCH(QString, name);
        DropTarget target;
        MainWindow& w = target.window;
        const QString path = file_in(target.dir, name);
        QVERIFY(drop_files(w, {path}));
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_charts")->currentIndex(), 0);
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_tools")->currentIndex(), 5);
        QCOMPARE(w.txb->update.file_name, path);
        QCOMPARE(child<QLineEdit>(&w, "lineEdit_txb_bl_file_address")->text(), path);
        QCOMPARE(child<QPushButton>(&w, "pushButton_txb_bl_update")->toolTip(), QStringLiteral("Update TXB Firmware"));
        QCOMPARE(w.statusBar()->currentMessage(), path + QStringLiteral(" loaded."));
        // The real-time tab's groups, as its own tab switch sets them.
        QVERIFY(!child<QWidget>(&w, "checkBox_MT")->isHidden());
        // DropTarget left the window on chart tab 2, where chart_tabs expects neither of these two
        // widgets. Finding them shown proves that the drop went through the tab switch and did not
        // merely set an index.
        QVERIFY(!child<QWidget>(&w, "groupBox_time_scope")->isHidden());
    }

    // Drags of what the window does not load are refused: no drop follows, nothing changes.
    void drops_that_load_nothing_data()
    {
        QTest::addColumn<QStringList>("urls");  // %1: the test folder
        QTest::addColumn<QString>("text");
        QTest::newRow("capitals") << QStringList{"%1/rec.KLR"} << QString();
        QTest::newRow("unknown suffix") << QStringList{"%1/notes.txt"} << QString();
        QTest::newRow("not a local file") << QStringList{"http://example.com/rec.klr"} << QString();
        QTest::newRow("text only") << QStringList{} << QStringLiteral("file://%1/rec.klr");
    }
    void drops_that_load_nothing()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        DropTarget target;
        MainWindow& w = target.window;
        // All three files really exist, so a refusal can only come from the form of the name or of
        // the drag, not from a missing file. rec.klr would load if its path came as a URL instead
        // of text.
        for (const char* name : {"rec.KLR", "notes.txt", "rec.klr"})
            file_in(target.dir, QLatin1String(name));
        QList<QUrl> list;
        for (const QString& url : urls) {
            // The folder is created anew for each row, so its path can be filled in only here; web
            // addresses go through as they are.
            list << (url.startsWith(QLatin1String("%1")) ? QUrl::fromLocalFile(url.arg(target.dir.path()))
                                                         : QUrl(url));
        }
        const Pages before(w);
        // drop() must report that the drag was refused. The empty text skips arg(), which would
        // warn about a missing place marker.
        QVERIFY(!drop(w, list, text.isEmpty() ? text : text.arg(target.dir.path())));
        QVERIFY(Pages(w) == before);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("before"));
    }

    // Nothing of that name, or nothing a loader can read: the status bar says which, and no
    // loader opens it (a FIFO's open would wait for a writer).
    void missing_file_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");  // %1: the path
        const QString missing = QStringLiteral("%1 not found.");
        QTest::newRow("firmware image") << "image.bin" << missing;
        QTest::newRow("record file") << "rec.klr" << missing;
        QTest::newRow("register file") << "map.klrc" << missing;
        QTest::newRow("recording") << "data.csv" << missing;
        QTest::newRow("a folder") << "folder.klr" << "Cannot read %1: it is a folder.";
        QTest::newRow("a FIFO") << "fifo.csv" << "Cannot read %1: it is a FIFO, a device or a socket, not a regular file.";
    }
    void missing_file()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        DropTarget target;
        MainWindow& w = target.window;
        // The folder and the FIFO are made for every row, though one row each uses them. The plain
        // files of the other rows are deliberately never created.
        QVERIFY(QDir().mkpath(target.dir.filePath(QStringLiteral("folder.klr"))));
        // mkfifo() is a system call and takes bytes, so the name is converted with the same
        // encoding Qt uses for file names.
        QCOMPARE(::mkfifo(QFile::encodeName(target.dir.filePath(QStringLiteral("fifo.csv"))).constData(), 0600), 0);
        const QString path = target.dir.filePath(name);
        const Pages before(w);
        // The drop itself is accepted, because the drag is judged by the name; the refusal comes
        // afterwards, as the message checked below.
        QVERIFY(drop_files(w, {path}));
        QCOMPARE(w.statusBar()->currentMessage(), text.arg(path));
        QVERIFY(Pages(w) == before);
        QVERIFY(!w.txb->allan_variance.busy());
    }

    // Only the first file the window loads is taken, and the user is told so.
    void several_files()
    {
        DropTarget target;
        MainWindow& w = target.window;
        const QString notes = file_in(target.dir, QStringLiteral("notes.txt"));
        const QString image = file_in(target.dir, QStringLiteral("image.bin"));
        const QString record = file_in(target.dir, QStringLiteral("rec.klr"));
        const QString other_image = file_in(target.dir, QStringLiteral("other.bin"));
        // A marker text: loading the record file, third among the local files, would overwrite it
        // with a data count.
        child<QLabel>(&w, "label_load_info")->setText(QStringLiteral("untouched"));
        // The web address and the text file come first and must be skipped without ending the
        // search. image.bin is then the first loadable file; rec.klr and other.bin after it must
        // be ignored.
        QVERIFY(drop(w, {QUrl(QStringLiteral("http://example.com/x.bin")), QUrl::fromLocalFile(notes),
                         QUrl::fromLocalFile(image), QUrl::fromLocalFile(record), QUrl::fromLocalFile(other_image)}));
        QCOMPARE(w.txb->update.file_name, image);
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_tools")->currentIndex(), 5);
        QCOMPARE(child<QLabel>(&w, "label_load_info")->text(), QStringLiteral("untouched"));
        QCOMPARE(w.statusBar()->currentMessage(),
                 image + QStringLiteral(" loaded. Only one file is loaded at a time."));
    }

    // A recording dropped while an analysis runs is refused: nothing of the running one changes.
    void recording_during_an_analysis()
    {
        DropTarget target;
        MainWindow& w = target.window;
        const QString first = file_in(target.dir, QStringLiteral("first.csv"), recording_csv(400));
        const QString second = file_in(target.dir, QStringLiteral("second.csv"), recording_csv(50));
        // Started directly on the analysis object rather than through the window, so the window
        // has shown no animation and changed no button of its own. Whatever differs after the drop
        // was therefore caused by the drop.
        QVERIFY(w.txb->allan_variance.load(first));
        QVERIFY(w.txb->allan_variance.busy());
        auto* button = child<QPushButton>(&w, "pushButton_av_load");
        const QString button_text = button->text();
        const QString info = child<QLabel>(&w, "label_av_info")->text();
        // Taken while the first analysis is already running, so that its start does not count as a
        // change made by the drop.
        const Pages before(w);

        QVERIFY(drop_files(w, {second}));
        QVERIFY(Pages(w) == before);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("An Allan variance analysis is running: ") + second + QStringLiteral(" is not loaded."));
        QCOMPARE(button->text(), button_text);
        QVERIFY(button->isEnabled());
        QCOMPARE(child<QLabel>(&w, "label_av_info")->text(), info);
        // A refused recording must not start the waiting animation, which nothing would then stop.
        QVERIFY(!w.busy_movie);

        // The running analysis ends with the first file's curves.
        QTRY_VERIFY_WITH_TIMEOUT(!w.txb->allan_variance.busy(), 30000);
        QCOMPARE(w.txb->allan_variance.results.size(), 3);
    }

    // A frame of an animation that has been ended finds no movie, and leaves the button alone.
    void busy_frame_without_a_movie()
    {
        ExtraPorts extra({QStringLiteral("/tmp/trelmo-absent=NRV TXB")});
        MainWindow window;
        auto* button = child<QPushButton>(&window, "pushButton_av_load");
        // QIcon has no comparison operator, so icons are compared as rendered images.
        const QImage icon = icon_image(button->icon());
        window.on_busy_movie_frame();
        QCOMPARE(icon_image(button->icon()), icon);

        // The window is the movie's parent and deletes it.
        window.busy_movie = new QMovie(QStringLiteral(":/files/buffering.gif"), QByteArray(), &window);
        // Decodes the first frame without starting the movie, so no timer can move on to another
        // frame between the slot and the comparison.
        QVERIFY(window.busy_movie->jumpToFrame(0));
        window.on_busy_movie_frame();
        QCOMPARE(icon_image(button->icon()), icon_image(QIcon(window.busy_movie->currentPixmap())));
    }

    // The width decides which view rates are offered; a resize does not change the one in use.
    void resize_keeps_the_view_rate()
    {
        ExtraPorts extra({QStringLiteral("/tmp/trelmo-absent=NRV TXB")});
        MainWindow w;
        // Layouts pass new sizes on to the charts only while the window is shown; a hidden one
        // would keep the old viewport width.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The chart as a sensor with an accelerometer shows it.
        child<QWidget>(&w, "groupBox_chartView_rt_accel")->show();
        // The helper hands out a plain QWidget. The static cast is unchecked and relies on the
        // chart view being a scroll area; the viewport is the part inside its frame.
        auto* accel = child<QWidget>(&w, "chartView_rt_accel");
        auto* viewport = static_cast<QAbstractScrollArea*>(accel)->viewport();
        // Resizes the window, waits up to 5 seconds until the new width is in force and returns
        // the viewport width, or -1 if the window did not get that width.
        const auto width_after = [&](int window_width) {
            w.resize(window_width, 800);
            if (!QTest::qWaitFor([&] { return w.width() == window_width; }, 5000))
                return -1;
            return viewport->width();
        };
        const int narrow = width_after(1500);
        const int wide = width_after(2500);
        // The test needs a clear gap between the two widths, because one rate has to fall between
        // them.
        QVERIFY2(narrow + 20 < wide, qPrintable(QStringLiteral("%1 %2").arg(narrow).arg(wide)));

        // Rates on both sides of the narrow width; the accelerometer chart alone decides.
        auto* sensor = make_sensor(true);
        sensor->gyro_axes = 0;
        const int between = (narrow + wide) / 2;
        // With viewport widths of, say, 900 and 1900 the rates become 2400, 1400, 450, 225 and
        // 112. The first fits neither width, the second only the wide one and the last three both,
        // so mid(2) is expected when narrow and mid(1) when wide.
        sensor->rate_texts = {QString::number(wide + 500), QString::number(between), QString::number(narrow / 2),
                              QString::number(narrow / 4), QString::number(narrow / 8)};
        const QStringList rates = sensor->rate_texts;
        w.txb->sensor = sensor;
        // Holds the same text as the highest rate in rate_texts, so the sensor counts as
        // configured to that rate.
        auto* rate_combo = new QComboBox;  // the window deletes its configuration combos
        rate_combo->addItem(QString::number(wide + 500));
        w.config_combos.append(rate_combo);
        w.config_combo_index[QStringLiteral("Sample_Rate")] = 0;
        w.config_combo_index[QStringLiteral("Data_Rate")] = 255;

        auto* combo = child<QComboBox>(&w, "comboBox_pps");
        // Rates the chart is too narrow for stay in the list but are disabled, so the count alone
        // does not tell what is offered. The cast relies on the combo box keeping its default item
        // model.
        const auto enabled_entries = [combo] {
            QStringList list;
            const auto* model = qobject_cast<const QStandardItemModel*>(combo->model());
            for (int i = 0; i < combo->count(); ++i) {
                if (model->item(i)->isEnabled())
                    list << combo->itemText(i);
            }
            return list;
        };
        // The window was left at 2500, so this is a real change of size, and it is what makes the
        // window fill the combo box for the sensor just attached.
        width_after(1500);
        QCOMPARE(combo->count(), 5);
        QCOMPARE(enabled_entries(), rates.mid(2));

        // A rate that is not the first offered one stays chosen while the chart widens.
        combo->setCurrentIndex(3);
        w.txb->view_rate = rates[3].toDouble();
        width_after(2500);
        QCOMPARE(enabled_entries(), rates.mid(1));
        QCOMPARE(combo->currentText(), rates[3]);
        QCOMPARE(w.txb->view_rate, rates[3].toDouble());

        // A rate the narrower chart can no longer draw gives way to the first one it can.
        combo->setCurrentIndex(1);
        w.txb->view_rate = double(between);
        width_after(1500);
        QCOMPARE(enabled_entries(), rates.mid(2));
        QCOMPARE(combo->currentText(), rates[2]);
        QCOMPARE(w.txb->view_rate, rates[2].toDouble());

        // Without a sensor nothing is offered, and the rate in use stays.
        delete w.txb->sensor;
        w.txb->sensor = nullptr;
        width_after(2500);
        QCOMPARE(combo->count(), 0);
        QCOMPARE(w.txb->view_rate, rates[2].toDouble());
    }
};

// Creates the QApplication the widgets need and runs the test object. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTabsAndDrops)
#include "tst_tabs_and_drops.moc"
