#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <initializer_list>

// CSV rows of decoded samples, appended to a buffer row by row: the fields of a row joined by
// the separator (none after the last), the row closed by the row end. Numbers are written in
// fixed notation with 10 decimals.
class CsvRows
{
public:
    CsvRows(QByteArray& out, char separator, char row_end);

    void add(std::initializer_list<double> fields);
    // A row whose first field is already text (a time in another format), then numbers.
    void add(QByteArrayView first, std::initializer_list<double> fields);

    // The samples of a three-axis block: `count` entries from each array, in sample order;
    // `temperature` null when the sensor has none.
    struct Triads
    {
        const double* times;
        const double* x;
        const double* y;
        const double* z;
        const double* temperature;
        std::size_t count;
    };
    // Data rows: time, x, y, z, then the temperature when there is one.
    static void triad_rows(QByteArray& out, const Triads& samples, char separator, char row_end);
    // Calibration rows: time, x, y, z and one temperature column per axis, 0 without a
    // temperature channel.
    static void triad_calibration_rows(QByteArray& out, const Triads& samples, char separator, char row_end);

private:
    QByteArray& out;
    char separator;
    char row_end;
};
