/*
 * Appends rows of numbers to the end of a caller's byte buffer. The static triad functions wrap
 * the buffer in a short-lived CsvRows and call add() once per sample, and add() leaves the number
 * format to CsvNumber. The buffer is held by reference, so it must outlive the object.
 */
#include "CsvRows.h"

#include "CsvNumber.h"

CsvRows::CsvRows(QByteArray& out, char separator, char row_end)
    : out(out), separator(separator), row_end(row_end)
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

void CsvRows::add(QByteArrayView first, std::initializer_list<double> fields)
{
    // Copied as it is, without quoting, so the text must not contain the separator or the row end.
    out.append(first);
    for (double value : fields) {
        out += separator;
        CsvNumber::append_fixed(out, value);
    }
    out += row_end;
}

void CsvRows::triad_rows(QByteArray& out, const Triads& s, char separator, char row_end)
{
    CsvRows rows(out, separator, row_end);
    for (std::size_t i = 0; i < s.count; ++i) {
        if (s.temperature)
            rows.add({s.times[i], s.x[i], s.y[i], s.z[i], s.temperature[i]});
        else
            rows.add({s.times[i], s.x[i], s.y[i], s.z[i]});
    }
}

void CsvRows::triad_calibration_rows(QByteArray& out, const Triads& s, char separator, char row_end)
{
    CsvRows rows(out, separator, row_end);
    for (std::size_t i = 0; i < s.count; ++i) {
        // Without a temperature channel the columns stay, so a row has seven fields either way.
        const double t = s.temperature ? s.temperature[i] : 0.0;
        rows.add({s.times[i], s.x[i], s.y[i], s.z[i], t, t, t});
    }
}
