#include <QtTest>

#include <cmath>

#include "EmuImuMotion.h"
#include "EmuRegisterFileService.h"
#include "EmuStreamService.h"
#include "LiveLink.h"
#include "QSensors.h"
#include "QueueWarningGuard.h"

// Over the pseudo-terminal: an IMU set to 16-bit or to 32-bit bursts through the board
// object's setter streams blocks in that word size (the emulated board follows its burst
// register), and every decoded value equals the emulated sensor's physical value within one
// code of that word size.

namespace {

constexpr int values_period_ms = 10;

}  // namespace

class TestImuStreamE2e : public QObject
{
    Q_OBJECT

private slots:
    void physical_values_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<uint16_t>("burst_register");
        QTest::addColumn<int>("burst_bit");
        QTest::newRow("TVI812, 16-bit") << "TVI81x" << "TVI812" << 16 << uint16_t(96) << 9;
        QTest::newRow("TVI817_2Q, 32-bit") << "TVI81x" << "TVI817_2Q" << 32 << uint16_t(96) << 9;
        QTest::newRow("TVI460_2R, 32-bit") << "TVI460" << "TVI460_2R" << 32 << uint16_t(52) << 15;
        QTest::newRow("TVI460_1R, 16-bit") << "TVI460" << "TVI460_1R" << 16 << uint16_t(52) << 15;
    }

    void physical_values()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, data_bits);
        QFETCH(uint16_t, burst_register);
        QFETCH(int, burst_bit);
        const EmuImuMotion::Grade* grade = EmuImuMotion::grade(family, model);
        QVERIFY(grade);

        QueueWarningGuard guard;
        txb_test::LiveLink link;
        QString error;
        QVERIFY2(link.start(&error), qPrintable(error));
        EmuBoard& board = link.board;
        QVERIFY(board.register_file().load_family(family));
        board.register_file().set_period(values_period_ms);
        QVERIFY(link.open_with_sensor(family, model));
        QTXB& txb = link.txb;
        QSensors& sensor = *txb.sensor;
        // The user's pick of the part, as the main window passes it on.
        sensor.select_model(family, model);
        txb.set_registry_update_rate(10);
        QTRY_VERIFY_WITH_TIMEOUT(txb.register_map_complete, 10000);

        // The configuration view's word-size choice: the setter, then the decoder's width.
        txb.set_data_bits(data_bits == 32 ? 1 : 0);
        sensor.data_bits = uint8_t(data_bits);
        QVERIFY(board.wait_for_host_frames(int(link.recorder.frames.size())));
        const std::optional<uint16_t> burst = board.register_file().value(burst_register);
        QVERIFY(burst);
        QCOMPARE((*burst >> burst_bit) & 1, data_bits == 32 ? 1 : 0);

        EmuStreamService::Stream stream;
        stream.type = sensor.type;
        stream.rate_hz = 500;
        stream.count = 120;
        stream.start_ticks = 2000;
        stream.codes = [grade](int sample, int bits) { return EmuImuMotion::codes(*grade, sample, bits); };
        QVERIFY(board.stream().start(stream));
        QTRY_COMPARE_WITH_TIMEOUT(txb.time_series.size(), stream.count, 20000);

        const double accel_code = EmuImuMotion::accel_step(*grade, data_bits);
        const double gyro_code = EmuImuMotion::gyro_step(*grade, data_bits);
        const double temperature_code = EmuImuMotion::temperature_step(*grade);
        double worst_accel = 0, worst_gyro = 0, worst_temperature = 0;
        for (int i = 0; i < stream.count; ++i) {
            QCOMPARE(txb.time_series[i], double(EmuStreamService::block_ticks(stream, i)) * 1e-5);
            for (int k = 0; k < 3; ++k) {
                worst_accel = std::max(worst_accel, std::abs(txb.accel_series[k][i] - EmuImuMotion::accel(i, k)));
                worst_gyro = std::max(worst_gyro, std::abs(txb.gyro_series[k][i] - EmuImuMotion::gyro(i, k)));
            }
            worst_temperature =
                std::max(worst_temperature, std::abs(txb.temperature_series[i] - EmuImuMotion::temperature(i)));
        }
        const auto off = [](const char* what, double worst, double code) {
            return QStringLiteral("%1 off by %2, one code is %3").arg(QLatin1String(what)).arg(worst).arg(code);
        };
        QVERIFY2(worst_accel <= accel_code, qPrintable(off("accel", worst_accel, accel_code)));
        QVERIFY2(worst_gyro <= gyro_code, qPrintable(off("gyro", worst_gyro, gyro_code)));
        QVERIFY2(worst_temperature <= temperature_code,
                 qPrintable(off("temperature", worst_temperature, temperature_code)));
        // The motion spans many codes, so a wrong scale or word order cannot pass.
        QVERIFY(6.5 / accel_code > 100 && 40 / gyro_code > 100);
        QCOMPARE(txb.parser.error_count, 0);
        QCOMPARE(guard.dropped(), 0);
    }
};

QTEST_MAIN(TestImuStreamE2e)
#include "tst_imu_stream_e2e.moc"
