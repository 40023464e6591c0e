#pragma once

#include <QChar>
#include <QString>

#include <initializer_list>

// CSV text of decoded samples, built row by row: the fields of a row joined by the separator
// (none after the last), the row closed by the row end. Numbers are written in fixed notation
// with 10 decimals.
class CsvRows
{
public:
    CsvRows(QChar separator, QChar row_end);

    void add(std::initializer_list<double> fields);
    // A row whose first field is already text (a time in another format), then numbers.
    void add(const QString& first, std::initializer_list<double> fields);

    const QString& text() const { return out; }

    static QString fixed(double value);

private:
    QString out;
    QChar separator;
    QChar row_end;
};
