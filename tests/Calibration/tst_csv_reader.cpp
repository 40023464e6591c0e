#include <QtTest>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CalibrationRecordingGenerator.h"
#include "ScratchDirectory.h"
#include "csv/AsynchronousReader.h"
#include "csv/BufferedLineReader.h"
#include "csv/ColumnReader.h"
#include "csv/error/can_not_read_file.h"
#include "csv/parse_double.h"

namespace {

constexpr int block_len = io::BufferedLineReader::block_len;
constexpr double inf = std::numeric_limits<double>::infinity();

// what() of the reader error the call throws; empty when it throws none.
std::string error_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const io::error::base& e) {
        return e.what();
    }
    return std::string();
}

// All rows of the wanted columns a and b (extra columns allowed); NaN for a column the
// reader leaves untouched.
std::vector<std::pair<double, double>> rows_of(const std::string& path, unsigned policy = io::ExtraColumnsAllowed)
{
    io::ColumnReader<2> reader(path.c_str());
    reader.bind_columns(policy, "a", "b");
    std::vector<std::pair<double, double>> rows;
    double a = NAN, b = NAN;
    while (reader.next_row(a, b)) {
        rows.emplace_back(a, b);
        a = b = NAN;
    }
    return rows;
}

// A file of exactly `size` bytes: lines of 99 characters, then a last line of what is left,
// with or without a line end. Gives the number of lines and of their characters.
std::string sized_file(std::size_t size, bool final_line_end, std::size_t& lines, std::size_t& characters)
{
    const std::string line = std::string(99, 'x') + '\n';
    const std::size_t whole = (size - 1) / line.size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < whole; ++i)
        text += line;
    const std::size_t rest = size - text.size() - (final_line_end ? 1 : 0);
    text += std::string(rest, 'y');
    if (final_line_end)
        text += '\n';
    lines = whole + 1;
    characters = whole * 99 + rest;
    return text;
}

// A file of the given size (at least) of one header and rows of two columns, in 1 MB pieces.
std::string two_column_file(const std::string& start, std::size_t size)
{
    std::string piece;
    while (piece.size() < (1u << 20))
        piece += "1.25,2.5\n";
    std::string text = start;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

// A calibration recording of rests and turns, with noise, of about 34 kB per second.
CalibrationRecordingGenerator recording_of(double seconds)
{
    RecordingTruth truth;
    truth.rate = 200;
    truth.accelerometer.noise = 0.01;
    truth.gyroscope.noise = 0.001;
    truth.accelerometer.bias = {0.05, -0.02, 0.1};
    for (double t = 0; t < seconds; t += 24) {
        truth.schedule.push_back(MotionSegment::rest(20));
        truth.schedule.push_back(MotionSegment::turn({1, 0.5, -0.2}, 1.5, 4));
    }
    return CalibrationRecordingGenerator(truth);
}

}  // namespace

class tst_csv_reader : public QObject
{
    Q_OBJECT

private slots:
    void field_values();
    void field_errors();
    void error_messages();
    void reading_rules();
    void one_column_and_missing_columns();
    void line_length_limit();
    void sizes_around_the_read_ahead();
    void large_recording_read_completely();
    void long_line_across_the_read_ahead();
    void early_destruction_joins_the_read_ahead();
    void read_ahead_error_reaches_the_reader();
};

void tst_csv_reader::field_values()
{
    struct Case
    {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"", 0},
        {"-", -0.0},
        {".5", 0.5},
        {"5.", 5},
        {"+7", 7},
        {"-12.25", -12.25},
        {"1e", 1},
        {"1e+", 1},
        {"2.5E-3", 0.0025},
        {"-9.8012345678", -9.8012345678},
        {"0.0000000001", 1e-10},
        {"123456789.0123456789", 123456789.0123456789},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        // Exponents past the integer range saturate and finish at once, as a float parse would.
        {"1e-99999999999", 0},
        {"-1e-99999999999", -0.0},
        {"1e-2147483648", 0},
        {"1e99999999999", inf},
        {"1e2147483647", inf},
        {"0e99999999999", 0},
        {"-0e99999999999", -0.0},
        {"1e99999999999x", inf},
    };
    for (const Case& c : cases) {
        const double got = io::parse_double(c.text);
        const QByteArray label = QByteArray("field \"") + c.text + "\" gave " + QByteArray::number(got, 'g', 17);
        if (std::isinf(c.value) || c.value == 0) {
            QVERIFY2(got == c.value && std::signbit(got) == std::signbit(c.value), label.constData());
        } else {
            // Built digit by digit: the last bit may differ from a correctly rounded value.
            QVERIFY2(std::fabs(got - c.value) <= 4e-16 * std::fabs(c.value), label.constData());
        }
    }
}

void tst_csv_reader::field_errors()
{
    for (const char* text : {"nan", "inf", "1.0x", "1e5x", "1-2", "--1", "1 2", "0x10", "1e-5.5"}) {
        bool thrown = false;
        try {
            io::parse_double(text);
        } catch (const io::error::no_digit&) {
            thrown = true;
        }
        QVERIFY2(thrown, text);
    }
}

void tst_csv_reader::error_messages()
{
    ScratchDirectory dir;
    struct Case
    {
        const char* content;  // null: the path is not created
        unsigned policy;
        const char* message;  // %1 stands for the path
    };
    const Case cases[] = {
        {nullptr, io::ExtraColumnsAllowed, "Can not open file \"%1\" because \"No such file or directory\"."},
        {"", io::ExtraColumnsAllowed, "Header missing in file \"%1\"."},
        {"\xEF\xBB\xBF", io::ExtraColumnsAllowed, "Header missing in file \"%1\"."},
        {"a,b,c\n", 0, "Extra column \"c\" in header of file \"%1\"."},
        {"a\n1\n", io::ExtraColumnsAllowed, "Missing column \"b\" in header of file \"%1\"."},
        {"a\t,b\n", io::ExtraColumnsAllowed, "Missing column \"a\" in header of file \"%1\"."},
        {"\"a\",b\n", io::ExtraColumnsAllowed, "Missing column \"a\" in header of file \"%1\"."},
        {"a, b, a\n", io::ExtraColumnsAllowed, "Duplicated column \"a\" in header of file \"%1\"."},
        {"a,b\n1,2\n3\n", io::ExtraColumnsAllowed, "Too few columns in line 3 in file \"%1\"."},
        {"a,b\n\n", io::ExtraColumnsAllowed, "Too few columns in line 2 in file \"%1\"."},
        {"a,b\n1,2,3\n", io::ExtraColumnsAllowed, "Too many columns in line 2 in file \"%1\"."},
        {"a,b\n1,2\n 1.0x ,2\n", io::ExtraColumnsAllowed,
         "The field \"1.0x\" is not a real number in column \"a\" in file \"%1\" in line 3."},
        {"a,b\n\xEF\xBB\xBF" "1,2\n", io::ExtraColumnsAllowed,
         "The field \"\xEF\xBB\xBF" "1\" is not a real number in column \"a\" in file \"%1\" in line 2."},
        // Only spaces are trimmed.
        {"a,b\n1,\t\n", io::ExtraColumnsAllowed,
         "The field \"\t\" is not a real number in column \"b\" in file \"%1\" in line 2."},
        {"x,b,a\n1,2,nan\n", io::ExtraColumnsAllowed,
         "The field \"nan\" is not a real number in column \"a\" in file \"%1\" in line 2."},
        // The exponent is parsed apart from the rest; its fault is the field's all the same.
        {"a,b\n1,2.5e-3x\n", io::ExtraColumnsAllowed,
         "The field \"2.5e-3x\" is not a real number in column \"b\" in file \"%1\" in line 2."},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "case" + std::to_string(n++) + ".csv";
        const std::string path = c.content ? dir.write(name, c.content) : dir.path(name);
        const std::string got = error_of([&] { rows_of(path, c.policy); });
        const QString want = QString::fromUtf8(c.message).arg(QString::fromStdString(path));
        QCOMPARE(QString::fromStdString(got), want);
    }

    // A directory opens as a stream but cannot be read: that is an error, not an empty file.
    const std::string directory = dir.path("");
    QCOMPARE(QString::fromStdString(error_of([&] { rows_of(directory); })),
             QString("Can not read file \"%1\" because \"Is a directory\".").arg(QString::fromStdString(directory)));

    // Names are cut to 255 characters in the error, and so is the message.
    const std::string long_path = dir.path(std::string(300, 'n'));
    const std::string cut = error_of([&] { io::ColumnReader<1> reader(long_path.c_str()); });
    QCOMPARE(cut.size(), std::size_t(255));
    QVERIFY(cut.rfind("Can not open file \"" + long_path.substr(0, 100), 0) == 0);
}

void tst_csv_reader::reading_rules()
{
    ScratchDirectory dir;
    using Rows = std::vector<std::pair<double, double>>;
    struct Case
    {
        const char* content;
        Rows rows;
    };
    const Case cases[] = {
        {"a,b\n", {}},
        {"a,b\n1,2\n", {{1, 2}}},
        {"\xEF\xBB\xBF" "a,b\n1,2\n", {{1, 2}}},
        {"a,b\r\n1,2\r\n3,4\n5,6", {{1, 2}, {3, 4}, {5, 6}}},
        {"b,a\n1,2\n", {{2, 1}}},
        // As the recorder writes its header: names after ", ".
        {"time, a, x, b\n0.01, 2, 3, 4\n0.02,5,6,7\n", {{2, 4}, {5, 7}}},
        {"a,b\n  -1.5  ,   \n", {{-1.5, 0}}},
        {"a,b\n,\n", {{0, 0}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.write("rules" + std::to_string(n++) + ".csv", c.content);
        const Rows got = rows_of(path);
        QVERIFY2(got.size() == c.rows.size(), c.content);
        for (std::size_t i = 0; i < got.size(); ++i) {
            QVERIFY2(got[i].first == c.rows[i].first, c.content);
            QVERIFY2(got[i].second == c.rows[i].second, c.content);
        }
    }
}

void tst_csv_reader::one_column_and_missing_columns()
{
    ScratchDirectory dir;
    // A blank line is one empty field: with one column, the value 0.
    {
        io::ColumnReader<1> reader(dir.write("one.csv", "a\n\n5\n").c_str());
        reader.bind_columns(io::ExtraColumnsAllowed, "a");
        std::vector<double> values;
        double v = NAN;
        while (reader.next_row(v))
            values.push_back(v);
        QCOMPARE(values, (std::vector<double>{0, 5}));
        QCOMPARE(reader.get_file_line(), 3);
    }
    // With missing columns allowed, the variable of an absent column is left as it was.
    {
        const std::vector<std::pair<double, double>> rows =
            rows_of(dir.write("missing.csv", "a\n7\n"), io::MissingColumnsAllowed);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].first, 7.0);
        QVERIFY(std::isnan(rows[0].second));
    }
}

void tst_csv_reader::line_length_limit()
{
    ScratchDirectory dir;
    {
        const std::string longest(block_len - 1, 'x');
        io::BufferedLineReader reader(dir.write("longest.csv", "h\n" + longest + "\nz").c_str());
        QCOMPARE(std::string(reader.read_line()), std::string("h"));
        QCOMPARE(std::strlen(reader.read_line()), longest.size());
        QCOMPARE(std::string(reader.read_line()), std::string("z"));
        QVERIFY(reader.read_line() == nullptr);
        QVERIFY(reader.read_line() == nullptr);
    }
    const std::string path = dir.write("too_long.csv", "h\n" + std::string(block_len, 'x') + "\nz\n");
    io::BufferedLineReader reader(path.c_str());
    QVERIFY(reader.read_line() != nullptr);
    QCOMPARE(QString::fromStdString(error_of([&] { reader.read_line(); })),
             QString("Line number 2 in file \"%1\" exceeds the maximum length of 2^24-1.")
                 .arg(QString::fromStdString(path)));
}

void tst_csv_reader::sizes_around_the_read_ahead()
{
    // Two blocks are read at opening; from exactly two blocks on, a read-ahead brings the rest
    // (possibly nothing, a single byte, or a part block after whole ones).
    ScratchDirectory dir;
    struct Case
    {
        std::size_t size;
        bool final_line_end;
    };
    const Case cases[] = {
        {std::size_t(2) * block_len - 1, true},
        {std::size_t(2) * block_len, true},
        {std::size_t(2) * block_len + 1, false},
        {std::size_t(4) * block_len + 17, false},
    };
    for (const Case& c : cases) {
        std::size_t lines = 0, characters = 0;
        const std::string path = dir.write("sized.csv", sized_file(c.size, c.final_line_end, lines, characters));
        io::BufferedLineReader reader(path.c_str());
        std::size_t got_lines = 0, got_characters = 0;
        while (const char* line = reader.read_line()) {
            ++got_lines;
            got_characters += std::strlen(line);
        }
        const QByteArray label = "size " + QByteArray::number(qulonglong(c.size));
        QVERIFY2(got_lines == lines, label.constData());
        QVERIFY2(got_characters == characters, label.constData());
        QVERIFY2(reader.get_file_line() == int(lines), label.constData());
    }
}

void tst_csv_reader::large_recording_read_completely()
{
    ScratchDirectory dir;
    const CalibrationRecordingGenerator generator = recording_of(1500);
    const std::string path = dir.path("recording.csv");
    generator.write(path);
    QVERIFY(std::filesystem::file_size(path) > std::size_t(2) * block_len + block_len / 2);

    // Once per triad, as the loader reads it.
    for (const char* triad : {"a1", "g1"}) {
        const std::string p(triad);
        io::ColumnReader<7> reader(path.c_str());
        reader.bind_columns(io::ExtraColumnsAllowed, "time", p + "x", p + "y", p + "z", "t" + p + "x",
                            "t" + p + "y", "t" + p + "z");
        const std::size_t offset = p == "a1" ? 1 : 7;
        std::size_t i = 0;
        double f[7];
        // Written with 10 decimals, parsed back to within a few bits.
        double worst = 0;
        while (reader.next_row(f[0], f[1], f[2], f[3], f[4], f[5], f[6])) {
            QVERIFY(i < generator.sample_count());
            const std::vector<double> want = generator.row_values(i);
            for (int k = 0; k < 7; ++k) {
                const double w = want[k == 0 ? 0 : offset + k - 1];
                worst = std::max(worst, std::fabs(f[k] - w) - 1e-15 * std::fabs(w));
            }
            ++i;
        }
        QCOMPARE(i, generator.sample_count());
        QVERIFY2(worst <= 5e-11, QByteArray::number(worst, 'g', 6).constData());
    }
}

void tst_csv_reader::long_line_across_the_read_ahead()
{
    // A line of the greatest length that starts after the first block has been passed: it is
    // read from the block the read-ahead brought in.
    ScratchDirectory dir;
    const std::string short_line = std::string(999, 's') + '\n';
    std::string text = "h\n";
    std::size_t short_lines = 0;
    for (; text.size() < std::size_t(block_len) + 5000; ++short_lines)
        text += short_line;
    text += std::string(block_len - 1, 'y') + "\nend\n";
    const std::string path = dir.write("long.csv", text);
    io::BufferedLineReader reader(path.c_str());
    QCOMPARE(std::string(reader.read_line()), std::string("h"));
    for (std::size_t i = 0; i < short_lines; ++i)
        QCOMPARE(std::strlen(reader.read_line()), std::size_t(999));
    const char* line = reader.read_line();
    QCOMPARE(std::strlen(line), std::size_t(block_len - 1));
    QCOMPARE(line[block_len - 2], 'y');
    QCOMPARE(std::string(reader.read_line()), std::string("end"));
    QVERIFY(reader.read_line() == nullptr);
}

void tst_csv_reader::early_destruction_joins_the_read_ahead()
{
    // A reader given up early (here after an error in the third row) while its read-ahead is
    // still filling the buffer: the read-ahead must be stopped and joined before the buffer
    // goes. The file is a pipe: once the writer's first part (more than the two blocks read at
    // opening and a pipe's buffer) is taken, the read-ahead is inside its read, waiting for
    // more, and the writer holds the rest back until the reader is being destroyed.
    ScratchDirectory dir;
    const std::string path = dir.path("pipe.csv");
    QCOMPARE(mkfifo(path.c_str(), 0600), 0);
    const std::string first = two_column_file("a,b\n1,2\n3,bad\n", std::size_t(2) * block_len + (1u << 20));

    // The writer's bytes must all be taken: a read-ahead whose buffer went away under it fails
    // its read and closes the pipe early (the write then fails instead of raising SIGPIPE).
    std::signal(SIGPIPE, SIG_IGN);
    std::mutex lock;
    std::condition_variable changed;
    bool first_written = false;
    bool destroying = false;
    bool all_written = false;
    std::thread writer([&] {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return;
        bool ok = std::fwrite(first.data(), 1, first.size(), out) == first.size() && std::fflush(out) == 0;
        {
            std::unique_lock<std::mutex> guard(lock);
            first_written = true;
            changed.notify_all();
            changed.wait(guard, [&] { return destroying; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string rest = two_column_file("", 1u << 20);
        ok = std::fwrite(rest.data(), 1, rest.size(), out) == rest.size() && ok;
        all_written = std::fclose(out) == 0 && ok;
    });

    std::optional<io::ColumnReader<2>> reader;
    reader.emplace(path.c_str());
    reader->bind_columns(io::ExtraColumnsAllowed, "a", "b");
    double a = 0, b = 0;
    QVERIFY(reader->next_row(a, b));
    const std::string error = error_of([&] { reader->next_row(a, b); });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return first_written; });
        destroying = true;
    }
    changed.notify_all();
    reader.reset();
    writer.join();
    QVERIFY(all_written);
    QCOMPARE(QString::fromStdString(error),
             QString("The field \"bad\" is not a real number in column \"b\" in file \"%1\" in line 3.")
                 .arg(QString::fromStdString(path)));

    // And a reader destroyed right after opening, its first read-ahead just requested.
    const std::string file = dir.write("early.csv", first);
    io::ColumnReader<2> unread(file.c_str());
}

void tst_csv_reader::read_ahead_error_reaches_the_reader()
{
    // A source that fails on its second read: the failure is kept and given to every later
    // collect, not taken for the end of the data.
    class FailingSource : public io::ByteSourceBase
    {
    public:
        int fill(char* target, int desired) override
        {
            if (calls++ == 0) {
                std::memset(target, 'x', std::size_t(desired));
                return desired;
            }
            io::error::can_not_read_file e;
            e.set_errno(EIO);
            throw e;
        }
        int calls = 0;
    };
    char buffer[64];
    {
        io::detail::AsynchronousReader reader;
        reader.init(std::make_unique<FailingSource>());
        reader.request(buffer, 64);
        QCOMPARE(reader.collect(), 64);
        reader.request(buffer, 64);
        for (int k = 0; k < 2; ++k)
            QCOMPARE(QString::fromStdString(error_of([&] { reader.collect(); })),
                     QString("Can not read file \"\" because \"Input/output error\"."));
    }

    // A source at its end: the worker ends, and a further request is answered with 0.
    class ShortSource : public io::ByteSourceBase
    {
    public:
        int fill(char*, int desired) override { return calls++ == 0 ? desired / 2 : 0; }
        int calls = 0;
    };
    io::detail::AsynchronousReader reader;
    reader.init(std::make_unique<ShortSource>());
    for (int expected : {32, 0, 0}) {
        reader.request(buffer, 64);
        QCOMPARE(reader.collect(), expected);
    }
}

QTEST_APPLESS_MAIN(tst_csv_reader)
#include "tst_csv_reader.moc"
