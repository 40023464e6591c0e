// What dropped files and opened tabs hand to the neighbouring features, through the real window:
// record files, register files and recordings actually loaded, and the SD-card, current and
// calibration pages refreshed as their tabs open.
#include <QtTest>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include "DropWindow.h"
#include "EmuBootService.h"
#include "EmuRecordFile.h"
#include "EmuRegisterFileService.h"
#include "EmuSensorService.h"
#include "EmuSystemService.h"
#include "FifoGuard.h"
#include "QChartViewWithScrollBar.h"
#include "TreeModel.h"

using namespace drop_test;

namespace {

const QString refused_texts[] = {
    QStringLiteral("An Allan variance analysis is running: "), QStringLiteral(" is not loaded.")};

// A recording whose every column the analysis reads: acceleration and angular acceleration.
QByteArray angular_recording(int rows)
{
    QByteArray text = "Time(s),Ax(m/s2),AAx(rad/s2)\n";
    for (int i = 0; i < rows; ++i) {
        text += QByteArray::number(i * 0.01, 'f', 3) + ',' + QByteArray::number(0.01 * ((i * 7) % 13), 'f', 4) +
                ',' + QByteArray::number(0.03 * ((i * 5) % 11), 'f', 4) + '\n';
    }
    return text;
}

// The window alone, away from the pages drops go to.
struct Window
{
    Window() { child<QTabWidget>(&window, "tabWidget_charts")->setCurrentIndex(2); }
    UserStandIn user;
    QTemporaryDir dir;
    ExtraPorts extra{{QStringLiteral("/tmp/trelmo-absent=NRV TXB")}};
    MainWindow window;
};

bool allan_idle(MainWindow& w)
{
    auto* button = child<QPushButton>(&w, "pushButton_av_load");
    return !w.txb->allan_variance.busy() && button->isEnabled() &&
           button->text() == QLatin1String("Load CSV to analysis") && !w.busy_movie;
}

// The working folder while it lives: the window makes its "Record" and "Calibration" there.
struct WorkingFolder
{
    explicit WorkingFolder(const QString& path) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(previous); }
    QString previous = QDir::currentPath();
};

// Makes a widget usable as a connected board would, its parents too.
void enable(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        widget->setEnabled(true);
}

}  // namespace

class TestDropLoaders : public QObject
{
    Q_OBJECT

private slots:
    void record_file()
    {
        Window target;
        MainWindow& w = target.window;
        const QString path = target.dir.filePath(QStringLiteral("rec.klr"));
        QVERIFY(EmuRecordFile::write(path, EmuRecordFile::Recording{}));
        QVERIFY(drop_files(w, {path}));
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_charts")->currentIndex(), 6);
        QCOMPARE(w.statusBar()->currentMessage(), path + QStringLiteral(" loaded."));
        QCOMPARE(w.loaded_file_name, path);
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(&w, "label_load_info")->text().startsWith(
                                     QStringLiteral("File name: ") + path),
                                 30000);
        QVERIFY(child<QPushButton>(&w, "pushButton_load_klr")->isEnabled());
    }

    // A record file dropped while another loads replaces it: the first load is stopped, the
    // second one runs to its end.
    void record_file_during_a_load()
    {
        Window target;
        MainWindow& w = target.window;
        EmuRecordFile::Recording big;
        big.duration_s = 30;
        const QString first = target.dir.filePath(QStringLiteral("first.klr"));
        const QString second = target.dir.filePath(QStringLiteral("second.klr"));
        QVERIFY(EmuRecordFile::write(first, big));
        QVERIFY(EmuRecordFile::write(second, EmuRecordFile::Recording{}));

        QVERIFY(drop_files(w, {first}));
        QVERIFY(w.file_txb->loading_record_file());
        QVERIFY(drop_files(w, {second}));
        QCOMPARE(w.statusBar()->currentMessage(), second + QStringLiteral(" loaded."));
        QCOMPARE(w.loaded_file_name, second);
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(&w, "label_load_info")->text().startsWith(
                                     QStringLiteral("File name: ") + second),
                                 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.file_txb->loading_record_file(), 30000);
    }

    // A register file of another sensor family is refused in the loader's words alone.
    void register_file_of_another_family()
    {
        Window target;
        MainWindow& w = target.window;
        const QString path = file_in(target.dir, QStringLiteral("map.klrc"), "Other family,Other model\n");
        QVERIFY(drop_files(w, {path}));
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_conf_reg")->currentIndex(), 1);
        QVERIFY(!w.statusBar()->currentMessage().endsWith(QLatin1String(" loaded.")));
        QCOMPARE(target.user.boxes.size(), size_t(1));
        QCOMPARE(target.user.boxes.front().title, QStringLiteral("Load sensor registery"));
        QCOMPARE(target.user.boxes.front().text,
                 QStringLiteral("current sensor family and loaded registery configuration file sensor family is not "
                                "equal. cannot load it."));
    }

    // The register map of the connected board, written out as a register file and dropped back.
    void register_file_of_the_board()
    {
        QTemporaryDir dir;
        ConnectedWindow bench;
        // The board holds the fitted family's registers, so that it has a map to report.
        QVERIFY(bench.board.sensor().set_sensor(QStringLiteral("TVA6xx(D)"), {QStringLiteral("TVA685")}));
        QVERIFY(bench.board.register_file().load_family(QStringLiteral("TVA6xx(D)")));
        QVERIFY(bench.connect());
        MainWindow& w = *bench.window;
        // The map is rebuilt with a model of its own once the board's table is complete.
        QTRY_VERIFY_WITH_TIMEOUT(w.register_map_built && w.reg_map_model->rowCount() > 0, 20000);
        const QAbstractItemModel* map = w.reg_map_model;
        QByteArray text = (bench.widget<QComboBox>("comboBox_family")->currentText() + QLatin1Char(',') +
                           bench.widget<QComboBox>("comboBox_sensor")->currentText() + QLatin1Char('\n'))
                              .toLatin1();
        for (int row = 0; row < map->rowCount(); ++row) {
            for (int column = 0; column < 5; ++column)
                text += map->index(row, column).data().toString().toLatin1() + ',';
            text += '\n';
        }
        const QString path = file_in(dir, QStringLiteral("board.klrc"), text);
        QVERIFY(drop_files(w, {path}));
        QCOMPARE(w.statusBar()->currentMessage(), path + QStringLiteral(" loaded."));
        QCOMPARE(bench.widget<QTabWidget>("tabWidget_charts")->currentIndex(), 0);
        QCOMPARE(bench.widget<QTabWidget>("tabWidget_conf_reg")->currentIndex(), 1);
        QVERIFY(!bench.user.boxes.empty());
        QVERIFY(bench.user.boxes.back().text.startsWith(
            QLatin1String("sensor registery configuration file successfully loaded.")));
    }

    // A dropped recording is analysed; a second one while that runs is refused, and the first
    // analysis ends with its curves and the tab back to idle.
    void recording_and_a_second_one_during_its_analysis()
    {
        Window target;
        MainWindow& w = target.window;
        const QString first = file_in(target.dir, QStringLiteral("first.csv"), recording_csv(3000));
        const QString second = file_in(target.dir, QStringLiteral("second.csv"), recording_csv(100));
        auto* button = child<QPushButton>(&w, "pushButton_av_load");

        QVERIFY(drop_files(w, {first}));
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_charts")->currentIndex(), 3);
        QCOMPARE(w.statusBar()->currentMessage(), first + QStringLiteral(" loaded."));
        QVERIFY(w.txb->allan_variance.busy());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Loading"));
        QMovie* movie = w.busy_movie;
        QVERIFY(movie);

        child<QTabWidget>(&w, "tabWidget_charts")->setCurrentIndex(0);
        QVERIFY(drop_files(w, {second}));
        QCOMPARE(w.statusBar()->currentMessage(), refused_texts[0] + second + refused_texts[1]);
        QCOMPARE(child<QTabWidget>(&w, "tabWidget_charts")->currentIndex(), 0);
        QCOMPARE(w.busy_movie, movie);
        QCOMPARE(button->text(), QStringLiteral("Loading"));

        QTRY_VERIFY_WITH_TIMEOUT(allan_idle(w), 60000);
        QVERIFY(child<QLabel>(&w, "label_av_info")->text().startsWith(QLatin1String("VRW = [")));
        QCOMPARE(w.txb->allan_variance.results.size(), 3);
        // Frames of the ended animation that were still queued find nothing to draw on.
        QCoreApplication::processEvents();
    }

    // Each dropped recording starts on empty charts, the angular-acceleration one too.
    void recordings_one_after_another()
    {
        Window target;
        MainWindow& w = target.window;
        const QString path = file_in(target.dir, QStringLiteral("angular.csv"), angular_recording(2000));
        auto* angular = child<QChartViewWithScrollBar>(&w, "chartView_av_angular_accel");
        auto* accel = child<QChartViewWithScrollBar>(&w, "chartView_av_accel");
        for (int round = 0; round < 2; ++round) {
            QVERIFY(drop_files(w, {path}));
            QTRY_VERIFY_WITH_TIMEOUT(allan_idle(w), 60000);
            const QHash<QString, QHadamard>& results = w.txb->allan_variance.results;
            // Looked at in place: a copy of a column's worker carries its data, not its curve.
            const auto angular_result = results.constFind(QStringLiteral("AAx(rad/s2)"));
            const auto accel_result = results.constFind(QStringLiteral("Ax(m/s2)"));
            QVERIFY(angular_result != results.cend());
            QVERIFY(accel_result != results.cend());
            QVERIFY(!angular_result->tau.isEmpty());
            QCOMPARE(angular->all_points(0).size(), angular_result->tau.size());
            QCOMPARE(accel->all_points(0).size(), accel_result->tau.size());
        }
    }

    // The SD-card and current tabs ask the board for their state through their own refreshes.
    void tools_tabs_of_the_board_tools_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::newRow("sd card") << 1 << QByteArrayList{frame('s', 'C').describe()};
        QTest::newRow("current") << 3 << QByteArrayList{frame('c', 0xCA, QByteArray(1, '\0')).describe()};
    }
    void tools_tabs_of_the_board_tools()
    {
        QFETCH(int, index);
        QFETCH(QByteArrayList, frames);
        ConnectedWindow bench;
        QVERIFY(bench.connect());
        QCOMPARE(described(bench.frames_of_tools_tab(index)), frames);
    }

    // Opening the calibration tab lists what the "Calibration" folder holds now.
    void calibration_tab_refreshes_its_lists()
    {
        QTemporaryDir dir;
        WorkingFolder folder(dir.path());
        ExtraPorts extra({QStringLiteral("/tmp/trelmo-absent=NRV TXB")});
        MainWindow w;
        file_in(dir, QStringLiteral("Calibration/settings.bin"));
        auto* tabs = child<QTabWidget>(&w, "tabWidget_charts");
        tabs->setTabVisible(5, true);
        tabs->setCurrentIndex(5);
        auto* bins = child<QListWidget>(&w, "listWidget_calibration_bins");
        QCOMPARE(bins->count(), 1);
        QCOMPARE(bins->item(0)->text(), QStringLiteral("settings.bin"));
    }

    // What each load button is given by its dialog (or its folder's list): a FIFO, a folder, a
    // file without read permission. Each is refused with its reason before anything opens it,
    // and nothing is loaded, started or sent.
    void special_files_at_the_load_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("kind");   // "fifo", "folder", "unreadable"
        QTest::addColumn<QString>("title");  // of the warning; empty: none, the file is not listed
        QTest::newRow("record file, FIFO") << "klr" << "fifo" << "Open failed";
        QTest::newRow("record file, a folder") << "klr" << "folder" << "Open failed";
        QTest::newRow("record file without read permission") << "klr" << "unreadable" << "Open failed";
        QTest::newRow("register file, FIFO") << "klrc" << "fifo" << "Load sensor registery";
        QTest::newRow("Allan recording, FIFO") << "allan" << "fifo" << "Load CSV file";
        QTest::newRow("firmware image, FIFO") << "firmware" << "fifo" << "Firmware file not readable.";
        QTest::newRow("calibration settings file, link to a FIFO") << "upload" << "fifo" << "Invalid file";
        QTest::newRow("calibration recording, link to a FIFO") << "recordings" << "fifo" << "";
    }
    void special_files_at_the_load_buttons()
    {
        QFETCH(QString, button);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QTemporaryDir dir;
        WorkingFolder folder(dir.path());
        // The update checks its key before its image.
        struct KeyFile
        {
            explicit KeyFile(const QString& path) { qputenv(FirmwareKey::path_variable, QFile::encodeName(path)); }
            ~KeyFile() { qputenv(FirmwareKey::path_variable, kept); }
            const QByteArray kept = qgetenv(FirmwareKey::path_variable);
        } key(file_in(dir, QStringLiteral("firmware.key"), EmuBootService::test_key().text()));
        // The update goes as far as its image only with a board connected.
        Boards boards;
        EmuBoard* const board = button == QLatin1String("firmware") ? &boards.add() : nullptr;
        ExtraPorts extra({board ? ExtraPorts::entry(board->port_path(), board_description)
                                : QStringLiteral("/tmp/trelmo-absent=NRV TXB")});
        UserStandIn user;
        MainWindow w;

        // The calibration lists name what their folder holds: a link there to the FIFO.
        const QString suffixes[] = {QStringLiteral(".klr"), QStringLiteral(".klrc"), QStringLiteral(".csv"),
                                    QStringLiteral(".bin"), QStringLiteral(".bin"), QStringLiteral(".csv")};
        const QStringList buttons{"klr", "klrc", "allan", "firmware", "upload", "recordings"};
        const QString suffix = suffixes[buttons.indexOf(button)];
        const QString target = dir.filePath(QStringLiteral("special") + suffix);
        const bool listed = button == QLatin1String("upload") || button == QLatin1String("recordings");
        const QString path =
            listed ? QDir::currentPath() + QStringLiteral("/Calibration/link") + suffix : target;
        std::unique_ptr<FifoGuard> fifo;
        if (kind == QLatin1String("fifo")) {
            fifo = std::make_unique<FifoGuard>(target);
            QVERIFY(fifo->made);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
        } else {
            file_in(dir, QFileInfo(target).fileName(), "not to be read");
            QVERIFY(QFile::setPermissions(target, QFileDevice::WriteOwner));
            if (QFile file(target); file.open(QIODevice::ReadOnly))
                QSKIP("this user reads files without read permission");
        }
        if (listed)
            QVERIFY(QFile::link(target, path));
        const QString reasons[] = {QStringLiteral("it is a FIFO, a device or a socket, not a regular file"),
                                   QStringLiteral("it is a folder"), QStringLiteral("Permission denied")};
        const QString reason = reasons[QStringList{"fifo", "folder", "unreadable"}.indexOf(kind)];
        user.chosen_file = path;

        auto* charts = child<QTabWidget>(&w, "tabWidget_charts");
        QTXB* const decoder = w.file_txb;
        if (button == QLatin1String("klr")) {
            charts->setCurrentIndex(6);
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_load_klr"), Qt::LeftButton);
            QCOMPARE(w.file_txb, decoder);
            QVERIFY(w.loaded_file_name != path);
            QVERIFY(child<QPushButton>(&w, "pushButton_load_klr")->isEnabled());
        } else if (button == QLatin1String("klrc")) {
            enable(child<QPushButton>(&w, "pushButton_load_registery"));
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_load_registery"), Qt::LeftButton);
        } else if (button == QLatin1String("allan")) {
            charts->setCurrentIndex(3);
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_av_load"), Qt::LeftButton);
            QVERIFY(allan_idle(w));
        } else if (button == QLatin1String("firmware")) {
            // In its boot loader; the update page, opened by the first mode report, asks again:
            // both reports are in before the page is used.
            board->system().set_mode(1);
            QSignalSpy modes(w.txb, &QTXB::txb_mode_detected);
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
            QVERIFY(w.serial->isOpen());
            QTRY_COMPARE_WITH_TIMEOUT(modes.count(), 2, 10000);
            QCOMPARE(child<QLabel>(&w, "label_txb_bl_info")->text(), QStringLiteral("TXB is in Boot Mode."));
            QCOMPARE(child<QTabWidget>(&w, "tabWidget_tools")->currentIndex(), 5);
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_txb_bl_load"), Qt::LeftButton);
            QCOMPARE(w.txb->update.file_name, path);
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_txb_bl_update"), Qt::LeftButton);
            QVERIFY(!w.txb->update.running());
            QCOMPARE(child<QLabel>(&w, "label_txb_bl_info")->text(), QStringLiteral("Update failed. select a valid file."));
        } else {
            charts->setTabVisible(5, true);
            charts->setCurrentIndex(5);
            auto* list = child<QListWidget>(&w, button == QLatin1String("upload") ? "listWidget_calibration_bins"
                                                                                  : "listWidget_calibration_files");
            if (button == QLatin1String("recordings")) {
                QCOMPARE(list->count(), 0);
            } else {
                QCOMPARE(list->count(), 1);
                list->setCurrentRow(0);
                enable(child<QPushButton>(&w, "pushButton_calibration_upload"));
                QTest::mouseClick(child<QPushButton>(&w, "pushButton_calibration_upload"), Qt::LeftButton);
                QVERIFY(!w.statusBar()->currentMessage().startsWith(QLatin1String("Uploading")));
            }
        }

        if (fifo)
            QVERIFY2(!fifo->released(), "the FIFO was opened, and its open waited for a writer");
        if (title.isEmpty()) {
            QVERIFY(user.boxes.empty());
            return;
        }
        QCOMPARE(user.boxes.size(), size_t(1));
        QCOMPARE(user.boxes.front().icon, QMessageBox::Warning);
        QCOMPARE(user.boxes.front().title, title);
        QCOMPARE(user.boxes.front().text, QStringLiteral("Cannot read %1: %2.").arg(path, reason));
    }
};

QTEST_MAIN(TestDropLoaders)
#include "tst_drop_loaders.moc"
