// The window against the emulated board over the pseudo-terminal: connect and detection, a
// setting reaching the board's registers, a change made on the board coming back into the tree,
// the family and model chosen by hand, the failing reports and the decimation edit.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include "../app/BoardWindow.h"
#include "EmuRegisterFileService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "QSerialPortAsync.h"
#include "SensorWindow.h"

using namespace window_test;

namespace {

struct Bench
{
    Bench()
        : board(boards.add())
        , extra({ExtraPorts::entry(board.port_path(), board_description)})
    {
        window = std::make_unique<MainWindow>();
    }
    ~Bench()
    {
        window->ui_timer.stop();
        window->serial->close();
    }

    // Connects with the connect button and waits for the first report's answer.
    bool connect_and_detect(Sensor_Detect_Status expected = Sensor_Detect_Status::Detected)
    {
        if (!QTest::qWaitFor([this] { return window->scanner->done; }, 10000))
            return false;
        QTest::mouseClick(child<QPushButton>(window.get(), "pushButton_connect"), Qt::LeftButton);
        return window->serial->isOpen() &&
               QTest::qWaitFor([this, expected] { return window->txb->sensor_state == expected; }, 15000);
    }

    // Whether the host sent the frame among those after the first `skip`.
    bool sent(const EmuFrame& expected, int skip = 0) const { return board.host_frames().mid(skip).contains(expected); }
    bool wait_sent(const EmuFrame& expected, int skip = 0) const
    {
        return QTest::qWaitFor([&] { return sent(expected, skip); }, 10000);
    }

    QComboBox* combo(const char* name) { return window->config_combo(QLatin1String(name)); }
    QTXB& txb() { return *window->txb; }

    UserStandIn user;
    Boards boards;
    EmuBoard& board;
    ExtraPorts extra;
    std::unique_ptr<MainWindow> window;
};

// How many times the log says it was told `text`: an entry of repeats counts them.
qint64 logged_times(const QStringList& entries, const QString& text)
{
    static const QRegularExpression repeats(QStringLiteral("^[0-9-]+( to [0-9-]+)? \\(([0-9]+) times\\): "));
    qint64 times = 0;
    for (const QString& entry : entries) {
        if (!entry.endsWith(QLatin1Char(' ') + text))
            continue;
        const QRegularExpressionMatch match = repeats.match(entry);
        times += match.hasMatch() ? match.captured(2).toLongLong() : 1;
    }
    return times;
}

bool is_setting_frame(const EmuFrame& frame)
{
    return frame.cmd == 'S' && (frame.sub == 'W' || frame.sub == 'O' || frame.sub == 'C' || frame.sub == 'F');
}

} // namespace

class TestSensorEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void connect_detects_the_sensor()
    {
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVA6xx(D)", {"TVA685", "TVA682"}));
        QVERIFY(bench.board.register_file().load_family("TVA6xx(D)"));
        QVERIFY(bench.connect_and_detect());
        MainWindow& w = *bench.window;
        auto* family = child<QComboBox>(&w, "comboBox_family");
        auto* model = child<QComboBox>(&w, "comboBox_sensor");
        QCOMPARE(family->currentText(), QStringLiteral("TVA6xx(D)"));
        QCOMPARE(model->count(), 2);
        QCOMPARE(model->currentText(), QStringLiteral("TVA685"));
        QCOMPARE(w.config_combos.size(), 4);
        QVERIFY(bench.txb().config_tree_ready);
        const QString logged = (bench.txb().sensor->detection_is_warning ? QStringLiteral(" |Warning| ")
                                                                         : QStringLiteral(" |Notice| ")) +
                               QStringLiteral("Sensor detected. ") + bench.txb().sensor->detection_message;
        QVERIFY(std::any_of(w.messages.cbegin(), w.messages.cend(), [&](const QString& m) { return m.endsWith(logged); }));
        for (int axis = 0; axis < 3; ++axis)
            QVERIFY(bench.txb().channel_flags[axis]);
        QVERIFY(bench.wait_sent(frame(0x97, 's', "TVA6xx(D)\tTVA685\t")));
    }

    // A range chosen in the tree is written to the board's register and committed; a change
    // made on the board comes back with the next values message and moves the combo, and the
    // host answers it with nothing.
    void setting_round_trip()
    {
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVA6xx(D)", {"TVA685"}));
        QVERIFY(bench.board.register_file().load_family("TVA6xx(D)"));
        QVERIFY(bench.connect_and_detect());
        QTXB& txb = bench.txb();
        // The write needs the register's current value.
        QTRY_VERIFY_WITH_TIMEOUT(txb.register_map_complete, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(bench.combo("Power") && bench.combo("Power")->isEnabled(), 5000);
        QVERIFY(config_test::SensorWindow::pick(bench.combo("Power"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(bench.combo("Accel_Range")->isEnabled(), 5000);

        const int skip = bench.board.host_frame_count();
        QVERIFY(config_test::SensorWindow::pick(bench.combo("Accel_Range"), 2));
        QVERIFY(bench.wait_sent(frame('S', 'O'), skip));
        QList<EmuFrame> frames = bench.board.host_frames().mid(skip);
        const auto write = std::find_if(frames.cbegin(), frames.cend(), [](const EmuFrame& f) {
            return f.cmd == 'S' && f.sub == 'W';
        });
        QVERIFY(write != frames.cend());
        QVERIFY(write < std::find(frames.cbegin(), frames.cend(), frame('S', 'O')));
        QTRY_COMPARE_WITH_TIMEOUT(int(bench.board.register_file().value(0x31).value_or(0xFF) & 0x03), 2, 5000);

        // The board changes the range itself.
        txb.set_registry_update_rate(10);
        QTRY_VERIFY_WITH_TIMEOUT(bench.board.registers().update_rate() == 10, 5000);
        const int before = bench.board.host_frame_count();
        QVERIFY(bench.board.register_file().set_value(0x31, 0x01));
        QTRY_COMPARE_WITH_TIMEOUT(bench.combo("Accel_Range")->currentIndex(), 1, 10000);
        QCOMPARE(txb.sensor->accel_max, txb.sensor->accel_ranges[1]->accel_max);
        const QList<EmuFrame> later = bench.board.host_frames().mid(before);
        QVERIFY2(std::none_of(later.cbegin(), later.cend(), is_setting_frame),
                 qPrintable(QString::fromLatin1(described(later).join(" / "))));
    }

    // An IMU whose burst register asks for 32-bit words is decoded as such from the first re-sync.
    void imu_with_32_bit_bursts()
    {
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVI73x", {"TVI736_1Q"}));
        QVERIFY(bench.board.register_file().load_family("TVI73x"));
        QVERIFY(bench.board.register_file().set_value(0x60, 0x0200));
        QVERIFY(bench.connect_and_detect());
        QTXB& txb = bench.txb();
        QTRY_COMPARE_WITH_TIMEOUT(int(txb.sensor->data_bits), 32, 15000);
        QCOMPARE(bench.combo("Data_Bits")->currentIndex(), 1);

        // The samples come through as the board sent them: gyro x, y, z then accel x, y, z words.
        bench.window->ui_timer.stop();
        EmuStreamService::Stream stream;
        stream.type = 20;
        stream.rate_hz = 200;
        stream.count = 20;
        stream.first_index = 3;
        QVERIFY(bench.board.stream().start(stream));
        QTRY_COMPARE_WITH_TIMEOUT(txb.sample_arrivals, quint64(stream.count), 15000);
        const QSensors& sensor = *txb.sensor;
        for (int axis = 0; axis < 3; ++axis) {
            QCOMPARE(txb.accel_series[axis].size(), qsizetype(stream.count));
            QCOMPARE(txb.gyro_series[axis].size(), qsizetype(stream.count));
        }
        for (int i = 0; i < stream.count; ++i) {
            const int index = EmuStreamService::sample_index(stream, i, 0);
            for (int axis = 0; axis < 3; ++axis) {
                QCOMPARE(txb.gyro_series[axis][i], double(EmuStreamService::ramp_code(20, index, axis, 32)) * sensor.gyro_scale);
                QCOMPARE(txb.accel_series[axis][i],
                         double(EmuStreamService::ramp_code(20, index, 3 + axis, 32)) * sensor.accel_scale);
            }
        }
    }

    void family_chosen_by_hand()
    {
        Bench bench;
        QVERIFY(bench.board.sensor().set_catalogue({{"TVA6xx(D)", {"TVA685"}}, {"TVA73x(D)", {"TVA732", "TVA735"}}}));
        QVERIFY(bench.board.register_file().load_family("TVA6xx(D)"));
        QVERIFY(bench.connect_and_detect());
        MainWindow& w = *bench.window;
        auto* family = child<QComboBox>(&w, "comboBox_family");
        QCOMPARE(family->count(), 2);
        const int skip = bench.board.host_frame_count();
        QVERIFY(config_test::SensorWindow::pick(family, 1));
        QVERIFY(w.config_combos.isEmpty() || bench.txb().sensor->type == 7);
        QVERIFY(bench.wait_sent(frame('S', 'N'), skip));
        // Other requests of the window may come in between.
        QList<EmuFrame> frames;
        for (const EmuFrame& f : bench.board.host_frames().mid(skip))
            if (f.cmd == 'S' && (f.sub == 'C' || f.sub == 'U' || f.sub == 'N'))
                frames << f;
        QCOMPARE(frames.mid(0, 3), (QList<EmuFrame>{frame('S', 'C', QByteArray(1, 1)), frame('S', 'U', QByteArray(1, 10)),
                                          frame('S', 'N')}));
        QTRY_VERIFY_WITH_TIMEOUT(bench.txb().sensor_state == Sensor_Detect_Status::Detected &&
                                     bench.txb().sensor->type == 7,
                                 15000);
        QCOMPARE(family->currentText(), QStringLiteral("TVA73x(D)"));
        QCOMPARE(child<QComboBox>(&w, "comboBox_sensor")->currentText(), QStringLiteral("TVA732"));
        QCOMPARE(w.config_combos.size(), 5);
        QVERIFY(bench.combo("Data_Rate"));
    }

    void model_chosen_on_the_board()
    {
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVA3xx", {"TVA310", "TVA312"}));
        QVERIFY(bench.board.register_file().load_family("TVA3xx"));
        QVERIFY(bench.connect_and_detect());
        auto* model = child<QComboBox>(bench.window.get(), "comboBox_sensor");
        const int skip = bench.board.host_frame_count();
        QVERIFY(config_test::SensorWindow::pick(model, 1));
        QVERIFY(bench.wait_sent(frame('S', 'C', QByteArray(1, 1)), skip));
        QTRY_VERIFY_WITH_TIMEOUT(bench.txb().sensor_state == Sensor_Detect_Status::Detected &&
                                     model->currentText() == QStringLiteral("TVA312"),
                                 15000);
        QVERIFY(bench.txb().config_tree_ready);
    }

    // A board that names a model its family does not know: every connect takes it with the
    // family's settings for it, the same tree each time, and the log says which model came and
    // which ranges the tree offers.
    void unknown_model_on_every_connect()
    {
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVA6xx(D)", {"TVA999"}));
        QVERIFY(bench.board.register_file().load_family("TVA6xx(D)"));
        MainWindow& w = *bench.window;
        const QString logged = QStringLiteral(
            " |Warning| Sensor model \"TVA999\" is not a TVA6xx(D) part this program knows (TVA682, TVA685, TVA688): "
            "the window uses the TVA6xx(D) settings with Accel Range (g): \u00B12g, \u00B14g, \u00B18g, \u00B116g.");
        auto* connect = child<QPushButton>(&w, "pushButton_connect");
        for (int connection = 0; connection < 2; ++connection) {
            const int skip = bench.board.host_frame_count();
            QVERIFY(bench.connect_and_detect());
            QTRY_COMPARE_WITH_TIMEOUT(w.messages.filter(logged).size(), qsizetype(1), 10000);
            QCOMPARE(child<QComboBox>(&w, "comboBox_sensor")->currentText(), QStringLiteral("TVA999"));
            QCOMPARE(w.config_combos.size(), 4);
            QVERIFY(bench.combo("Accel_Range"));
            QCOMPARE(bench.combo("Accel_Range")->count(), 4);
            QVERIFY(bench.wait_sent(frame(0x97, 's', "TVA6xx(D)\tTVA999\t"), skip));
            QTest::mouseClick(connect, Qt::LeftButton);
            QVERIFY(!w.serial->isOpen());
        }
    }

    void failing_reports_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");

        // The status bar texts are checked by the window tests: board replies replace them here.
        QTest::newRow("NotInserted") << 1 << "Sensor Not Inserted (or inserted after TXB power up).";
        QTest::newRow("NotInitialized") << 2 << "Sensor fault: TXB cannot initialize inserted sensor.";
        QTest::newRow("FamilyNotDetected") << 3 << "Sensor Family Not Detected.";
        QTest::newRow("Detached") << 4 << "Sensor Detached. Please plug sensor";
    }
    void failing_reports()
    {
        QFETCH(int, status);
        QFETCH(QString, logged);
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVA6xx(D)", {"TVA685"}));
        bench.board.sensor().set_status(uint8_t(status));
        MainWindow& w = *bench.window;
        // A failing report clears the tree, which puts the state back to Unknown: wait on the log.
        QVERIFY(QTest::qWaitFor([&] { return w.scanner->done; }, 10000));
        QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(w.messages.cbegin(), w.messages.cend(),
                                             [&](const QString& m) { return m.contains(" |Warning| " + logged); }),
                                 15000);
        QVERIFY(!child<QComboBox>(&w, "comboBox_family")->isEnabled());
        QVERIFY(!child<QComboBox>(&w, "comboBox_sensor")->isEnabled());
        QVERIFY(w.config_combos.isEmpty());
    }

    void decimation_reaches_the_board()
    {
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVI73x", {"TVI736_1Q"}));
        QVERIFY(bench.board.register_file().load_family("TVI73x"));
        QVERIFY(bench.connect_and_detect());
        MainWindow& w = *bench.window;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* edit = w.config_line_edits.value(0);
        QVERIFY(edit);
        auto* tree = child<QTreeView>(&w, "treeView_config");
        const auto enter = [&](const char* text) {
            edit->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(edit->hasFocus());
            edit->selectAll();
            QTest::keyClicks(edit, text);
            tree->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(!edit->hasFocus());
        };

        const int skip = bench.board.host_frame_count();
        enter("2500");
        QCOMPARE(bench.user.boxes.size(), std::size_t(1));

        enter("25");
        const EmuFrame write_25 = frame('S', 'W', QByteArray("\x64\x00\x19\x00", 4));
        QVERIFY(bench.wait_sent(write_25, skip));
        QTRY_COMPARE_WITH_TIMEOUT(int(bench.board.register_file().value(100).value_or(0)), 25, 5000);
        // Frames arrive in the order they were sent: once the second entry's write is in, a
        // write of the refused entry would be too. The only setting frame is that write.
        QList<EmuFrame> settings;
        for (const EmuFrame& f : bench.board.host_frames().mid(skip))
            if (is_setting_frame(f))
                settings << f;
        QCOMPARE(settings, QList<EmuFrame>{write_25});
    }

    void flapping_status_data()
    {
        QTest::addColumn<bool>("lost_at_the_end");
        QTest::newRow("flapping, then found") << false;
        QTest::newRow("flapping, then lost for good") << true;
    }
    // A loose contact: before every block the board reports the sensor detached, then detected
    // again. Every block is taken, the log counts every report without an entry for each, the
    // window shows a detection at most once a tick, and a loss that stands once the flapping
    // stops is shown.
    void flapping_status()
    {
        QFETCH(bool, lost_at_the_end);
        Bench bench;
        QVERIFY(bench.board.sensor().set_sensor("TVA6xx(D)", {"TVA685"}));
        QVERIFY(bench.board.register_file().load_family("TVA6xx(D)"));
        QVERIFY(bench.connect_and_detect());
        MainWindow& w = *bench.window;
        QTXB& txb = bench.txb();
        const QString detected = QStringLiteral("Sensor detected. ") + txb.sensor->detection_message;
        const QString detached = QStringLiteral("Sensor Detached. Please plug sensor and reset TXB and connect it again.");
        const qint64 detected_before = logged_times(w.messages, detected);
        const qsizetype entries_before = w.messages.size();
        int ticks = 0;
        QObject::connect(&w.ui_timer, &QTimer::timeout, &w, [&ticks] { ++ticks; });
        // Each detection the window shows tells the board the part.
        int identities = 0;
        EmuFrameParser written;
        QObject::connect(&txb, &QTXB::Write, &w, [&](const QByteArray& bytes) {
            for (const EmuFrame& f : written.feed(bytes))
                identities += f.cmd == 0x97 && f.sub == 's';
        });

        EmuStreamService::Stream stream;
        stream.type = 2;
        stream.rate_hz = 800;
        stream.count = 1600;
        stream.start_ticks = 100000;
        const quint64 taken_before = txb.sample_arrivals;
        bench.board.sensor().set_flapping(true);
        QVERIFY(bench.board.stream().start(stream));
        QTRY_COMPARE_WITH_TIMEOUT(bench.board.stream().samples_sent(), stream.count, 60000);
        bench.board.sensor().set_flapping(false);
        if (lost_at_the_end)
            QVERIFY(bench.board.sensor().report_change(4));
        QVERIFY(bench.board.wait_until_sent(30000));
        QTRY_COMPARE_WITH_TIMEOUT(qint64(txb.parser.byte_count), bench.board.board_byte_count(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(txb.sample_arrivals - taken_before, quint64(stream.count), 10000);

        // The last report reaches the window after the last block.
        QTRY_COMPARE_WITH_TIMEOUT(logged_times(w.messages, detached), qint64(stream.count + (lost_at_the_end ? 1 : 0)),
                                  10000);
        QCOMPARE(logged_times(w.messages, detected) - detected_before, qint64(stream.count));
        QVERIFY2(w.messages.size() - entries_before <= 2, qPrintable(w.messages.join(QLatin1Char('\n'))));
        QVERIFY2(identities >= 1 && identities <= ticks + 1,
                 qPrintable(QStringLiteral("%1 detections shown in %2 ticks").arg(identities).arg(ticks)));

        auto* model = child<QComboBox>(&w, "comboBox_sensor");
        if (lost_at_the_end) {
            QTRY_VERIFY_WITH_TIMEOUT(!model->isEnabled(), 10000);
            QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Sensor Detached."));
        } else {
            // The window shows the sensor the board has: its parts, the tree of its settings.
            QTRY_VERIFY_WITH_TIMEOUT(model->isEnabled(), 10000);
            QCOMPARE(model->currentText(), QStringLiteral("TVA685"));
            QCOMPARE(w.config_combos.size(), 4);
            QVERIFY(txb.config_tree_ready);
        }
    }
};

QTEST_MAIN(TestSensorEndToEnd)
#include "tst_sensor_e2e.moc"
