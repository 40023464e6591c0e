// A PC recording runs while the user changes the accelerometer's range or the sample rate in the
// configuration tree, the emulated sensor resting on its bench: every row of the data file is a
// sample the board sent, in the board's order, its values the board's codes at the scale of the
// range the board took the sample at and its time the block's stamp stepped at the rate the
// board took it at. So no row reads four times the earth's pull, the time column never runs
// backwards, and each step is that of its sample's rate, whatever was still on its way when the
// user chose.
//
// A board that does not answer a register write shows no point where the sensor took it: the
// window takes the setting half a second of the board's stream past the write, says so once
// in its log, and every row from there on is scaled at it; the rows the board took at the new
// range within that stretch are the only ones off, and there are no more than the stretch holds.
#include <QtTest>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "EmulatedSensorWindow.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "SensorWindow.h"

namespace {

constexpr int timeout_ms = config_test::EmulatedSensorWindow::timeout_ms;
// The bench's 1 g as the emulated sensor reads it (46.5 degrees north), and how far a row may
// stray from it: vibration, noise and half a code at the coarsest range, well below the 4 g a
// sample decoded at four times its range's scale would read.
constexpr double gravity = 9.806;
constexpr double gravity_tolerance = 0.05 * gravity;

// A sample as the board sent it, and what the sensor was at when the board sent it.
struct Sent
{
    double stamp = 0;  // s: the stamp of the sample's block
    double time = 0;   // s: the block's stamp stepped at `rate`
    double rate = 0;   // Hz the board took it at
    double scale = 0;  // m/s2 per code of the range the board took it at
    int16_t codes[3] = {};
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
        // What the sensor runs at as each block goes out, as the block goes out.
        board.stream().set_block_observer([this](const QByteArray& payload) { observe(payload); });
    }
    ~Bench() { board.stream().set_block_observer({}); }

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
            sample.rate = live.sample_rate();
            sample.scale = live.accel_scale();
            sample.stamp = double(ticks) * 1e-5;
            sample.time = sample.stamp + double(i) / sample.rate;
            for (int k = 0; k < 3; ++k)
                sample.codes[k] = word(at + 2 * k);
            sent.push_back(sample);
        }
    }

    std::vector<Sent> sent_so_far()
    {
        std::lock_guard lock(sent_mutex);
        return sent;
    }

    bool choose(const Pick& pick)
    {
        QComboBox* combo = window->config_combo(pick.combo);
        return combo_usable(pick.combo) && config_test::SensorWindow::pick(combo, combo ? combo->findText(pick.option) : -1);
    }

    std::size_t sent_count()
    {
        std::lock_guard lock(sent_mutex);
        return sent.size();
    }

    // Keeps the window's thread from taking anything until the board has sent `count` samples
    // more: they are on their way when the user picks, as on a busy machine.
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

    // The first block the board sent stamped past `time`, or 0 when it has sent none yet.
    double first_stamp_past(double time)
    {
        std::lock_guard lock(sent_mutex);
        for (const Sent& sample : sent)
            if (sample.stamp > time)
                return sample.stamp;
        return 0;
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
        QTest::addColumn<QString>("mode");         // the operating mode picked first
        QTest::addColumn<QList<Pick>>("setup");    // picked before the recording starts
        QTest::addColumn<double>("hz");            // the rate the recording starts at
        QTest::addColumn<Pick>("change");          // picked while it runs
        QTest::addColumn<int>("samples");          // at least so many on each side of the change
        QTest::addColumn<bool>("answers");         // the board answers register writes
        const QString tva6xx = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        const QString tva80x = QStringLiteral("TVA80x");
        const QString tva806 = QStringLiteral("TVA806");
        const QString measurement = QStringLiteral("Measurement");
        const QString high_performance = QStringLiteral("High Performance");
        const QString range = QStringLiteral("Accel_Range");
        const QList<Pick> at_400{{QStringLiteral("Sample_Rate"), QStringLiteral("400")}};
        // The TVA806's I2S clock starts at 8000 Hz, which High Performance samples at.
        const Pick to_8g{range, QStringLiteral("±8g")};
        const Pick to_60g{range, QStringLiteral("±60g")};
        const Pick to_800{QStringLiteral("Sample_Rate"), QStringLiteral("800")};
        QTest::newRow("TVA685 400 Hz, range +-2 g to +-8 g")
            << tva6xx << tva685 << measurement << at_400 << 400.0 << to_8g << 200 << true;
        QTest::newRow("TVA806 8 kHz, range +-15 g to +-60 g")
            << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0 << to_60g << 4000 << true;
        QTest::newRow("TVA806 8 kHz to 16 kHz")
            << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0
            << Pick{QStringLiteral("Data_Rate"), QStringLiteral("16000")} << 4000 << true;
        QTest::newRow("TVA685 400 Hz to 800 Hz")
            << tva6xx << tva685 << measurement << at_400 << 400.0 << to_800 << 200 << true;
        // Boards that answer no write.
        QTest::newRow("unanswered, TVA685 400 Hz, range +-2 g to +-8 g")
            << tva6xx << tva685 << measurement << at_400 << 400.0 << to_8g << 200 << false;
        QTest::newRow("unanswered, TVA806 8 kHz, range +-15 g to +-60 g")
            << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0 << to_60g << 4000 << false;
        QTest::newRow("unanswered, TVA685 400 Hz to 800 Hz")
            << tva6xx << tva685 << measurement << at_400 << 400.0 << to_800 << 200 << false;
    }

    void recording_across_a_change()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(QString, mode);
        QFETCH(QList<Pick>, setup);
        QFETCH(double, hz);
        QFETCH(Pick, change);
        QFETCH(int, samples);
        QFETCH(bool, answers);
        Bench bench(family, model);
        bench.board.register_file().set_answers_writes(answers);
        QVERIFY(bench.connect(-1, QString()));
        const QStringList modes = bench.txb().sensor->settings[QSensors::slot_operating_mode].options;
        QVERIFY(bench.choose_mode(int(modes.indexOf(mode))));
        for (const Pick& pick : setup)
            QVERIFY2(bench.choose(pick), qPrintable(pick.combo + QLatin1Char(' ') + pick.option));
        QVERIFY(bench.streaming_at(hz));
        const double scale = bench.live.accel_scale();

        const QString path = bench.folder.filePath(QStringLiteral("data.csv"));
        bench.child<QLineEdit>("lineEdit_address_data")->setText(path);
        bench.click("pushButton_start");
        QVERIFY(bench.txb().recording);
        QVERIFY(QTest::qWaitFor([&] { return bench.txb().data_lines >= uint64_t(samples); }, timeout_ms));
        const std::size_t before_change = bench.sent_count();
        const qsizetype logged_before = bench.window->messages.size();
        // What the change writes, and the newest block that had reached the window when it
        // wrote.
        QStringList written;
        double newest_at_write = 0;
        QTXB& txb = bench.txb();
        const QMetaObject::Connection on_write =
            QObject::connect(&txb, &QTXB::register_written, [&](uint16_t address) {
                written << QString::asprintf("0x%02X = 0x%02X", address, txb.registry.find_register(address)->value);
                if (written.size() == 1)
                    newest_at_write = txb.newest_block_stamp().value_or(0);
            });
        // A twentieth of a second of samples the board took before the change is still to be
        // taken by the window when the user picks it.
        QVERIFY(bench.combo_usable(change.combo));
        QVERIFY(bench.hold_window_until_sent(std::size_t(hz / 20)));
        QVERIFY2(bench.choose(change), qPrintable(change.combo + QLatin1Char(' ') + change.option));
        QObject::disconnect(on_write);
        // Without an answer the window takes the change at the first block stamped more than
        // half a second past that block: the rows from there on are those checked after the
        // change.
        QVERIFY(answers || (!written.isEmpty() && newest_at_write > 0));
        const double stretch_end = answers ? 0 : newest_at_write + 0.5 + 1e-6;
        QVERIFY(bench.wait_for_changed(
            before_change, [&](const Sent& s) { return (s.scale != scale || s.rate != hz) && s.stamp > stretch_end; },
            samples));
        bench.click("pushButton_stop");
        QVERIFY(!bench.txb().recording);
        const double taken_at = answers ? 0 : bench.first_stamp_past(stretch_end);
        QVERIFY(answers || taken_at > 0);

        const QList<QList<double>> rows = rows_of(path);
        const std::vector<Sent> sent = bench.sent_so_far();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.size(), qsizetype(bench.txb().data_lines));
        // The first row is the sample the board sent at its time; from there on row after row
        // is sample after sample.
        std::size_t at = 0;
        while (at < sent.size() && std::abs(sent[at].time - rows.first().value(0)) > 1e-7)
            ++at;
        QVERIFY2(at < sent.size(), "the first row is no sample the board sent: " + row_text(rows.first()));
        QVERIFY(at + std::size_t(rows.size()) <= sent.size());
        const double new_scale = sent.back().scale;
        int before = 0;
        int after = 0;
        int off = 0;  // rows the board took at the new range that the window still scaled at the old
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QList<double>& row = rows[r];
            const Sent& s = sent[at + std::size_t(r)];
            // The scale the window decodes the sample with: the board's, or without an answer
            // the one it had before the change up to the end of the stretch.
            const double decoded = answers || s.stamp >= taken_at ? s.scale : scale;
            const bool in_stretch = decoded != s.scale;
            QByteArray expected = QByteArray::number(s.time, 'f', 7);
            for (const int16_t code : s.codes)
                expected += ',' + QByteArray::number(code * decoded, 'f', 7);
            const QByteArray where = "row " + QByteArray::number(r + 1) + " of " + QByteArray::number(rows.size()) +
                                     ": " + row_text(row) + ", expected " + expected + " (the board sent it at " +
                                     QByteArray::number(s.rate) + " Hz, " + QByteArray::number(s.scale, 'g', 6) +
                                     " m/s2 per code)";
            QVERIFY2(row.size() >= 4, where);
            QVERIFY2(std::abs(row[0] - s.time) < 1e-9, where);
            for (int k = 0; k < 3; ++k)
                QVERIFY2(std::abs(row[1 + k] - s.codes[k] * decoded) < 1e-9, where);
            const double a = std::sqrt(row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
            if (in_stretch) {
                QVERIFY2(s.stamp > newest_at_write && s.scale == new_scale, where);
                ++off;
            } else {
                QVERIFY2(std::abs(a - gravity) < gravity_tolerance, where + ": |A| " + QByteArray::number(a));
            }
            if (r > 0) {
                // The step from the row before is one sample period of the rate that sample
                // was taken at: the sensor's clock runs on across the change.
                const double step = row[0] - rows[r - 1][0];
                const double period = 1 / sent[at + std::size_t(r) - 1].rate;
                QVERIFY2(std::abs(step - period) < 1e-8, where + ": step " + QByteArray::number(step * 1e6) + " us");
            }
            ++(s.scale == scale && s.rate == hz ? before : after);
        }
        QVERIFY2(before >= samples && after >= samples,
                 qPrintable(QStringLiteral("%1 rows before the change, %2 after").arg(before).arg(after)));
        QVERIFY(bench.user.boxes.empty());
        const QSensors& sensor = *bench.txb().sensor;
        QCOMPARE(sensor.sample_rate, sent.back().rate);
        const QStringList logged = bench.window->messages.mid(logged_before);
        const QStringList unconfirmed = logged.filter(QStringLiteral("did not confirm"));
        if (answers) {
            QVERIFY2(unconfirmed.isEmpty(), qPrintable(unconfirmed.join(QLatin1Char('\n'))));
            return;
        }

        // The stretch ends with the first block past half a second of the board's stream: the
        // rows off are the samples of the new range within it, no more than it holds.
        QVERIFY2(off <= int(std::ceil((taken_at - newest_at_write) * sent.back().rate)),
                 qPrintable(QStringLiteral("%1 rows off").arg(off)));
        QVERIFY2(new_scale == scale || off > 0, "no row in the stretch was taken at the new range");
        // The log says it once, naming the write and where it was taken.
        const QString notice = QStringLiteral(" |Notice| The board did not confirm the setting written to register ") +
                               written.join(QLatin1String(", ")) +
                               QStringLiteral(" within 0.5 s of its stream: the samples from board time ") +
                               QString::number(taken_at, 'f', 5) + QStringLiteral(" s on are taken at it.");
        QCOMPARE(unconfirmed.size(), 1);
        QVERIFY2(unconfirmed.first().endsWith(notice),
                 qPrintable(logged.join(QLatin1Char('\n')) + QStringLiteral("\nexpected") + notice));
        QVERIFY(!unconfirmed.first().contains(QStringLiteral(" times)")));
    }
};

QTEST_MAIN(TestSettingChangeRecordingE2e)
#include "tst_setting_change_recording_e2e.moc"
