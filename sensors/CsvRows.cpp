#include "CsvRows.h"

CsvRows::CsvRows(QChar separator, QChar row_end)
    : separator(separator), row_end(row_end)
{
}

void CsvRows::add(std::initializer_list<double> fields)
{
    bool first = true;
    for (double value : fields) {
        if (!first)
            out += separator;
        out += fixed(value);
        first = false;
    }
    out += row_end;
}

void CsvRows::add(const QString& first, std::initializer_list<double> fields)
{
    out += first;
    for (double value : fields) {
        out += separator;
        out += fixed(value);
    }
    out += row_end;
}

QString CsvRows::fixed(double value)
{
    return QString::number(value, 'f', 10);
}
