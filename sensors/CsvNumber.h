#pragma once

#include <QByteArray>
#include <QString>

// Numbers of the CSV files in fixed notation: exactly the text of QString::number(value, 'f',
// decimals), made without QLocale's general machinery, since recording formats every sample
// value of a fast stream. Rounding is exact and takes ties away from zero, as Qt does.
class CsvNumber
{
public:
    // Room that write_fixed() needs for any value below 1e8 with up to 10 decimals.
    static constexpr int fast_room = 32;

    // Appends the text of QString::number(value, 'f', decimals).
    static void append_fixed(QString& out, double value, int decimals = 10);
    // The same text, as the bytes of a UTF-8 (in fact ASCII) file.
    static void append_fixed(QByteArray& out, double value, int decimals = 10);
    static QString fixed(double value, int decimals = 10);

    // Writes the text at `out`, which has room for fast_room chars, and returns its end; null,
    // with nothing written, for the values Qt must format (1e8 and above, NaN, infinities, or
    // more than 10 decimals).
    static char* write_fixed(char* out, double value, int decimals = 10);
};
