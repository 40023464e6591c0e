#include "QCsvReader.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "UserFile.h"
#include "UserLog.h"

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

// The value of one field; false for anything that is not a finite number.
bool field_value(const char* begin, const char* end, double& value)
{
    while (begin != end && is_blank(*begin))
        ++begin;
    while (end != begin && is_blank(end[-1]))
        --end;
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-'))
            return false;
    }
    const std::from_chars_result r = std::from_chars(begin, end, value);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

bool refuse_long_line(const QFile& file, qsizetype number, QString& failure)
{
    failure = QStringLiteral("Line %1 of %2 is longer than %3 MiB: the file is not loaded.")
                  .arg(number)
                  .arg(file.fileName())
                  .arg(max_line_bytes >> 20);
    qCWarning(UserLog::category, "%s", qPrintable(failure));
    return false;
}

// The path as a message shows it: a path near the system's limit of thousands of characters
// is cut in the middle, so the message stays readable.
QString shown_path(const QString& path)
{
    constexpr qsizetype longest = 200, kept = 80;
    if (path.size() <= longest)
        return path;
    return path.left(kept) + QStringLiteral("...") + path.right(kept);
}

// Why `file` did not open: a name the system cannot take says so, since its "no such file"
// alone would mislead; otherwise the system's reason.
QString open_failure(const QFile& file)
{
    const QString path = file.fileName();
    const QString fault = UserFile::name_fault(path);
    return QStringLiteral("Cannot open %1: %2.").arg(shown_path(path), fault.isEmpty() ? file.errorString() : fault);
}

// Hands every line of `file` (without its line feed) to line(begin, end), which returns false
// to stop early. False when the owner was asked to stop, the file failed to read or a line is
// longer than max_line_bytes; `failure` then says why (left alone on a stop).
template <typename Line>
bool for_each_line(QFile& file, const QThread& owner, QString& failure, Line&& line)
{
    QByteArray buffer(chunk_bytes, Qt::Uninitialized);
    qsizetype kept = 0;
    qsizetype number = 0;
    for (;;) {
        if (owner.isInterruptionRequested())
            return false;
        const qint64 got = file.read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            failure = QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString());
            qCWarning(UserLog::category, "%s", qPrintable(failure));
            return false;
        }
        const char* start = buffer.constData();
        const char* end = start + kept + got;
        while (const void* found = std::memchr(start, '\n', size_t(end - start))) {
            const char* feed = static_cast<const char*>(found);
            if (feed - start > max_line_bytes)
                return refuse_long_line(file, number + 1, failure);
            ++number;
            if (!line(start, feed))
                return true;
            start = feed + 1;
        }
        kept = end - start;
        if (kept > max_line_bytes)
            return refuse_long_line(file, number + 1, failure);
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

// Calls field(index, begin, end) for the fields of [begin, end) split at ',', in order, up to
// index `last`; stops early when it returns false. False when it was stopped.
template <typename Field>
bool for_each_field(const char* begin, const char* end, qsizetype last, Field&& field)
{
    const char* at = begin;
    for (qsizetype i = 0; i <= last; ++i) {
        const char* comma = static_cast<const char*>(std::memchr(at, ',', size_t(end - at)));
        const char* field_end = comma ? comma : end;
        if (!field(i, at, field_end))
            return false;
        if (!comma)
            break;
        at = comma + 1;
    }
    return true;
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
        error = QStringLiteral("Cannot load %1: %2").arg(file_name, QString::fromLocal8Bit(e.what()));
        qCWarning(UserLog::category, "%s", qPrintable(error));
    }
    emit DataLoaded();
}

void QCsvReader::load_file(const QString& path)
{
    error.clear();
    // First pass: count the rows, so that every column is allocated once at its final size.
    qsizetype rows = -1;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            qsizetype lines = 0;
            const bool complete = for_each_line(file, *this, error, [&lines](const char* b, const char* e) {
                if (!blank_line(b, e))
                    ++lines;
                return true;
            });
            rows = complete ? lines - 1 : -1;
        } else {
            error = open_failure(file);
        }
    }
    columns.clear();
    if (rows <= 0)
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open file for reading");
        qCWarning(UserLog::category, "Cannot open file for reading");
        return;
    }

    std::vector<QByteArray> wanted;
    for (const QString& name : std::as_const(wanted_columns))
        wanted.push_back(name.toUtf8());
    // Per field of the header up to the last wanted one, the list it fills (-1: skipped).
    std::vector<int> list_of_field;
    std::vector<QString> names;
    std::vector<QList<double>> lists;
    std::vector<double*> values;
    bool have_header = false;
    qsizetype line = 0;
    qsizetype row = 0;
    const auto refuse = [&](const QString& reason) {
        error = reason;
        return false;
    };
    const auto read_header = [&](const char* b, const char* e) {
        if (e - b >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0)
            b += 3;
        if (e != b && e[-1] == '\r')
            --e;
        // A repeated header text keeps its later column: the earlier field is skipped.
        std::vector<qsizetype> field_of_wanted(wanted.size(), -1);
        const qsizetype every = std::numeric_limits<qsizetype>::max();
        for_each_field(b, e, every, [&](qsizetype i, const char* f, const char* f_end) {
            for (std::size_t w = 0; w < wanted.size(); ++w) {
                if (wanted[w].size() == f_end - f && std::memcmp(wanted[w].constData(), f, size_t(f_end - f)) == 0)
                    field_of_wanted[w] = i;
            }
            return true;
        });
        for (std::size_t w = 0; w < wanted.size(); ++w) {
            const qsizetype field = field_of_wanted[w];
            if (field < 0)
                continue;
            // Two wanted texts alike name one column.
            if (qsizetype(list_of_field.size()) > field && list_of_field[size_t(field)] >= 0)
                continue;
            if (qsizetype(list_of_field.size()) <= field)
                list_of_field.resize(size_t(field) + 1, -1);
            list_of_field[size_t(field)] = int(names.size());
            names.push_back(wanted_columns[qsizetype(w)]);
        }
        if (names.empty())
            return refuse(QStringLiteral("The file has none of the columns %1.")
                              .arg(wanted_columns.join(QLatin1String(", "))));
        lists.resize(names.size());
        for (QList<double>& list : lists) {
            // A failed allocation leaves the list without room instead of throwing.
            list.reserve(rows);
            if (list.capacity() < rows)
                return refuse(QStringLiteral("%1 rows of %2 columns do not fit in memory: the file is not loaded.")
                                  .arg(rows)
                                  .arg(names.size()));
            list.resize(rows);
            values.push_back(list.data());
        }
        return true;
    };
    const bool complete = for_each_line(file, *this, error, [&](const char* b, const char* e) {
        ++line;
        if (blank_line(b, e))
            return true;
        if (!have_header) {
            have_header = true;
            return read_header(b, e);
        }
        if (row >= rows)  // the file grew since it was counted
            return false;
        if (e != b && e[-1] == '\r')
            --e;
        const qsizetype last = qsizetype(list_of_field.size()) - 1;
        qsizetype fields = 0;
        const bool read = for_each_field(b, e, last, [&](qsizetype i, const char* f, const char* f_end) {
            fields = i + 1;
            const int list = list_of_field[size_t(i)];
            if (list < 0)
                return true;
            if (field_value(f, f_end, values[size_t(list)][row]))
                return true;
            return refuse(QStringLiteral("Line %1 holds no number in the column \"%2\": the file is not loaded.")
                              .arg(line)
                              .arg(names[size_t(list)]));
        });
        if (!read)
            return false;
        // A row that ends early would read its missing cells as 0, numbers the file never held.
        if (fields <= last) {
            qsizetype missing = fields;
            while (list_of_field[size_t(missing)] < 0)
                ++missing;
            return refuse(QStringLiteral("Line %1 has no cell in the column \"%2\": the file is not loaded.")
                              .arg(line)
                              .arg(names[size_t(list_of_field[size_t(missing)])]));
        }
        ++row;
        return true;
    });
    if (!complete || !error.isEmpty())
        return;
    values.clear();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (row < rows)  // the file shrank since it was counted: no rows of zeros
            lists[i].resize(row);
        columns.insert(names[i], lists[i]);
    }
}
