// The main window as the program starts and stops it: what the constructor leaves behind in the
// working folder and on the form, the slots the form binds by name, the connections later code
// relies on, the serial link, and a clean shut-down.
#include <QtTest>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>

#include "ChartsKeyBoardEventsFilter.h"
#include "ChartsMouseEventsFilter.h"
#include "EmuBoard.h"
#include "EmuSystemService.h"
#include "FileListsKeyBoardEventsFilter.h"
#include "FileListsMouseEventsFilter.h"
#include "MainWindow.h"
#include "PortList.h"
#include "QChartViewWithScrollBar.h"
#include "QScanner.h"
#include "QSerialPortAsync.h"
#include "TreeModel.h"

namespace {

// Collects every message Qt writes while it exists.
class MessageLog
{
public:
    // The pointer is set before the handler is installed, so the first message that arrives
    // already finds its log. There is one static pointer, so one log may exist at a time.
    MessageLog()
    {
        current = this;
        previous = qInstallMessageHandler(&MessageLog::handle);
    }
    // The old handler goes back first. Clearing the pointer before that would leave a short time
    // in which messages reach handle() and are lost.
    ~MessageLog()
    {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    QStringList messages;

private:
    // Qt takes a plain function pointer as message handler, so this has to be static and finds its
    // object through current.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (current)
            current->messages << message;
        // Passing the message on keeps it in the normal test output as well as in the list.
        if (current && current->previous)
            current->previous(type, context, message);
    }
    static inline MessageLog* current = nullptr;
    QtMessageHandler previous = nullptr;
};

// Runs the test in a fresh working folder and goes back afterwards.
class WorkingFolder
{
public:
    // The old folder is stored before the switch, as the destructor needs it to find the way back.
    WorkingFolder()
        : previous(QDir::currentPath())
    {
        QDir::setCurrent(folder.path());
    }
    // The body runs before the members are destroyed, so the process has left the temporary folder
    // by the time QTemporaryDir removes it. Some platforms refuse to remove a folder that is still
    // current.
    ~WorkingFolder() { QDir::setCurrent(previous); }
    // The canonical form resolves symbolic links. The system's temporary folder can sit behind
    // one, and then the plain path would differ from the canonical current path it is compared
    // with.
    QString path() const { return QDir(folder.path()).canonicalPath(); }

private:
    QTemporaryDir folder;
    QString previous;
};

} // namespace

// QtTest runs each private slot as a test of its own, and each one builds its own MainWindow, so
// no state is carried in members. QVERIFY and QCOMPARE return from the function when they fail, so
// later lines may rely on what was checked before. Tests that look at files first move to a
// WorkingFolder.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Searches the whole tree below the object by object name and type. The result is null when
    // the name is missing or belongs to another type, so a widget renamed in the form shows up
    // here and not at compile time.
    template <class T>
    static T* child(QObject* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }

private slots:
    void title_and_clean_close()
    {
        // The window is on the heap so that its destruction is a visible step after close(), which
        // returns true only if the window accepted the close event.
        auto* window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Trelmo v3.32"));
        QVERIFY(window->close());
        delete window;
    }

    void construction_in_an_empty_folder()
    {
        // Declared before the window, so it is destroyed after it: the folder still exists and is
        // still current while the window shuts down.
        WorkingFolder folder;
        MainWindow window;
        QCOMPARE(QDir::current().canonicalPath(), folder.path());
        // Taken from currentPath() and not from the canonical path, because the file names are
        // compared below as text and a resolved link would change their beginning.
        const QString record = QDir::currentPath() + QStringLiteral("/Record");
        QVERIFY(QFileInfo(record).isDir());
        QVERIFY(QFileInfo(QDir::currentPath() + QStringLiteral("/Calibration")).isDir());

        // Absolute names in the working folder's "Record", shown before any board is there.
        const QStringList expected{record + "/Recorded_Data.csv", record + "/Recorded_Interrupts.csv",
                                   record + "/Recorded_Magnet.csv"};
        const QStringList stored{window.txb->data_file_name, window.txb->interrupt_file_name,
                                 window.txb->magnet_file_name};
        // The edits are read in the order data, interrupt, magnet, the same order as in expected,
        // since the lists are compared item by item.
        QStringList shown;
        for (const char* edit : {"lineEdit_address_data", "lineEdit_address_interrupt", "lineEdit_address_magnet"})
            shown << child<QLineEdit>(&window, edit)->text();
        QCOMPARE(stored, expected);
        QCOMPARE(shown, expected);
        QVERIFY(QFileInfo(window.txb->data_file_name).isAbsolute());

        // Idle and disconnected.
        QVERIFY(!window.serial->isOpen());
        QCOMPARE(window.serial->baudRate(QSerialPort::Input), 115200);
        QCOMPARE(window.serial->baudRate(QSerialPort::Output), 115200);
        QVERIFY(!window.ui_timer.isActive());
        QVERIFY(window.sps_clock.isValid());
        // The window owns two decoders that differ in mode from the start: file_txb, for record
        // files, has mode 1, and txb, for the live board, has mode 0.
        QCOMPARE(window.file_txb->mode, 1);
        QCOMPARE(window.txb->mode, 0);
        // The cast gives both sides of the comparison the same type, with which QCOMPARE works on
        // every Qt version.
        QCOMPARE(window.register_display_base, uint8_t(16));
        QVERIFY(window.acceptDrops());
        // The three pointers are checked before the next line reads through them. A null one ends
        // the test here and does not crash it.
        QVERIFY(window.cube_roll && window.cube_yaw && window.cube_pitch);
        QCOMPARE(*window.cube_roll + *window.cube_yaw + *window.cube_pitch, 0.0);
        // With all four parts zero this is not a rotation at all; the identity would have w = 1.
        // It goes with attitude_filter_ready being false: there is no attitude yet.
        const Quaternion& q = window.attitude_quaternion;
        QVERIFY(q.w == 0 && q.x == 0 && q.y == 0 && q.z == 0);
        QVERIFY(window.attitude_euler.x == 0 && window.attitude_euler.y == 0 && window.attitude_euler.z == 0);
        QVERIFY(!window.attitude_filter_ready);
        // A plain label does not fill its background from its palette unless this flag is on, so a
        // background colour set through the palette would not show.
        for (const char* label : {"label_angleX", "label_angleY", "label_angleZ"})
            QVERIFY2(child<QLabel>(&window, label)->autoFillBackground(), label);

        // Both trees hold an empty model of one nameless column.
        for (auto [view, model] : {std::pair{"treeView_config", window.config_model},
                                   std::pair{"treeView_reg_map", window.reg_map_model}}) {
            QCOMPARE(child<QTreeView>(&window, view)->model(), model);
            // The cast is needed because an item model's own parent(index) hides
            // QObject::parent(). The parent matters for ownership: the window deletes the model.
            QCOMPARE(static_cast<QObject*>(model)->parent(), &window);
            QCOMPARE(model->columnCount(), 1);
            QCOMPARE(model->rowCount(), 0);
            QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString());
        }
    }

    void existing_folders_are_left_alone()
    {
        WorkingFolder folder;
        for (const char* name : {"Record", "Calibration"}) {
            QVERIFY(QDir(folder.path()).mkdir(QLatin1String(name)));
            // The file object lives for one turn of the loop. Its destructor closes and flushes
            // the file, so the content is on disk before a window is built.
            QFile keep(folder.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/keep.csv"));
            QVERIFY(keep.open(QIODevice::WriteOnly));
            keep.write("1,2\n");
        }
        { MainWindow window; }
        // The window has been both built and destroyed by now, so this covers start and shut-down.
        // Reading the old bytes back shows that neither folder was recreated or emptied.
        for (const char* name : {"Record", "Calibration"}) {
            QFile keep(folder.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/keep.csv"));
            QVERIFY(keep.open(QIODevice::ReadOnly));
            QCOMPARE(keep.readAll(), QByteArray("1,2\n"));
        }
    }

    void starts_with_the_offline_widgets_hidden_and_disabled()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const char* name :
             {"groupBox_load_save_draw", "groupBox_load_panel", "groupBox_fv_panel", "pushButton_fv_sync",
              "label_little_logo", "groupBox_accel", "groupBox_magnet_axis", "groupBox_axis", "groupBox_range",
              "groupBox_ints", "groupBox_da", "label_fv_buffering_time", "label_da_buffering_time",
              "lineEdit_fv_buffering_time", "lineEdit_da_buffering_time", "groupBox_load_accel",
              "groupBox_load_ints", "groupBox_load_axis", "groupBox_load_range", "groupBox_load_magnet_axis",
              "pushButton_delete_sd", "progressBar_fv", "progressBar_da", "progressBar_av", "groupBox_da_type",
              "label_calibrated", "pushButton_calibration_download", "pushButton_calibration_clear",
              "groupBox_chartView_av_accel", "groupBox_chartView_av_gyro", "progressBar_calibration",
              "pushButton_message"}) {
            // isHidden() looks at the widget's own state. A test for !isVisible() would also pass
            // for a widget that is merely on a tab page not in front, and so would prove nothing
            // about it.
            auto* widget = child<QWidget>(&window, name);
            QVERIFY2(widget && widget->isHidden(), name);
        }
        for (const char* name : {"pushButton_mouse_mode", "groupBox_charts_shared_tools"})
            QVERIFY2(!child<QWidget>(&window, name)->isEnabled(), name);

        // Goes through the tabs that exist, so a tab added later must be visible or be excepted
        // here. For example, index 3 must give true and index 4 false.
        auto* tabs = child<QTabWidget>(&window, "tabWidget_charts");
        for (int index = 0; index < tabs->count(); ++index)
            QCOMPARE(tabs->isTabVisible(index), index != 4 && index != 5);
        // Visible widgets that the list does not name stay as the form made them.
        QVERIFY(child<QWidget>(&window, "pushButton_connect")->isVisible());
        QVERIFY(child<QWidget>(&window, "groupBox_main_right")->isVisible());
    }

    void writes_nothing_to_a_board()
    {
        auto window = std::make_unique<MainWindow>();
        // The spy is attached after the constructor has returned, so it counts from show() on: the
        // first display, 100 ms of the event loop, closing and destruction.
        QSignalSpy writes(window->txb, &QTXB::Write);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(100);
        window->close();
        // The window is destroyed before the count is read, so that a write from its destructor is
        // included. The spy keeps its own list and can be read after its sender is gone.
        window.reset();
        QCOMPARE(writes.count(), 0);
    }

    void form_slots_bind_without_warnings()
    {
        // Must exist before the window, because connectSlotsByName runs while the form is set up
        // in the constructor and reports a slot without a matching signal as a warning.
        MessageLog log;
        MainWindow window;
        for (const QString& message : std::as_const(log.messages))
            QVERIFY2(!message.contains(QLatin1String("connectSlotsByName")), qPrintable(message));

        const QMetaObject* meta = window.metaObject();
        int slot_count = 0;
        // Starting at methodOffset() skips what is inherited from the base classes. The
        // meta-object also lists signals and invokable methods, so the check below makes sure that
        // the window declares slots and nothing else.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod slot = meta->method(i);
            QVERIFY2(slot.methodType() == QMetaMethod::Slot, slot.methodSignature().constData());
            ++slot_count;
            const QByteArray name = slot.name();
            if (!name.startsWith("on_"))
                continue;
            // on_<object>_<signal>: signal names have no underscore.
            const qsizetype split = name.lastIndexOf('_');
            // For a name like on_pushButton_connect_clicked the last underscore is at 21, so
            // mid(3, 18) gives pushButton_connect and the rest gives clicked. Object names may
            // contain underscores, which is why the split is at the last one.
            const QString object = QString::fromLatin1(name.mid(3, split - 3));
            const QByteArray signal = name.mid(split + 1);
            // Exactly one object must carry the name. None would leave the slot unconnected, and
            // two would make it unclear which one drives it.
            const QList<QObject*> targets = window.findChildren<QObject*>(object);
            QVERIFY2(targets.size() == 1, name.constData());
            const QMetaObject* target = targets.first()->metaObject();
            int matches = 0;
            // Starts at 0 and not at the offset, because signals such as clicked are usually
            // inherited by the concrete widget class.
            for (int j = 0; j < target->methodCount(); ++j) {
                const QMetaMethod candidate = target->method(j);
                // A signal with a default argument also has a clone without it; they are one signal.
                matches += candidate.methodType() == QMetaMethod::Signal && candidate.name() == signal
                    && !(candidate.attributes() & QMetaMethod::Cloned)
                    && QMetaObject::checkConnectArgs(candidate, slot);
            }
            // checkConnectArgs lets a slot take fewer arguments than the signal sends, so
            // clicked(bool) fits a handler with or without the bool. Zero matches means that
            // nothing can call the slot; two means that overloads of the signal compete for it.
            QVERIFY2(matches == 1, name.constData());
        }
        // Counted before the test for the on_ prefix, so this is the total of the window's slots,
        // whatever their names. Adding or removing a slot means changing the number.
        QCOMPARE(slot_count, 192);

        // Handlers named on_ that no form widget signals are plain functions, not slots.
        for (const char* plain : {"on_scanner_report(QString)", "on_scan_finished(QStringList)",
                                  "on_allan_progress(int)", "on_allan_report(QString)", "on_busy_movie_frame()"})
            QVERIFY2(meta->indexOfMethod(plain) < 0, plain);
    }

    void connections_of_the_constructor()
    {
        // This test takes the window apart as it goes, since each successful disconnect removes
        // the connection it proves. Nothing after it may rely on the window still reacting.
        auto window = std::make_unique<MainWindow>();
        MainWindow* w = window.get();
        QTXB* txb = w->txb;
        // Each disconnect succeeds only if that very connection was made.
        QVERIFY(QObject::disconnect(w->scanner, &QScanner::scannerReport, w, &MainWindow::on_scanner_report));
        QVERIFY(QObject::disconnect(w->scanner, &QScanner::ScanFinished, w, &MainWindow::on_scan_finished));
        QVERIFY(QObject::disconnect(&w->ui_timer, &QTimer::timeout, w, &MainWindow::ui_timer_tick));
        // The application object outlives the window. With the window as receiver, Qt drops this
        // connection when the window is destroyed, so a later focus change cannot call into it.
        QVERIFY(QObject::disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, w,
                                    &MainWindow::update_calibration_files_list));

        for (const char* view : {"chartView_fv_accel", "chartView_fv_angular_accel", "chartView_fv_gyro",
                                 "chartView_fv_interrupts", "chartView_fv_temp", "chartView_fv_EADC",
                                 "chartView_fv_magnet", "chartView_fv_magnet_temp", "chartView_da_accel",
                                 "chartView_da_angular_accel", "chartView_da_gyro", "chartView_load_accel",
                                 "chartView_load_angular_accel", "chartView_load_gyro", "chartView_load_interrupts",
                                 "chartView_load_temp", "chartView_load_EADC", "chartView_load_magnet",
                                 "chartView_load_magnet_temp"})
            QVERIFY2(QObject::disconnect(child<QChartViewWithScrollBar>(w, view),
                                         &QChartViewWithScrollBar::chart_scrolled, w, &MainWindow::chart_scrolled),
                     view);
        // Scrolling a real-time or Allan-variance chart does not reach the window.
        for (auto* view : w->findChildren<QChartViewWithScrollBar*>()) {
            // The charts are found by walking the window, so a new real-time or Allan-variance
            // chart is covered as soon as its name has the prefix. Charts with other names are
            // passed over.
            const QString name = view->objectName();
            if (name.startsWith(QLatin1String("chartView_rt_")) || name.startsWith(QLatin1String("chartView_av_")))
                QVERIFY2(!QObject::disconnect(view, &QChartViewWithScrollBar::chart_scrolled, w,
                                              &MainWindow::chart_scrolled),
                         qPrintable(name));
        }

        // Incoming bytes go straight from the port to the live board's parser, without passing
        // through the window.
        QVERIFY(QObject::disconnect(w->serial, &QSerialPortAsync::bytes_received, &txb->parser, &QParser::parse));
        // The null method stands for any slot of the port, so this proves that Write reaches the
        // port without tying the test to the slot's name.
        QVERIFY(QObject::disconnect(txb, SIGNAL(Write(QByteArray)), w->serial, nullptr));

        // From here to current_status, what the live decoder finds out is handed to the window,
        // one signal to one handler. The decoder knows nothing of the form.
        QVERIFY(QObject::disconnect(txb, &QTXB::board_firmware_received, w, &MainWindow::board_firmware_received));
        QVERIFY(QObject::disconnect(txb, &QTXB::battery_state_received, w, &MainWindow::battery_state_received));
        QVERIFY(QObject::disconnect(txb, &QTXB::sensor_model_detected, w, &MainWindow::sensor_detected));
        QVERIFY(QObject::disconnect(txb, &QTXB::sensor_model_not_detected, w, &MainWindow::sensor_not_detected));
        QVERIFY(QObject::disconnect(txb, &QTXB::txb_mode_detected, w, &MainWindow::txb_status_detected));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_status, w, &MainWindow::sd_card_status));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_format, w, &MainWindow::sd_card_format));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_list, w, &MainWindow::sd_card_file_list));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_delete, w, &MainWindow::sd_card_file_delete));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_start, w, &MainWindow::sd_card_file_start));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_pause, w, &MainWindow::sd_card_file_pause));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_stop, w, &MainWindow::sd_card_file_stop));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_rename, w, &MainWindow::sd_card_file_rename));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_size, w, &MainWindow::sd_card_file_size));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_download_size, w, &MainWindow::sd_card_file_download_size));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_download, w, &MainWindow::sd_card_file_download));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_download_done, w, &MainWindow::sd_card_file_download_done));
        QVERIFY(QObject::disconnect(txb, &QTXB::sd_file_error, w, &MainWindow::sd_card_file_error));
        QVERIFY(QObject::disconnect(txb, &QTXB::b_boot, w, &MainWindow::ble_boot));
        QVERIFY(QObject::disconnect(txb, &QTXB::ble_firmware_received, w, &MainWindow::ble_firmware_received));
        QVERIFY(QObject::disconnect(txb, &QTXB::current_status, w, &MainWindow::current_measurement_status));

        // The handlers of the filters are private slots: a connection to the window is what counts.
        QVERIFY(QObject::disconnect(w->charts_mouse_filter, SIGNAL(mouseEventFilterTriggered(QObject*, QEvent*)), w,
                                    nullptr));
        // The mouse filters share one signal signature and the keyboard filters another, so the
        // sender alone tells the chart filters from the file-list filters.
        QVERIFY(QObject::disconnect(w->charts_keyboard_filter,
                                    SIGNAL(keyBoardEventFilterTriggered(QObject*, QEvent*)), w, nullptr));
        QVERIFY(QObject::disconnect(w->file_lists_mouse_filter, SIGNAL(mouseEventFilterTriggered(QObject*, QEvent*)),
                                    w, nullptr));
        QVERIFY(QObject::disconnect(w->file_lists_keyboard_filter,
                                    SIGNAL(keyBoardEventFilterTriggered(QObject*, QEvent*)), w, nullptr));

        // The updater and the Allan-variance object are members of the decoder but send their own
        // signals, so their addresses are the senders here and not txb.
        QVERIFY(QObject::disconnect(&txb->update, &QUpdate::update_message, w, &MainWindow::txb_update_message));
        QVERIFY(QObject::disconnect(&txb->update, &QUpdate::update_progress, w, &MainWindow::txb_update_progress));
        QVERIFY(QObject::disconnect(txb, &QTXB::magnet_configuration_updated, w, &MainWindow::magnet_configuration));
        QVERIFY(QObject::disconnect(txb, &QTXB::changeRegistryUpdateRate, w, &MainWindow::change_registry_update_rate));
        QVERIFY(QObject::disconnect(txb, &QTXB::calibration_file_uploaded, w, &MainWindow::calibration_file_uploaded));
        QVERIFY(QObject::disconnect(txb, &QTXB::sensor_calibrated, w, &MainWindow::sensor_calibrated));
        QVERIFY(QObject::disconnect(txb, &QTXB::sensor_calibration_cleared, w, &MainWindow::sensor_calibration_cleared));
        QVERIFY(QObject::disconnect(txb, &QTXB::sensor_calibration_file, w, &MainWindow::sensor_calibration_file));
        QVERIFY(QObject::disconnect(&txb->allan_variance, &QAllanVariance::ResultsReady, w,
                                    &MainWindow::AllanVarianceResultsReady));
        // The record-file decoder is connected by whoever loads a file.
        QVERIFY(!QObject::disconnect(w->file_txb, nullptr, w, nullptr));
    }

    void allan_feedback_runs_in_the_emitting_call()
    {
        MainWindow window;
        auto* bar = child<QProgressBar>(&window, "progressBar_av");
        auto* label = child<QLabel>(&window, "label_av_info");
        QAllanVariance& allan = window.txb->allan_variance;
        // Direct: each takes effect before the emission returns. Columns finish in any order.
        for (int value : {10, 40, 25, 40, 60}) {
            // The bar follows the highest value so far: 10, 40, then 25 leaves it at 40, the
            // repeated 40 changes nothing, and 60 moves it on. Without this rule it would jump
            // back whenever a slower column reports.
            emit allan.progress(value);
            QCOMPARE(bar->value(), value == 25 || value == 40 ? 40 : value);
        }
        emit allan.report(QStringLiteral("File loaded."));
        QCOMPARE(label->text(), QStringLiteral("File loaded."));
    }

    void serial_link_both_ways()
    {
        // Declared before the window, so the emulated board is still running when the window and
        // its port are destroyed.
        EmuBoard board;
        QString error;
        QVERIFY2(board.start(&error), qPrintable(error));
        MainWindow window;
        QTXB* txb = window.txb;

        // A command sent while the port is closed is dropped, not kept for the next connection.
        txb->request_firmware_version();
        window.serial->setPortName(board.port_path());
        QVERIFY(window.serial->open(QIODevice::ReadWrite));
        // Discards what the port has buffered, so that the exchange counted below starts from an
        // empty link.
        window.serial->clear();
        txb->reset_link();
        txb->request_firmware_version();
        QVERIFY(board.wait_for_host_frames(1));
        // The wait above ends with the first frame. This extra time lets a second one arrive, so
        // that the count of 1 below really shows that the earlier request was dropped; had it been
        // kept, there would be 2.
        QTest::qWait(100);
        const QList<EmuFrame> frames = board.host_frames();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first().cmd, uint8_t('M'));
        QCOMPARE(frames.first().sub, uint8_t('B'));

        // The reply comes back through the port to the live board's parser.
        QTRY_COMPARE_WITH_TIMEOUT(txb->board_firmware, QString::fromLatin1(board.system().firmware()), 10000);
        QVERIFY(txb->parser.good_frames >= 1);
        // The two decoders have separate parsers, and a live reply must leave the one for record
        // files untouched.
        QCOMPARE(window.file_txb->parser.good_frames, 0);
        window.serial->close();
    }

    void shut_down_while_busy()
    {
        // Shown and focused, a probe scan under way over an emulated board, a chunk of a reply
        // still queued for the parser: the window goes without a signal reaching it or a leak.
        EmuBoard probed;
        // Two boards keep the roles apart: the scan finds probed through the environment variable,
        // while linked is not announced and is opened by hand.
        EmuBoard linked;
        QString error;
        QVERIFY2(probed.start(&error), qPrintable(error));
        QVERIFY2(linked.start(&error), qPrintable(error));
        // Has to be set before the window is built, because the window's first scan starts without
        // any call from this test.
        qputenv(PortList::extra_ports_variable, probed.port_path().toLocal8Bit());
        auto* window = new MainWindow;
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The end of a scan rebuilds the port list, which closes an open port: the first scan
        // ends before the port is opened by hand, and the one under way at the end starts after.
        QTRY_VERIFY_WITH_TIMEOUT(window->scanner->done, 20000);

        window->serial->setPortName(linked.port_path());
        QVERIFY(window->serial->open(QIODevice::ReadWrite));
        window->txb->request_firmware_version();
        QVERIFY(linked.wait_for_host_frames(1));
        // The reply has left the board, but the test does not wait for the decoder to take it in,
        // as serial_link_both_ways does.
        QVERIFY(linked.wait_until_sent());

        // The first scan has already left frames on this board, so the count now is the base line.
        // With 5 frames so far, the wait below ends at 8, which shows that the second scan is
        // really talking to the board.
        const int probes = probed.host_frame_count();
        window->scanner->scan();
        // scan() must clear the flag before it returns; otherwise the window would be deleted with
        // no scan running and the test would prove nothing.
        QVERIFY(!window->scanner->done);
        QVERIFY(probed.wait_for_host_frames(probes + 3));
        child<QTabWidget>(window, "tabWidget_charts")->setCurrentIndex(6);
        delete window;
        // The variable belongs to the whole process, so it is removed before another window could
        // pick up a port that is about to vanish.
        qunsetenv(PortList::extra_ports_variable);
        // Runs the event loop once more while both boards are alive. A late signal or timer still
        // aimed at the deleted window would strike here, inside this test.
        QTest::qWait(50);
    }
};

// Creates the application object, which widgets need, and runs the test class. The include after
// it brings in the meta-object code, needed here because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
