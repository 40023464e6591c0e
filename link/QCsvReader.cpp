#include "QCsvReader.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <vector>

namespace {

constexpr qsizetype chunk_bytes = qsizetype(1) << 22;
// A header or row longer than this refuses the file: a line of a recorded CSV is a few hundred
// bytes, and an endless one would be read for minutes into gigabytes.
constexpr qsizetype max_line_bytes = qsizetype(8) << 20;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool blank_line(const char* begin, const char* end)
{
    for (; begin != end; ++begin) {
        if (!is_blank(*begin))
            return false;
    }
    return true;
}

// The value of one field; 0 for anything that is not a finite number.
double field_value(const char* begin, const char* end)
{
    while (begin != end && is_blank(*begin))
        ++begin;
    while (end != begin && is_blank(end[-1]))
        --end;
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-'))
            return 0;
    }
    double value = 0;
    const std::from_chars_result r = std::from_chars(begin, end, value);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

bool refuse_long_line(const QFile& file, qsizetype number)
{
    qWarning("Line %lld of %s is longer than %lld MiB: the file is not loaded.", static_cast<long long>(number),
             qPrintable(file.fileName()), static_cast<long long>(max_line_bytes >> 20));
    return false;
}

// Hands every line of `file` (without its line feed) to line(begin, end), which returns false
// to stop early. False when the owner was asked to stop, the file failed to read or a line is
// longer than max_line_bytes.
template <typename Line>
bool for_each_line(QFile& file, const QThread& owner, Line&& line)
{
    QByteArray buffer(chunk_bytes, Qt::Uninitialized);
    qsizetype kept = 0;
    qsizetype number = 0;
    for (;;) {
        if (owner.isInterruptionRequested())
            return false;
        const qint64 got = file.read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            qWarning("Cannot read %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
            return false;
        }
        const char* start = buffer.constData();
        const char* end = start + kept + got;
        while (const void* found = std::memchr(start, '\n', size_t(end - start))) {
            const char* feed = static_cast<const char*>(found);
            if (feed - start > max_line_bytes)
                return refuse_long_line(file, number + 1);
            ++number;
            if (!line(start, feed))
                return true;
            start = feed + 1;
        }
        kept = end - start;
        if (kept > max_line_bytes)
            return refuse_long_line(file, number + 1);
        if (got == 0) {
            if (kept > 0)
                line(start, end);
            return true;
        }
        std::memmove(buffer.data(), start, size_t(kept));
        if (kept == buffer.size())  // one line longer than the buffer
            buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

QCsvReader::QCsvReader()
    : QThread(nullptr)
{
}

QCsvReader::~QCsvReader()
{
    requestInterruption();
    wait();
}

void QCsvReader::run()
{
    // An exception must not end the thread (and with it the program): a table too large for
    // memory is reported, and the load ends empty.
    try {
        load_file(file_name);
    } catch (const std::exception& e) {
        columns.clear();
        qWarning("Cannot load %s: %s", qPrintable(file_name), e.what());
    }
    emit DataLoaded();
}

void QCsvReader::load_file(const QString& path)
{
    // First pass: count the rows, so that every column is allocated once at its final size.
    qsizetype rows = -1;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            qsizetype lines = 0;
            const bool complete = for_each_line(file, *this, [&lines](const char* b, const char* e) {
                if (!blank_line(b, e))
                    ++lines;
                return true;
            });
            rows = complete ? lines - 1 : -1;
        }
    }
    columns.clear();
    if (rows <= 0)
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Cannot open file for reading");
        return;
    }

    QStringList header;
    bool have_header = false;
    std::vector<QList<double>> lists;
    std::vector<double*> values;
    qsizetype row = 0;
    const bool complete = for_each_line(file, *this, [&](const char* b, const char* e) {
        if (blank_line(b, e))
            return true;
        if (!have_header) {
            if (e - b >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0)
                b += 3;
            if (e != b && e[-1] == '\r')
                --e;
            header = QString::fromUtf8(b, e - b).split(QLatin1Char(','));
            have_header = true;
            lists.assign(size_t(header.size()), QList<double>(rows, 0.0));
            for (QList<double>& list : lists)
                values.push_back(list.data());
            return true;
        }
        if (row >= rows)  // the file grew since it was counted
            return false;
        size_t i = 0;
        const char* field = b;
        for (;;) {
            const char* comma = static_cast<const char*>(std::memchr(field, ',', size_t(e - field)));
            const char* field_end = comma ? comma : e;
            if (i < values.size())
                values[i][row] = field_value(field, field_end);
            ++i;
            if (!comma || i >= values.size())
                break;
            field = comma + 1;
        }
        ++row;
        return true;
    });
    if (!complete)
        return;
    values.clear();
    for (size_t i = 0; i < lists.size(); ++i) {
        if (row < rows)  // the file shrank since it was counted: no rows of zeros
            lists[i].resize(row);
        columns.insert(header[qsizetype(i)], lists[i]);
    }
}
