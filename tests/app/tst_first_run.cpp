// The first run as the README gives it: the emulated board started as a program of its own on a
// link to its pseudo-terminal, the window started with TRELMO_EXTRA_PORTS naming that link,
// connected with the connect button. The board streams by itself; samples arrive, the rate
// labels count them and the family's real-time chart fills.
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "BoardWindow.h"
#include "EmuFittedModels.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"

using namespace window_test;

namespace {

// The number a rate label ("SenSPS: 123") shows.
int label_rate(MainWindow& window, const char* name)
{
    const QString text = child<QLabel>(&window, name)->text();
    return text.section(QLatin1Char(' '), -1).toInt();
}

qsizetype points_of(MainWindow& window, const char* view_name, int series)
{
    auto* view = child<QChartViewWithScrollBar>(&window, view_name);
    return view->all_points(uint8_t(series)).size();
}

} // namespace

class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void emulated_board_streams_to_the_window_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("chart");
        QTest::addColumn<int>("series");
        // A one-sample family at its rate register's default, an IMU at its decimation's, and
        // an analog family at its ADC rate, 64 samples a block.
        QTest::newRow("one-sample accelerometer") << "TVA6xx(D)" << 2 << "chartView_rt_accel" << 2;
        QTest::newRow("IMU") << "TVI73x" << 20 << "chartView_rt_gyro" << 2;
        QTest::newRow("analog accelerometer") << "TVA6xx(A)" << 31 << "chartView_rt_accel" << 0;
    }

    void emulated_board_streams_to_the_window()
    {
        QFETCH(QString, family);
        QFETCH(int, type);
        QFETCH(QString, chart);
        QFETCH(int, series);

        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/trelmo_board_emulator");
        QVERIFY2(QFileInfo::exists(program), "trelmo_board_emulator is not built");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("txb"));

        QProcess emulator;
        emulator.start(program, {QStringLiteral("--family"), family, link});
        QVERIFY(emulator.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(emulator.canReadLine(), 20000);
        QVERIFY(emulator.readLine().startsWith(link.toLocal8Bit() + " -> /dev/"));

        {
            UserStandIn user;
            ExtraPorts extra({ExtraPorts::entry(link, board_description)});
            MainWindow window;
            auto* ports = child<QComboBox>(&window, "comboBox_ports");
            const int item = ports->findData(link);
            QVERIFY2(item >= 0, qPrintable(link));
            ports->setCurrentIndex(item);
            QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
            QVERIFY(window.serial->isOpen());

            QTRY_VERIFY_WITH_TIMEOUT(window.txb->sensor && window.txb->sensor_state == Sensor_Detect_Status::Detected,
                                     20000);
            QCOMPARE(window.txb->sensor->family, family);
            QCOMPARE(window.txb->sensor->type, type);

            // Samples arrive and are counted per second, the magnetometer's as well.
            QTRY_VERIFY_WITH_TIMEOUT(window.txb->sample_arrivals > 0, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(label_rate(window, "label_sensor_sps") > 0, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(label_rate(window, "label_magnet_sps") > 0, 20000);

            // The family's chart fills, and goes on filling.
            const QByteArray view = chart.toLatin1();
            QTRY_VERIFY_WITH_TIMEOUT(points_of(window, view.constData(), series) > 0, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(points_of(window, "chartView_rt_magnet", 0) > 0, 20000);
            const uint64_t arrived = window.txb->sample_arrivals;
            QTRY_VERIFY_WITH_TIMEOUT(window.txb->sample_arrivals > arrived, 20000);
            // Every frame was whole.
            QCOMPARE(window.txb->parser.error_count, 0);

            window.ui_timer.stop();
            window.serial->close();
        }

        emulator.terminate();
        QVERIFY(emulator.waitForFinished(20000));
        QCOMPARE(emulator.exitCode(), 0);
    }

    // --help names every family the board can report and the fitted model of each.
    void emulator_help_lists_the_families()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/trelmo_board_emulator");
        QVERIFY2(QFileInfo::exists(program), "trelmo_board_emulator is not built");
        QProcess emulator;
        emulator.start(program, {QStringLiteral("--help")});
        QVERIFY(emulator.waitForFinished(20000));
        QCOMPARE(emulator.exitCode(), 0);
        const QString text = QString::fromLocal8Bit(emulator.readAllStandardOutput());
        QStringList rows;
        for (const QString& line : text.split(QLatin1Char('\n')))
            rows << line.simplified();
        const auto listed = [&rows](const QString& family, const QString& models) {
            for (const QString& row : rows)
                if (row.startsWith(family + QLatin1Char(' ')) && row.section(QLatin1Char(' '), 1).startsWith(models))
                    return true;
            return false;
        };
        for (const EmuFittedModels::Part& part : EmuFittedModels::all())
            QVERIFY2(listed(QLatin1String(part.family), QLatin1String(part.model)), part.family);
        QVERIFY2(listed(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685, TVA682, TVA688")), qPrintable(text));
        QVERIFY2(listed(QStringLiteral("TVI73x"), QStringLiteral("TVI736_1Q, TVI731_1Q,")), qPrintable(text));
        QVERIFY2(listed(QStringLiteral("TVA746"), QStringLiteral("TVA746B, TVA746C")), qPrintable(text));
    }
};

QTEST_MAIN(TestFirstRun)
#include "tst_first_run.moc"
