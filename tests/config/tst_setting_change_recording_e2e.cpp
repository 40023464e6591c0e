// A PC recording runs while the user changes the accelerometer's range or the sample rate in the
// configuration tree, the emulated sensor resting on its bench: every row of the data file is a
// sample the board sent, in the board's order, its values the board's codes at the scale of the
// range the board took the sample at and its time the block's stamp stepped at the rate the
// board took it at. So no row reads four times (or a quarter of) the earth's pull, the time
// column never runs backwards, and each step is that of its sample's rate, whatever was still on
// its way when the user chose, whether or not the board answers the write, over a link with no
// delay of its own or one of 20 ms each way, the window busy just before and just after the
// choice.
//
// A board that does not answer a register write takes it when it gets it: the only samples the
// stream cannot place are those the board sent between taking the write and answering the
// request the window sent right behind it. They may be at either setting, and only they; the
// log says once where the setting was taken and how many samples before that lie within the
// doubt. The status bar names the rate the rows are taken at.
#include <QtTest>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "EmulatedSensorWindow.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "SensorWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int timeout_ms = config_test::EmulatedSensorWindow::timeout_ms;
// The bench's 1 g as the emulated sensor reads it (46.5 degrees north), and how far a row may
// stray from it: vibration, noise and half a code at the coarsest range, well below the 4 g (or
// the quarter g) a sample decoded at another of these ranges' scales would read.
constexpr double gravity = 9.806;
constexpr double gravity_tolerance = 0.05 * gravity;

// A sample as the board sent it, and what the sensor was at when the board sent it.
struct Sent
{
    int block = 0;     // the block's number among those the board sent
    double stamp = 0;  // s: the stamp of the sample's block
    double time = 0;   // s: the block's stamp stepped at `rate`
    double rate = 0;   // Hz the board took it at
    double scale = 0;  // m/s2 per code of the range the board took it at
    int16_t codes[3] = {};
};

// A frame of the window as the board took it, and how many blocks the board had sent by then.
struct Taken
{
    EmuFrame frame;
    int blocks_before = 0;
};

// A change picked in the tree: the combo and the text of its option.
struct Pick
{
    QString combo;
    QString option;
};

struct Bench : config_test::EmulatedSensorWindow
{
    Bench(const QString& family, const QString& model)
        : EmulatedSensorWindow(family, model)
        , type(SensorCatalogue::find(family) ? SensorCatalogue::find(family)->type : 0)
    {
        // What the sensor runs at as each block goes out, as the block goes out, and where in
        // its stream the board takes each frame of the window: both in the board's thread.
        board.stream().set_block_observer([this](const QByteArray& payload) { observe(payload); });
        board.set_host_frame_observer([this](const EmuFrame& frame) {
            std::lock_guard lock(sent_mutex);
            taken.push_back({frame, blocks});
        });
    }
    ~Bench()
    {
        board.stream().set_block_observer({});
        board.set_host_frame_observer({});
    }

    void observe(const QByteArray& payload)
    {
        const auto word = [&payload](qsizetype at) {
            return int16_t(uint8_t(payload[at]) | uint8_t(payload[at + 1]) << 8);
        };
        uint64_t ticks = 0;
        for (int i = 0; i < 8; ++i)
            ticks |= uint64_t(uint8_t(payload[2 + i])) << (8 * i);
        // One sample of three words, or samples of three words and a temperature word.
        const qsizetype size = type == 16 ? 8 : 6;
        std::lock_guard lock(sent_mutex);
        for (qsizetype at = 11, i = 0; at + size <= payload.size(); at += size, ++i) {
            Sent sample;
            sample.block = blocks;
            sample.rate = live.sample_rate();
            sample.scale = live.accel_scale();
            sample.stamp = double(ticks) * 1e-5;
            sample.time = sample.stamp + double(i) / sample.rate;
            for (int k = 0; k < 3; ++k)
                sample.codes[k] = word(at + 2 * k);
            sent.push_back(sample);
        }
        ++blocks;
    }

    std::vector<Sent> sent_so_far()
    {
        std::lock_guard lock(sent_mutex);
        return sent;
    }
    std::vector<Taken> taken_so_far()
    {
        std::lock_guard lock(sent_mutex);
        return taken;
    }
    std::size_t sent_count()
    {
        std::lock_guard lock(sent_mutex);
        return sent.size();
    }

    bool choose(const Pick& pick)
    {
        QComboBox* combo = window->config_combo(pick.combo);
        return combo_usable(pick.combo) && config_test::SensorWindow::pick(combo, combo ? combo->findText(pick.option) : -1);
    }

    // Keeps the window's thread from taking anything until the board has sent `count` samples
    // more, as on a busy machine.
    bool hold_window_until_sent(std::size_t count)
    {
        const std::size_t until = sent_count() + count;
        const QDeadlineTimer deadline(timeout_ms);
        while (sent_count() < until) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Waits until the board has sent, after its first `from` samples, `count` samples that
    // `changed` tells from those before, and the window has taken them in.
    bool wait_for_changed(std::size_t from, const std::function<bool(const Sent&)>& changed, int count)
    {
        double newest = 0;
        const bool sent_enough = QTest::qWaitFor(
            [&] {
                std::lock_guard lock(sent_mutex);
                int seen = 0;
                for (std::size_t i = from; i < sent.size() && seen < count; ++i) {
                    if (changed(sent[i]) && ++seen == count)
                        newest = sent[i].time;
                }
                return seen >= count;
            },
            timeout_ms);
        return sent_enough && QTest::qWaitFor([&] { return txb().last_time >= newest; }, timeout_ms);
    }

    const int type;  // the family's block layout
    std::mutex sent_mutex;
    std::vector<Sent> sent;
    std::vector<Taken> taken;
    int blocks = 0;
};

// The data file's rows after the header, split into their fields.
QList<QList<double>> rows_of(const QString& path)
{
    QFile file(path);
    QList<QList<double>> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    file.readLine();
    while (!file.atEnd()) {
        QList<double> fields;
        for (const QByteArray& field : file.readLine().trimmed().split(','))
            fields << field.toDouble();
        rows << fields;
    }
    return rows;
}

QByteArray row_text(const QList<double>& row)
{
    QByteArrayList fields;
    for (const double value : row)
        fields << QByteArray::number(value, 'f', 7);
    return fields.join(',');
}

// What one change wrote, and the round trip of the request sent behind it as the window saw
// it: from the write to the moment the parser cut the board's answer.
struct Change
{
    QStringList written;  // "0x31 = 0x02"
    Clock::time_point written_at{};
    double newest_at_write = -1;  // the stamp of the newest block the window had then
    std::optional<double> round_trip_s;
};

}  // namespace

Q_DECLARE_METATYPE(Pick)

class TestSettingChangeRecordingE2e : public QObject
{
    Q_OBJECT

private slots:
    void recording_across_a_change_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("mode");          // the operating mode picked first
        QTest::addColumn<QList<Pick>>("setup");     // picked before the recording starts
        QTest::addColumn<double>("hz");             // the rate the recording starts at
        QTest::addColumn<QList<Pick>>("changes");   // picked one after the other while it runs
        QTest::addColumn<int>("samples");           // at least so many at each setting
        QTest::addColumn<bool>("answers");          // the board answers register writes
        QTest::addColumn<int>("delay_ms");          // the link's delay each way
        QTest::addColumn<QString>("status");        // the status bar once the last change is taken
        const QString tva6xx = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        const QString tva80x = QStringLiteral("TVA80x");
        const QString tva806 = QStringLiteral("TVA806");
        const QString measurement = QStringLiteral("Measurement");
        // The TVA806's I2S clock starts at 8000 Hz, which High Performance samples at.
        const QString high_performance = QStringLiteral("High Performance");
        const QString range = QStringLiteral("Accel_Range");
        const QList<Pick> at_400{{QStringLiteral("Sample_Rate"), QStringLiteral("400")}};
        const QList<Pick> to_8g_and_back{{range, QStringLiteral("±8g")}, {range, QStringLiteral("±2g")}};
        const QList<Pick> to_60g{{range, QStringLiteral("±60g")}};
        const QList<Pick> to_800{{QStringLiteral("Sample_Rate"), QStringLiteral("800")}};
        const QList<Pick> to_16k{{QStringLiteral("Data_Rate"), QStringLiteral("16000")}};
        const QString at_400_text = QStringLiteral("Recording with 400 Hz sample rate...");
        const QString at_8k_text = QStringLiteral("Recording with 8000 Hz data rate...");
        for (const auto& [answers, delay] : {std::pair{true, 0}, std::pair{false, 0}, std::pair{false, 20}}) {
            const QByteArray link = QByteArray(answers ? "answered" : "unanswered") +
                                    (delay ? ", " + QByteArray::number(delay) + " ms each way" : QByteArray());
            QTest::newRow(link + ", TVA685 400 Hz, range +-2 g to +-8 g and back")
                << tva6xx << tva685 << measurement << at_400 << 400.0 << to_8g_and_back << 200 << answers << delay
                << at_400_text;
            QTest::newRow(link + ", TVA806 8 kHz, range +-15 g to +-60 g")
                << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0 << to_60g << 4000 << answers
                << delay << at_8k_text;
        }
        QTest::newRow("answered, TVA685 400 Hz to 800 Hz")
            << tva6xx << tva685 << measurement << at_400 << 400.0 << to_800 << 200 << true << 0
            << QStringLiteral("Recording with 800 Hz sample rate...");
        QTest::newRow("unanswered, 20 ms each way, TVA685 400 Hz to 800 Hz")
            << tva6xx << tva685 << measurement << at_400 << 400.0 << to_800 << 200 << false << 20
            << QStringLiteral("Recording with 800 Hz sample rate...");
        QTest::newRow("answered, TVA806 8 kHz to 16 kHz")
            << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0 << to_16k << 4000 << true << 0
            << QStringLiteral("Recording with 16000 Hz data rate...");
        QTest::newRow("unanswered, 20 ms each way, TVA806 8 kHz to 16 kHz")
            << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0 << to_16k << 4000 << false << 20
            << QStringLiteral("Recording with 16000 Hz data rate...");
    }

    void recording_across_a_change()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(QString, mode);
        QFETCH(QList<Pick>, setup);
        QFETCH(double, hz);
        QFETCH(QList<Pick>, changes);
        QFETCH(int, samples);
        QFETCH(bool, answers);
        QFETCH(int, delay_ms);
        QFETCH(QString, status);
        Bench bench(family, model);
        bench.board.register_file().set_answers_writes(answers);
        bench.board.set_link_delay(delay_ms);
        QVERIFY(bench.connect(-1, QString()));
        const QStringList modes = bench.txb().sensor->settings[QSensors::slot_operating_mode].options;
        QVERIFY(bench.choose_mode(int(modes.indexOf(mode))));
        for (const Pick& pick : setup)
            QVERIFY2(bench.choose(pick), qPrintable(pick.combo + QLatin1Char(' ') + pick.option));
        QVERIFY(bench.streaming_at(hz));

        const QString path = bench.folder.filePath(QStringLiteral("data.csv"));
        bench.child<QLineEdit>("lineEdit_address_data")->setText(path);
        bench.click("pushButton_start");
        QVERIFY(bench.txb().recording);
        QVERIFY(QTest::qWaitFor([&] { return bench.txb().data_lines >= uint64_t(samples); }, timeout_ms));
        const std::size_t taken_before = bench.taken_so_far().size();
        const qsizetype logged_before = bench.window->messages.size();

        // What each change writes, when, and when the window cut the board's answer to the
        // request behind it.
        QList<Change> made;
        QTXB& txb = bench.txb();
        const QMetaObject::Connection on_write =
            QObject::connect(&txb, &QTXB::register_written, [&](uint16_t address) {
                Change& change = made.last();
                if (change.written.isEmpty())
                    change.newest_at_write = txb.newest_block_stamp().value_or(-1);
                change.written << QString::asprintf("0x%02X = 0x%02X", address, txb.registry.find_register(address)->value);
                change.written_at = Clock::now();
            });
        const QMetaObject::Connection on_cut = QObject::connect(
            &txb.parser, &QParser::PayloadReceived, &txb,
            [&](QParser::Message_t& message) {
                if (message.cmd != 'M' || message.sub != 'b')
                    return;
                for (Change& change : made)
                    if (!change.written.isEmpty() && !change.round_trip_s)
                        change.round_trip_s = std::chrono::duration<double>(Clock::now() - change.written_at).count();
            },
            Qt::DirectConnection);
        for (const Pick& change : changes) {
            const std::vector<Sent> so_far = bench.sent_so_far();
            const double scale_before = so_far.back().scale;
            const double rate_before = so_far.back().rate;
            made.append(Change{});
            // A twentieth of a second of samples the board took before the change is still to
            // be taken by the window when the user picks it, and as much again after it, the
            // window's frames waiting meanwhile.
            QVERIFY(bench.combo_usable(change.combo));
            QVERIFY(bench.hold_window_until_sent(std::size_t(hz / 20)));
            QVERIFY2(bench.choose(change), qPrintable(change.combo + QLatin1Char(' ') + change.option));
            QVERIFY(bench.hold_window_until_sent(std::size_t(hz / 20)));
            QVERIFY(bench.wait_for_changed(
                so_far.size(), [&](const Sent& s) { return s.scale != scale_before || s.rate != rate_before; },
                samples));
        }
        QObject::disconnect(on_write);
        // The status names the rate the rows are taken at now.
        QTRY_COMPARE_WITH_TIMEOUT(bench.window->statusBar()->currentMessage(), status, timeout_ms);
        bench.click("pushButton_stop");
        QVERIFY(!bench.txb().recording);
        QObject::disconnect(on_cut);

        const QList<QList<double>> rows = rows_of(path);
        const std::vector<Sent> sent = bench.sent_so_far();
        const std::vector<Taken> taken = bench.taken_so_far();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.size(), qsizetype(bench.txb().data_lines));
        // The first row is the sample the board sent at its time; from there on row after row
        // is sample after sample.
        std::size_t at = 0;
        while (at < sent.size() && std::abs(sent[at].time - rows.first().value(0)) > 1e-7)
            ++at;
        QVERIFY2(at < sent.size(), "the first row is no sample the board sent: " + row_text(rows.first()));
        QVERIFY(at + std::size_t(rows.size()) <= sent.size());
        const auto samples_of_block = [&sent](int block) {
            return int(std::count_if(sent.cbegin(), sent.cend(), [block](const Sent& s) { return s.block == block; }));
        };
        const auto first_of_block = [&sent](int block) {
            return std::find_if(sent.cbegin(), sent.cend(), [block](const Sent& s) { return s.block == block; });
        };

        // A board that answers a write sends the answer as it takes it: nothing is in doubt.
        // Without one, the blocks the board sent between taking the write and answering the
        // next request of the window are in doubt (all after the write, if none followed),
        // and the log names the first block after that answer and the samples of the block
        // before it, unless that block had reached the window before it wrote.
        const auto answered_request = [](const EmuFrame& frame) {
            return (frame.cmd == 'M' && (frame.sub == 'b' || frame.sub == 'B')) || (frame.cmd == 'S' && frame.sub == 'N') ||
                   (frame.cmd == 0xFF && frame.sub == 0x18);
        };
        QStringList written;
        QList<double> newest_at_write;
        for (const Change& change : made) {
            written += change.written;
            for (qsizetype k = 0; k < change.written.size(); ++k)
                newest_at_write << change.newest_at_write;
        }
        QStringList notices;
        QList<std::pair<int, int>> doubt;  // blocks [first, end)
        int write_index = 0;
        for (std::size_t i = taken_before; i < taken.size(); ++i) {
            const EmuFrame& frame = taken[i].frame;
            if (frame.cmd != 'S' || frame.sub != 'W' || answers)
                continue;
            QVERIFY(write_index < written.size());
            std::size_t j = i + 1;
            while (j < taken.size() && !answered_request(taken[j].frame))
                ++j;
            if (j == taken.size()) {
                doubt.append({taken[i].blocks_before, std::numeric_limits<int>::max()});
                ++write_index;
                continue;
            }
            doubt.append({taken[i].blocks_before, taken[j].blocks_before});
            const auto point = first_of_block(taken[j].blocks_before);
            QVERIFY(point != sent.cend());
            const auto last_before = first_of_block(taken[j].blocks_before - 1);
            QVERIFY(last_before != sent.cend());
            const int before = last_before->stamp > newest_at_write[write_index] ? samples_of_block(last_before->block) : 0;
            const QString in_doubt = before == 0   ? QStringLiteral("no sample before them lies")
                                     : before == 1 ? QStringLiteral("the sample before them lies")
                                                   : QStringLiteral("the %1 samples before them lie").arg(before);
            notices << QStringLiteral(" |Notice| The board did not confirm the setting written to register ") +
                           written[write_index++] + QStringLiteral("; it took it where the write reached it: the "
                                                                   "samples from board time ") +
                           QString::number(point->stamp, 'f', 5) + QStringLiteral(" s on are taken at it, and ") +
                           in_doubt + QStringLiteral(" within the doubt.");
        }
        const auto in_doubt = [&doubt](const Sent& s) {
            return std::any_of(doubt.cbegin(), doubt.cend(),
                               [&s](const std::pair<int, int>& d) { return s.block >= d.first && s.block < d.second; });
        };

        int at_first = 0;   // rows at the setting the recording started at
        int doubtful = 0;   // rows in doubt
        int wrong = 0;      // of them, rows at another scale or time than the board took them at
        const Sent& first = sent[at];
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QList<double>& row = rows[r];
            const Sent& s = sent[at + std::size_t(r)];
            QByteArray expected = QByteArray::number(s.time, 'f', 7);
            for (const int16_t code : s.codes)
                expected += ',' + QByteArray::number(code * s.scale, 'f', 7);
            const QByteArray where = "row " + QByteArray::number(r + 1) + " of " + QByteArray::number(rows.size()) +
                                     ": " + row_text(row) + ", expected " + expected + " (the board sent it at " +
                                     QByteArray::number(s.rate) + " Hz, " + QByteArray::number(s.scale, 'g', 6) +
                                     " m/s2 per code)";
            QVERIFY2(row.size() >= 4, where);
            const bool as_taken = std::abs(row[0] - s.time) < 1e-9 && std::abs(row[1] - s.codes[0] * s.scale) < 1e-9 &&
                                  std::abs(row[2] - s.codes[1] * s.scale) < 1e-9 &&
                                  std::abs(row[3] - s.codes[2] * s.scale) < 1e-9;
            if (in_doubt(s)) {
                ++doubtful;
                wrong += as_taken ? 0 : 1;
                continue;
            }
            QVERIFY2(as_taken, where);
            const double a = std::sqrt(row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
            QVERIFY2(std::abs(a - gravity) < gravity_tolerance, where + ": |A| " + QByteArray::number(a));
            if (r > 0) {
                // The step from the row before is one sample period of the rate that sample
                // was taken at: the sensor's clock runs on across the change.
                const double step = row[0] - rows[r - 1][0];
                const double period = 1 / sent[at + std::size_t(r) - 1].rate;
                QVERIFY2(std::abs(step - period) < 1e-8, where + ": step " + QByteArray::number(step * 1e6) + " us");
            }
            if (s.scale == first.scale && s.rate == first.rate)
                ++at_first;
        }
        QVERIFY2(at_first >= samples, qPrintable(QStringLiteral("%1 rows before the change").arg(at_first)));
        // At most two rows in doubt at 400 Hz; at 8 kHz no more than the rows of the round trip
        // the window saw.
        double round_trip_s = 0;
        for (const Change& change : made)
            round_trip_s = std::max(round_trip_s, change.round_trip_s.value_or(0.0));
        const int bound = hz < 1000 ? 2 : int(std::ceil(round_trip_s * hz));
        QVERIFY2(doubtful <= bound, qPrintable(QStringLiteral("%1 rows in doubt (%2 of them at another scale or time "
                                                              "than the board took them at), more than %3")
                                                   .arg(doubtful)
                                                   .arg(wrong)
                                                   .arg(bound)));
        QVERIFY(bench.user.boxes.empty());
        const QSensors& sensor = *bench.txb().sensor;
        QCOMPARE(sensor.sample_rate, sent.back().rate);
        QCOMPARE(sensor.accel_scale, sent.back().scale);

        // The log says it once for each change the board did not answer, where it was taken
        // and how many samples lie in doubt.
        const QStringList unconfirmed = bench.window->messages.mid(logged_before).filter(QStringLiteral("did not confirm"));
        QCOMPARE(unconfirmed.size(), notices.size());
        for (qsizetype i = 0; i < notices.size(); ++i)
            QVERIFY2(unconfirmed[i].endsWith(notices[i]),
                     qPrintable(unconfirmed[i] + QStringLiteral("\nexpected") + notices[i]));
    }
};

QTEST_MAIN(TestSettingChangeRecordingE2e)
#include "tst_setting_change_recording_e2e.moc"
