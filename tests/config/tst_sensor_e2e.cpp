// The window against the emulated board over the pseudo-terminal: connect and detection, a
// setting reaching the board's registers, a change made on the board coming back into the tree,
// the family and model chosen by hand, the failing reports and the decimation edit.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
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
};

QTEST_MAIN(TestSensorEndToEnd)
#include "tst_sensor_e2e.moc"
