#include "CsvRows.h"

#include "CsvNumber.h"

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
        CsvNumber::append_fixed(out, value);
        first = false;
    }
    out += row_end;
}

void CsvRows::add(const QString& first, std::initializer_list<double> fields)
{
    out += first;
    for (double value : fields) {
        out += separator;
        CsvNumber::append_fixed(out, value);
    }
    out += row_end;
}

QString CsvRows::fixed(double value)
{
    return CsvNumber::fixed(value);
}

QString CsvRows::triad_rows(const Triads& s, QChar separator, QChar row_end)
{
    CsvRows rows(separator, row_end);
    for (std::size_t i = 0; i < s.count; ++i) {
        if (s.temperature)
            rows.add({s.times[i], s.x[i], s.y[i], s.z[i], s.temperature[i]});
        else
            rows.add({s.times[i], s.x[i], s.y[i], s.z[i]});
    }
    return rows.text();
}

QString CsvRows::triad_calibration_rows(const Triads& s, QChar separator, QChar row_end)
{
    CsvRows rows(separator, row_end);
    for (std::size_t i = 0; i < s.count; ++i) {
        const double t = s.temperature ? s.temperature[i] : 0.0;
        rows.add({s.times[i], s.x[i], s.y[i], s.z[i], t, t, t});
    }
    return rows.text();
}
