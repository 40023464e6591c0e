// A PC recording runs while the user changes the accelerometer's range or the sample rate in the
// configuration tree, the emulated sensor resting on its bench: every row of the data file is a
// sample the board sent, in the board's order, its values the board's codes at the scale of the
// range the board took the sample at and its time the block's stamp stepped at the rate the
// board took it at. So no row reads four times the earth's pull, the time column never runs
// backwards, and each step is that of its sample's rate, whatever was still on its way when the
// user chose.
#include <QtTest>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include <cmath>
#include <mutex>
#include <vector>

#include "EmulatedSensorWindow.h"
#include "QSensors.h"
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
            sample.time = double(ticks) * 1e-5 + double(i) / sample.rate;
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
        const QString tva6xx = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        const QString tva80x = QStringLiteral("TVA80x");
        const QString tva806 = QStringLiteral("TVA806");
        const QString measurement = QStringLiteral("Measurement");
        const QString high_performance = QStringLiteral("High Performance");
        const QString range = QStringLiteral("Accel_Range");
        const QList<Pick> at_400{{QStringLiteral("Sample_Rate"), QStringLiteral("400")}};
        // The TVA806's I2S clock starts at 8000 Hz, which High Performance samples at.
        QTest::newRow("TVA685 400 Hz, range +-2 g to +-8 g")
            << tva6xx << tva685 << measurement << at_400 << 400.0 << Pick{range, QStringLiteral("±8g")} << 200;
        QTest::newRow("TVA806 8 kHz, range +-15 g to +-60 g")
            << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0 << Pick{range, QStringLiteral("±60g")}
            << 4000;
        QTest::newRow("TVA806 8 kHz to 16 kHz")
            << tva80x << tva806 << high_performance << QList<Pick>{} << 8000.0
            << Pick{QStringLiteral("Data_Rate"), QStringLiteral("16000")} << 4000;
        QTest::newRow("TVA685 400 Hz to 800 Hz")
            << tva6xx << tva685 << measurement << at_400 << 400.0
            << Pick{QStringLiteral("Sample_Rate"), QStringLiteral("800")} << 200;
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
        Bench bench(family, model);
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
        QVERIFY2(bench.choose(change), qPrintable(change.combo + QLatin1Char(' ') + change.option));
        QVERIFY(bench.wait_for_changed(before_change, [&](const Sent& s) { return s.scale != scale || s.rate != hz; },
                                       samples));
        bench.click("pushButton_stop");
        QVERIFY(!bench.txb().recording);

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
        int before = 0;
        int after = 0;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QList<double>& row = rows[r];
            const Sent& s = sent[at + std::size_t(r)];
            QByteArray expected = QByteArray::number(s.time, 'f', 7);
            for (const int16_t code : s.codes)
                expected += ',' + QByteArray::number(code * s.scale, 'f', 7);
            const QByteArray where = "row " + QByteArray::number(r + 1) + " of " + QByteArray::number(rows.size()) +
                                     ": " + row_text(row) + ", the board sent " + expected + " (" +
                                     QByteArray::number(s.rate) + " Hz, " + QByteArray::number(s.scale, 'g', 6) +
                                     " m/s2 per code)";
            QVERIFY2(row.size() >= 4, where);
            QVERIFY2(std::abs(row[0] - s.time) < 1e-9, where);
            for (int k = 0; k < 3; ++k)
                QVERIFY2(std::abs(row[1 + k] - s.codes[k] * s.scale) < 1e-9, where);
            const double a = std::sqrt(row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
            QVERIFY2(std::abs(a - gravity) < gravity_tolerance, where + ": |A| " + QByteArray::number(a));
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
    }
};

QTEST_MAIN(TestSettingChangeRecordingE2e)
#include "tst_setting_change_recording_e2e.moc"
