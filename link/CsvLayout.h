#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QSensors;

// The columns of the files PC recording writes: the header line of each file, and the rows of
// the interrupt and magnetometer files (the data rows come from the sample decoders, which
// carry the same channels as the data header). Every header and row ends with a line feed.
class CsvLayout
{
public:
    // "Time(s)", one column per accelerometer, angular-accelerometer and gyroscope axis the
    // sensor has, then the temperature when it has one. Units follow the delta-output flag,
    // then the m/s2-or-g choice.
    static QString data_header(const QSensors& sensor, bool accel_in_ms2);
    // "time", then six columns per triad the sensor has (accelerometer, gyroscope).
    static QString calibration_header(const QSensors& sensor);
    // "Time" and the interrupt lines that the rows of this sensor type carry.
    static QString interrupt_header(int type);
    static QString magnet_header();

    // One interrupt row: the time with 5 decimals, then each line of the type's columns as 0 or 1.
    static void append_interrupt_row(QByteArray& out, double time, uint8_t levels, int type);
    static void append_interrupt_row(QString& out, double time, uint8_t levels, int type);
    // One magnetometer row: the time with 5 decimals, then x, y, z with up to 6 significant digits.
    static void append_magnet_row(QByteArray& out, double time, const double (&field)[3]);

    // Whether the sample blocks of a sensor type have a calibration layout.
    static bool has_calibration_layout(int type);
};
