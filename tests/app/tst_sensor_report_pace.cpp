// When the window shows the board's sensor reports, and what a loss shown says of the recording
// it ended, driven without the window: reports, ticks, the sensor's configuration cleared and
// recordings starting and ending, each as a step of a script.
#include <QtTest>

#include "QTXB.h"
#include "SensorReportPace.h"

namespace {

// Steps, separated by blanks: "R<status>" a report while the tick runs, "O<status>" one without
// it, "T" a tick, "T<n>" n ticks, "F" the configuration cleared, "E:<text>" a recording ended
// at the loss keeping <text>, "S" a recording started. Each show is noted as "<status>", a loss
// with the notice it is shown beside as "<status>:<notice>". Every detection the screen shows
// builds it for sensor "k", as the window does for the sensor its report built.
struct Script
{
    QStringList shows;
    SensorReportPace pace{[this](Sensor_Detect_Status state) {
        const QString status = QString::number(int(state));
        if (SensorReportPace::is_detected(state)) {
            shows << status;
            pace.set_shown_sensor(QStringLiteral("k"));
        } else if (pace.recording_end_notice().isEmpty()) {
            shows << status;
        } else {
            shows << status + QLatin1Char(':') + pace.recording_end_notice();
        }
        // Detached keeps the sensor's configuration; the other losses clear it, as the window does.
        if (state != Sensor_Detect_Status::Detached && !SensorReportPace::is_detected(state))
            pace.forget();
    }};

    void run(const QString& steps)
    {
        for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar kind = step.front();
            const QString rest = step.mid(1);
            if (kind == QLatin1Char('R') || kind == QLatin1Char('O'))
                pace.report(Sensor_Detect_Status(rest.toInt()), kind == QLatin1Char('R'));
            else if (kind == QLatin1Char('T'))
                for (int i = rest.isEmpty() ? 1 : rest.toInt(); i > 0; --i)
                    pace.tick();
            else if (kind == QLatin1Char('F'))
                pace.forget();
            else if (kind == QLatin1Char('E'))
                pace.recording_ended(rest.mid(1));
            else if (kind == QLatin1Char('S'))
                pace.recording_started();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
};

} // namespace

class TestSensorReportPace : public QObject
{
    Q_OBJECT

private slots:
    void shows_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<QString>("shown_sensor");  // what the screen is built for at the end

        // Pacing: at most one report a tick, a loss only once a quiet spell has followed it.
        QTest::newRow("without the tick every report at once") << "O4 O0 O4" << QStringList{"4", "0", "4"} << "";
        QTest::newRow("a flap: the last report at the next tick, the loss never shown")
            << "R0 R4 R0 R4 R0 T" << QStringList{"0", "0"} << "k";
        QTest::newRow("a loss after others waits for 6 quiet ticks: not at 5")
            << "R0 R4 T5" << QStringList{"0"} << "k";
        QTest::newRow("a loss after others waits for 6 quiet ticks: at 6")
            << "R0 R4 T6" << QStringList{"0", "4"} << "";
        QTest::newRow("cleared configuration: the waiting loss goes, the next report is shown at once")
            << "R0 R4 F T6 R0" << QStringList{"0", "0"} << "k";

        // The recording a loss ended, said beside that loss however late it is shown, and no
        // longer once the sensor is found or another recording starts.
        QTest::newRow("a loss shown late says what the recording kept")
            << "R0 R4 E:kept-80-rows T6" << QStringList{"0", "4:kept-80-rows"} << "";
        QTest::newRow("a flap ends a recording: a later loss says nothing of it")
            << "R0 R4 E:kept-80-rows R0 T T6 R4" << QStringList{"0", "0", "4"} << "";
        QTest::newRow("a flap at block rate, the loss never shown, then lost for good")
            << "R0 T R4 E:kept-80-rows R0 R4 R0 T T R4 T6" << QStringList{"0", "0", "4"} << "";
        QTest::newRow("a detection not initialised ends it too")
            << "R0 R4 E:kept-80-rows R2 T T6 R4" << QStringList{"0", "2", "4"} << "";
        QTest::newRow("the next recording ends it")
            << "R0 R4 E:kept-80-rows T6 S T6 R1" << QStringList{"0", "4:kept-80-rows", "1"} << "";
    }

    void shows()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, shows);
        QFETCH(QString, shown_sensor);
        Script script;
        script.run(steps);
        QCOMPARE(script.shows, shows);
        QCOMPARE(script.pace.shown_sensor(), shown_sensor);
    }
};

QTEST_MAIN(TestSensorReportPace)
#include "tst_sensor_report_pace.moc"
