/*
 * Checks that generated recordings match the recorder's format to the character, with and without
 * a gyroscope. The header is compared with the one CsvLayout builds for the same axes, and each
 * row is rebuilt from the generator's numbers through CsvNumber and compared with the generator's
 * own text.
 */
#include <QtTest>

#include <string>

#include "CalibrationRecordingGenerator.h"
#include "CsvLayout.h"
#include "CsvNumber.h"
#include "QSensors.h"

// The generated recordings are what the program records: the calibration header of the
// sensor and rows in the recorder's number format.
class tst_recording_format : public QObject
{
    Q_OBJECT

private slots:
    void header_and_rows_as_recorded();
};

void tst_recording_format::header_and_rows_as_recorded()
{
    for (bool imu : {true, false}) {
        RecordingTruth truth;
        truth.rate = 400;
        truth.has_gyroscope = imu;
        truth.temperature = {22, 31, 40, 25};
        truth.accelerometer.noise = 0.05;
        truth.gyroscope.noise = 0.002;
        truth.accelerometer.bias = {-0.3, 0.2, 0.1};
        truth.schedule = {MotionSegment::rest(2), MotionSegment::turn({0.2, 1, -0.4}, -2.5, 1.5),
                          MotionSegment::rest(1)};
        const CalibrationRecordingGenerator generator(truth);

        QSensors sensor;
        sensor.accel_axes = 7;
        // Must agree with has_gyroscope above, or the two headers would list different columns.
        sensor.gyro_axes = imu ? 7 : 0;
        QCOMPARE(QString::fromStdString(generator.header()), CsvLayout::calibration_header(sensor));

        for (std::size_t i = 0; i < generator.sample_count(); ++i) {
            QString recorded;
            bool first = true;
            // Commas go between values only and a newline ends the row, so a trailing separator in
            // the generator's text would fail the comparison.
            for (double v : generator.row_values(i)) {
                if (!first)
                    recorded += QLatin1Char(',');
                CsvNumber::append_fixed(recorded, v);
                first = false;
            }
            recorded += QLatin1Char('\n');
            QCOMPARE(QString::fromStdString(generator.row_text(i)), recorded);
        }
    }
}

QTEST_APPLESS_MAIN(tst_recording_format)
#include "tst_recording_format.moc"
