#pragma once

#include <QString>

// Numbers of the CSV files in fixed notation: exactly the text of QString::number(value, 'f',
// decimals), made without QLocale's general machinery, since recording formats every sample
// value of a fast stream. Rounding is exact and takes ties away from zero, as Qt does.
class CsvNumber
{
public:
    // Appends the text of QString::number(value, 'f', decimals).
    static void append_fixed(QString& out, double value, int decimals = 10);
    static QString fixed(double value, int decimals = 10);
};
