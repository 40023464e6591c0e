/*
 * Writes record files, whole or damaged, loads them into a QTXB decoder and checks the events it
 * emits, the lists it fills and the CSV files it exports. A Recording goes through EmuRecordFile
 * to a file on disk, run_load plays it while the event loop turns, and the result is compared with
 * what expected_of or the txb_test helpers work out from the same Recording. Exports use run_load
 * again on a decoder that, in most cases, has loaded the file before, because the sensor must be
 * known when the export starts. The tests share one temporary folder but no decoder, so each
 * writes its input file before loading it.
 */
#include <QtTest>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <functional>

#include "EmuFrame.h"
#include "EmuInterruptStreamService.h"
#include "EmuMagnetStreamService.h"
#include "EmuRecordFile.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "QCsvWriter.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "StreamExpectation.h"
#include "TxbRecorder.h"
#include "../app/SystemReason.h"

using txb_test::frame;
using txb_test::Recorder;
using Recording = EmuRecordFile::Recording;

// Lets a Recording be a column of a QtTest data table. The macro specialises a Qt template, so it
// has to stay outside the anonymous namespace and ahead of the first addColumn or QFETCH that uses
// the type.
Q_DECLARE_METATYPE(Recording)

namespace {

// What one load emitted, in order (Write frames left out), and whether it finished.
struct Load
{
    // Stays false when the load was refused or did not end in time, so a test has to check it
    // before it trusts the events.
    bool finished = false;
    QStringList events;
};

// Starts a load and turns the event loop until FileLoaded arrives. The recorder and the spy are
// attached before the load starts, so its first events are caught too. Both belong to this call
// alone: a second load of the same decoder returns its own events without those of the first.
Load run_load(QTXB& txb, const QString& path, bool export_csv = false)
{
    Load result;
    Recorder recorder(txb);
    QSignalSpy done(&txb, &QTXB::FileLoaded);
    if (!txb.load_record_file(path, export_csv))
        return result;
    // The wait counts only a signal emitted while it runs, so this relies on the load ending from
    // the event loop and not inside load_record_file. After 120 s without the signal the load
    // counts as not finished.
    result.finished = done.wait(120000);
    result.events = recorder.events;
    // The reader deletes itself from the event loop; let that happen before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

// Writes the recording's file and loads it.
Load load_recording(QTXB& txb, const QString& path, const Recording& recording)
{
    // A file that could not be written gives a Load with finished false, so the caller's check of
    // finished fails there and no decoder result is compared.
    if (!EmuRecordFile::write(path, recording))
        return Load();
    return run_load(txb, path);
}

// Replaces any earlier file of that name. Returns the path, or a null string when the file could
// not be opened or fully written. The QFile closes as it goes out of scope, so the bytes are
// flushed by the time the caller uses the path.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The events that tell how a load ended: its messages and its end, and the sensor reports.
QStringList outcome(const QStringList& events)
{
    // Matching the prefix with its bracket drops the progress entries but keeps the sensor reports
    // and Message("Load report", ...), which the tests want to compare.
    QStringList kept;
    for (const QString& event : events)
        if (!event.startsWith(QLatin1String("Report(")) && !event.startsWith(QLatin1String("Progress(")))
            kept << event;
    return kept;
}

// The emulator's files hold no magnetometer configuration, and the report says so.
const QString no_magnet_configuration = QStringLiteral(
    "\r\nThe file holds no magnetometer configuration: its magnet values assume the \u00B116 gauss range "
    "(1/1711 gauss per LSB).");

// A recording's file with the frame of sensor-data block `block` (counted from 0) changed.
QByteArray file_with_block(const Recording& recording, int block, const std::function<QByteArray(QByteArray)>& change)
{
    // Rebuilds the file frame by frame. The block counter sits behind the two tests of the message
    // type, so other messages do not advance it: block 19 is the 20th data block however many
    // interrupt or magnetometer frames lie between. A block number past the end changes nothing.
    QByteArray bytes;
    int blocks = 0;
    EmuRecordFile::for_each_message(recording, [&](uint8_t cmd, uint8_t sub, const QByteArray& payload) {
        QByteArray frame = EmuFrame::encode(cmd, sub, payload);
        if (cmd == 'S' && sub == 0xE2 && blocks++ == block)
            frame = change(frame);
        bytes += frame;
    });
    return bytes;
}

// Builds the text under which the recorder notes a message. Both arguments go in through one arg
// call, so a percent marker inside the title would not be filled by the text.
QString message_event(const QString& title, const QString& text)
{
    return QStringLiteral("Message(\"%1\", \"%2\")").arg(title, text);
}

// What a decoder holds after loading a recording, from the emulator's own samples: raw codes,
// and an interrupt-line entry only when its time passes the newest one (blocks carry the lines
// in their status byte, the interrupt samples in their level byte).
struct Expected
{
    // One entry per data block taken, in seconds, in step with each accel list. Blocks that come
    // before a sensor report of status 0 leave no entry.
    QList<double> times;
    QList<double> accel[3];
    // Strictly rising times of the line states, taken from blocks and interrupt samples together.
    // It can therefore be shorter than the number of interrupt samples in the file, which
    // interrupt_ticks counts.
    QList<double> interrupt_times;
    QList<uint8_t> lines[3];
    // Filled whether or not a sensor was reported, unlike the lists above.
    QList<double> magnet_times;
    QList<double> magnet[3];
    QList<double> magnet_temperature;
    QList<uint64_t> block_ticks;      // of the blocks taken, for the data rows
    QList<int> block_index;
    QList<uint64_t> interrupt_ticks;  // of the interrupt samples taken, for their rows
    QList<uint8_t> interrupt_levels;
    int block_line_states = 0;        // the interrupt entries that came from blocks
    QList<EmuMagnetStreamService::Sample> magnet_samples;

    // Puts the parts in the order the decoder reports them. The magnetometer part comes last and
    // has no line end of its own, only the note that follows it. With nothing loaded the text is
    // empty; the decoder's message for an empty file is not built here.
    QString report() const
    {
        QString text;
        if (!accel[0].isEmpty())
            text += QStringLiteral("Total loaded Accel samples: %1\r\n").arg(accel[0].size());
        if (!interrupt_ticks.isEmpty())
            text += QStringLiteral("Total loaded Interrupt samples: %1\r\n").arg(interrupt_ticks.size());
        if (block_line_states != 0)
            text += QStringLiteral("Total loaded Interrupt line states in data packets: %1\r\n").arg(block_line_states);
        if (!magnet_times.isEmpty())
            text += QStringLiteral("Total loaded Magnet samples: %1").arg(magnet_times.size()) + no_magnet_configuration;
        return text;
    }
};

// Walks the messages in file order and works out each sample from its running number, not from the
// payload, so an error in the encoded bytes cannot hide in the expected values. The mask is the
// sensor's: bit k set means line k has a list, and 0 means no line states are kept at all.
Expected expected_of(const Recording& recording, int interrupt_mask)
{
    Expected e;
    const EmuStreamService::Stream stream = EmuRecordFile::block_stream(recording);
    const EmuPacedStream::Pace interrupts = EmuRecordFile::interrupt_pace(recording);
    const EmuPacedStream::Pace magnets = EmuRecordFile::magnet_pace(recording);
    bool detected = false;
    int block = 0, interrupt = 0, magnet = 0;
    // Adds one line state and tells whether it was taken. The time must be greater than the newest
    // one: if a block and an interrupt sample both stand at 0.010 s and the block comes first, the
    // sample adds no entry here.
    const auto lines = [&](double t, uint8_t levels) {
        if (interrupt_mask == 0 || !(e.interrupt_times.isEmpty() || t > e.interrupt_times.last()))
            return false;
        e.interrupt_times << t;
        for (int k = 0; k < 3; ++k)
            if (interrupt_mask & (1 << k))
                e.lines[k] << uint8_t((levels >> k) & 1);
        return true;
    };
    EmuRecordFile::for_each_message(recording, [&](uint8_t cmd, uint8_t sub, const QByteArray&) {
        if (cmd == 'S' && sub == 0xDE) {
            // Only status 0 opens the way for data. A later report with another status closes it
            // again, because the flag is set anew by each report.
            detected = recording.sensor_status == 0;
        } else if (cmd == 'S' && sub == 0xE2) {
            const uint64_t ticks = EmuStreamService::block_ticks(stream, block);
            if (detected) {
                // Multiplying by 1e-5 and dividing by 100000.0 can differ in the last bit, and the
                // time lists are compared for equality. Keep the form used for each kind of
                // message; do not unify them.
                const double t = double(ticks) * 1e-5;
                e.times << t;
                for (int c = 0; c < 3; ++c)
                    e.accel[c] << double(EmuStreamService::ramp_code(stream.type, block, c));
                if (lines(t, recording.block_status))
                    ++e.block_line_states;
                e.block_ticks << ticks;
                e.block_index << block;
            }
            // Counts ignored blocks as well, since times and ramp codes follow from a block's
            // place in the file and not from its place among the blocks taken.
            ++block;
        } else if (cmd == 'S' && sub == 0xCC) {
            const uint64_t ticks = EmuPacedStream::sample_ticks(interrupts, interrupt);
            const uint8_t levels = EmuInterruptStreamService::levels(interrupt);
            if (detected) {
                // The result is dropped on purpose: an interrupt sample counts as loaded, and gets
                // its row in the export, even when its time is too old to add a line state. Only
                // states from blocks go into block_line_states.
                lines(double(ticks) / 100000.0, levels);
                e.interrupt_ticks << ticks;
                e.interrupt_levels << levels;
            }
            ++interrupt;
        } else if (cmd == 'm') {
            const uint64_t ticks = EmuPacedStream::sample_ticks(magnets, magnet);
            const EmuMagnetStreamService::Sample sample = EmuMagnetStreamService::sample(magnet);
            // The cast keeps the low 32 bits of the time. A sample at 2^33 + 10000 ticks gives 0.1
            // s, while a data block at the same ticks keeps its full time of about 85899.4 s.
            e.magnet_times << double(uint32_t(ticks)) * 0.00001;
            // Axis codes are divided down by 1711 per gauss, so a code of 1711 stands for about 1
            // gauss. Temperature codes count eighths: 8 codes make 1.0.
            const int16_t axes[3] = {sample.x, sample.y, sample.z};
            for (int k = 0; k < 3; ++k)
                e.magnet[k] << double(axes[k]) * (1.0 / 1711.0);
            e.magnet_temperature << double(sample.temperature) * 0.125;
            e.magnet_samples << sample;
            ++magnet;
        }
    });
    return e;
}

// Sets up a recording with one sensor model and data blocks; interrupt samples, magnetometer
// samples and the rest keep the defaults of Recording until the caller sets them. Duration times
// rate gives the number of blocks: 3.0 / 800 s at 800 Hz is 3 blocks.
Recording accel_recording(const QString& family, const QString& model, double duration_s, double rate_hz)
{
    Recording recording;
    recording.family = family;
    recording.models = {model};
    recording.duration_s = duration_s;
    recording.rate_hz = rate_hz;
    return recording;
}

// Returns the lines without their ends. A file that cannot be opened gives one line naming the
// path, so the comparison of the header fails with the cause in its output.
QStringList lines_of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<cannot open %1>").arg(path)};
    // A file that ends in a line break splits into one empty piece too many. Dropping it makes
    // size() - 1 the number of rows below the header.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A number printed with 10 decimals stands for `value`.
bool near(const QString& text, double value)
{
    // Rounding to 10 decimals moves a value by at most 0.5e-10; the rest of the tolerance covers
    // the precision of the double itself. For 1.00000000004 the text 1.0000000000 is 0.4e-10 off
    // and passes, 1.0000000001 is 0.6e-10 off and fails. Text that is no number fails as well.
    bool ok = false;
    const double read = text.toDouble(&ok);
    return ok && std::fabs(read - value) <= 0.51e-10 + 1e-15 * std::fabs(value);
}

// Damaged files make the decoders warn about every bad message; the fuzz tests keep the log
// readable by dropping warnings while they run.
class QuietWarnings
{
public:
    // Qt hands back the handler it replaces, and the destructor installs that one again. The saved
    // handler is shared by the whole class, so only one object may be alive at a time.
    QuietWarnings() { previous = qInstallMessageHandler(&QuietWarnings::drop); }
    ~QuietWarnings() { qInstallMessageHandler(previous); }
    // A copy would put the old handler back when it dies, while the original still expects the log
    // to be quiet.
    QuietWarnings(const QuietWarnings&) = delete;
    QuietWarnings& operator=(const QuietWarnings&) = delete;

private:
    static void drop(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Debug and info messages are dropped along with warnings; critical and fatal ones still
        // reach the handler that was there before.
        if (type == QtFatalMsg || type == QtCriticalMsg)
            fallback(type, context, text);
    }
    static void fallback(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (previous)
            previous(type, context, text);
    }
    // Qt takes a plain function as message handler, with no object to go with it, so the saved
    // handler has to be static.
    static inline QtMessageHandler previous = nullptr;
};

// Gives the pair of events for each position, text first and percentage second. The division
// rounds down: 30000 of 30001 bytes gives 99, and 100 appears only at the last byte. The total
// must not be 0 unless the list of positions is empty.
QStringList progress_events(const QList<qint64>& positions, qint64 total)
{
    QStringList events;
    for (qint64 position : positions) {
        events << QStringLiteral("Report(\"%1 of %2 bytes parsed\")").arg(position).arg(total);
        events << QStringLiteral("Progress(%1)").arg(position * 100 / total);
    }
    return events;
}

}  // namespace

// Each slot whose name ends in _data fills the table for the slot of the same name without that
// ending, which then runs once per row with a decoder of its own.
class TestRecordFile : public QObject
{
    Q_OBJECT

private slots:
    void progress_and_report_texts_data();
    void progress_and_report_texts();
    void frame_across_chunks_is_dispatched_once();
    void unreadable_file_gives_no_chunk();
    void second_load_waits_for_the_first();
    void deleting_the_decoder_mid_load();
    void file_shrinking_mid_load_ends_the_load();
    void file_growing_mid_load_is_read_to_its_size_at_opening();
    void clean_file_decodes_to_the_samples_written_data();
    void clean_file_decodes_to_the_samples_written();
    void multi_sample_file_loads_and_exports_exactly_data();
    void multi_sample_file_loads_and_exports_exactly();
    void reports_data();
    void reports();
    void each_file_is_decoded_by_its_own_sensor();
    void damaged_files_count_what_they_lost_data();
    void damaged_files_count_what_they_lost();
    void export_writes_rows_in_live_units();
    void export_without_a_sensor_writes_the_magnetometer_file();
    void export_failures_are_reported_data();
    void export_failures_are_reported();
    void export_of_a_bad_file_leaves_the_csv_files_data();
    void export_of_a_bad_file_leaves_the_csv_files();
    void damaged_files_always_finish();
    void hostile_frames_always_finish();

private:
    // Removed with its contents when the test object goes. Some names are used by more than one
    // test, such as damaged.klr and after.klr, so no test may count on finding a file another one
    // left. missing.klr must not be written here: a test needs it absent.
    QTemporaryDir dir;
};

void TestRecordFile::progress_and_report_texts_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<qint64>>("positions");
    // The reader takes 10000 bytes at a time and the last chunk is whatever remains, so the
    // percentages here are 40, 80 and 100.
    QTest::newRow("25000 bytes: 10000, 10000, 5000") << 25000 << QList<qint64>{10000, 20000, 25000};
    QTest::newRow("one byte") << 1 << QList<qint64>{1};
    QTest::newRow("exactly one chunk") << 10000 << QList<qint64>{10000};
    QTest::newRow("one byte past a chunk") << 10001 << QList<qint64>{10000, 10001};
    QTest::newRow("progress rounds down") << 30001 << QList<qint64>{10000, 20000, 30000, 30001};
}

// Bytes that hold no frame: the file is read chunk by chunk, each chunk reported, and the
// end comes without a message because no sensor report was found.
void TestRecordFile::progress_and_report_texts()
{
    QFETCH(int, size);
    QFETCH(QList<qint64>, positions);
    const QString path = write_file(dir, QStringLiteral("filler.klr"), QByteArray(size, '\x11'));
    QTXB txb(1);
    const Load load = run_load(txb, path);
    QVERIFY(load.finished);
    // The flag in FileLoaded tells of a successful export. A plain load ends with false even when
    // it found samples, so false is no sign of failure here.
    QCOMPARE(load.events, progress_events(positions, size) << QStringLiteral("FileLoaded(false)"));
    QCOMPARE(txb.loading_record_file(), false);
}

// The parser keeps its state from one chunk to the next.
void TestRecordFile::frame_across_chunks_is_dispatched_once()
{
    const QByteArray firmware = frame('M', 'B', QByteArray("v3.32-firmware-text"));
    // The first chunk ends 7 bytes into the frame; the rest of the frame and the zero bytes after
    // it make up the second and last chunk.
    QByteArray bytes(10000 - 7, '\0');
    bytes += firmware;  // starts 7 bytes before the end of the first chunk
    bytes += QByteArray(3000, '\0');
    const QString path = write_file(dir, QStringLiteral("split.klr"), bytes);
    QTXB txb(1);
    const Load load = run_load(txb, path);
    QVERIFY(load.finished);
    // The firmware event must lie between the two progress reports: the frame is complete only in
    // the second chunk, and a chunk is reported after it has been parsed.
    QCOMPARE(load.events, QStringList{progress_events({10000}, bytes.size())}
                              << QStringLiteral("board_firmware_received(this)")
                              << progress_events({bytes.size()}, bytes.size())
                              << QStringLiteral("FileLoaded(false)"));
    QCOMPARE(txb.board_firmware, QStringLiteral("v3.32-firmware-text"));
    QCOMPARE(txb.parser.good_frames, 1);
}

void TestRecordFile::unreadable_file_gives_no_chunk()
{
    // Three ways to get no bytes: a file of size 0, a name that does not exist and a folder. Each
    // must still end with FileLoaded, or whoever waits for the load would wait for good, and none
    // may report progress.
    const QStringList paths{write_file(dir, QStringLiteral("empty.klr"), QByteArray()),
                            dir.filePath(QStringLiteral("missing.klr")), dir.path()};
    for (const QString& path : paths) {
        QTXB txb(1);
        const Load load = run_load(txb, path);
        QVERIFY2(load.finished, qPrintable(path));
        QCOMPARE(load.events, QStringList{QStringLiteral("FileLoaded(false)")});
    }
}

// A second load of the same object would mix its chunks with the first one's in one parser.
void TestRecordFile::second_load_waits_for_the_first()
{
    const QString path = write_file(dir, QStringLiteral("two.klr"), QByteArray(50000, '\x11'));
    QTXB txb(1);
    QSignalSpy done(&txb, &QTXB::FileLoaded);
    QVERIFY(txb.load_record_file(path, false));
    QVERIFY(txb.loading_record_file());
    // No event loop turns between the two calls, so the first load cannot have come to its end.
    // The refusal must be quiet as well: the count of one FileLoaded below would show a second
    // end.
    QVERIFY(!txb.load_record_file(path, false));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.count(), 1);
    QVERIFY(!txb.loading_record_file());
    // The refused call must not leave the decoder marked as busy: once the first load has ended,
    // the same object takes a new one.
    const Load again = run_load(txb, path);
    QVERIFY(again.finished);
    QCOMPARE(again.events.last(), QStringLiteral("FileLoaded(false)"));
}

// Deletes a decoder on a high-priority event, after giving its reader the time to read the
// next chunk and wait for its parse.
class Deleter : public QObject
{
public:
    // Becomes null once the decoder is deleted, which is what the test waits for.
    QTXB* target = nullptr;

    // Acts on the test's own event type and leaves all others to QObject. Deleting from a posted
    // event keeps the decoder from being destroyed inside its own Progress signal.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Blocks the main thread, so no chunk is parsed meanwhile, while the reader's thread goes
        // on until it has to wait.
        QThread::msleep(50);
        delete target;
        target = nullptr;
        return true;
    }
};

// The reader is waiting for a chunk to be parsed when its decoder goes: neither may hang, and
// a new decoder loads normally afterwards.
void TestRecordFile::deleting_the_decoder_mid_load()
{
    // 3000000 bytes make 300 chunks, so the load is still far from its end after 1, 2 or 7
    // reports.
    const QString path = write_file(dir, QStringLiteral("big.klr"), QByteArray(3000000, '\x11'));
    for (int stop_after : {1, 2, 7}) {
        Deleter deleter;
        deleter.target = new QTXB(1);
        int reports = 0;
        // Posts the deletion from inside the report. Testing for equality makes it happen once,
        // and the high priority puts the event ahead of a chunk already waiting in the queue. If
        // that chunk were parsed first, reports would end up greater than stop_after.
        connect(deleter.target, &QTXB::Progress, &deleter, [&] {
            if (++reports == stop_after)
                QCoreApplication::postEvent(&deleter, new QEvent(QEvent::User), Qt::HighEventPriority);
        });
        QVERIFY(deleter.target->load_record_file(path, false));
        QTRY_VERIFY_WITH_TIMEOUT(deleter.target == nullptr, 60000);
        QCOMPARE(reports, stop_after);
    }
    {
        // Deleted before the reader even started reading.
        auto* txb = new QTXB(1);
        // The decoder goes before the event loop has turned once, so not a single chunk has been
        // handed over for parsing.
        QVERIFY(txb->load_record_file(path, false));
        delete txb;
    }
    // Lets objects that asked for deleteLater go now, before the new decoder starts its load.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTXB txb(1);
    const QString small = write_file(dir, QStringLiteral("after.klr"), QByteArray(25000, '\x11'));
    const Load load = run_load(txb, small);
    QVERIFY(load.finished);
    // 25000 bytes are three chunks with two events each, plus FileLoaded: 7 events.
    QCOMPARE(load.events.size(), 7);
}

// A file cut short while it is read ends the load at the bytes that were still there.
void TestRecordFile::file_shrinking_mid_load_ends_the_load()
{
    const QString path = write_file(dir, QStringLiteral("shrinks.klr"), QByteArray(100000, '\x11'));
    QTXB txb(1);
    // Set once the resize has worked, so a failed attempt is tried again at the next report. The
    // totals in the expected texts stay at 100000, the size when the file was opened, although
    // only 20000 bytes are ever parsed.
    bool cut = false;
    connect(&txb, &QTXB::Progress, this, [&] {
        if (!cut)
            cut = QFile::resize(path, 0);
    });
    const Load load = run_load(txb, path);
    QVERIFY(cut);
    QVERIFY(load.finished);
    // The reader had read its second chunk when the first was reported.
    QCOMPARE(load.events, progress_events({10000, 20000}, 100000) << QStringLiteral("FileLoaded(false)"));
}

void TestRecordFile::file_growing_mid_load_is_read_to_its_size_at_opening()
{
    const QString path = write_file(dir, QStringLiteral("grows.klr"), QByteArray(25000, '\x11'));
    QTXB txb(1);
    // Each report appends more bytes, and the file is closed at the end of the lambda, so they are
    // on disk before the next report. A reader that went by the current size would keep finding
    // new data and never reach the end.
    connect(&txb, &QTXB::Progress, this, [&] {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(QByteArray(100000, '\x22'));
    });
    const Load load = run_load(txb, path);
    QVERIFY(load.finished);
    QCOMPARE(load.events, progress_events({10000, 20000, 25000}, 25000) << QStringLiteral("FileLoaded(false)"));
}

void TestRecordFile::clean_file_decodes_to_the_samples_written_data()
{
    QTest::addColumn<Recording>("recording");
    Recording with_everything = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 2.0, 800);
    with_everything.interrupt_rate_hz = 150;
    with_everything.magnet_rate_hz = 80;
    // Puts the second line high and the first low, so swapped lines would show in the comparison.
    with_everything.block_status = 0x02;
    QTest::newRow("TVA6xx(D) with interrupt and magnetometer samples") << with_everything;
    QTest::newRow("TVA720, 400 Hz") << accel_recording(QStringLiteral("TVA720"), QStringLiteral("TVA720"), 3.0, 400);
    Recording tva647 = accel_recording(QStringLiteral("TVA64x(D)"), QStringLiteral("TVA647"), 1.0, 1000);
    tva647.interrupt_rate_hz = 1000;  // the same times as the blocks: the blocks' lines come first
    QTest::newRow("TVA64x(D) TVA647") << tva647;
    Recording tva69x = accel_recording(QStringLiteral("TVA69x"), QStringLiteral("TVA694"), 5.0, 100);
    tva69x.start_ticks = uint64_t(1) << 33;  // past 2^32 units of 10 us: the magnet time wraps
    tva69x.magnet_rate_hz = 10;
    QTest::newRow("TVA69x, board time past 2^32") << tva69x;
}

// A record file decodes to exactly the samples the board wrote, as raw codes.
void TestRecordFile::clean_file_decodes_to_the_samples_written()
{
    QFETCH(Recording, recording);
    QTXB txb(1);
    const Load load = load_recording(txb, dir.filePath(QStringLiteral("clean.klr")), recording);
    QVERIFY(load.finished);
    QVERIFY(txb.sensor);
    // The mask can be read only after the load, because the decoder takes its sensor from the
    // report in the file.
    const Expected e = expected_of(recording, txb.sensor->interrupt_mask);
    // Two empty lists would compare equal; this makes sure there is something to compare.
    QVERIFY(!e.times.isEmpty());
    QCOMPARE(outcome(load.events), QStringList() << QStringLiteral("sensor_model_detected(0)")
                                                 << message_event(QStringLiteral("Load report"), e.report())
                                                 << QStringLiteral("FileLoaded(false)"));
    QCOMPARE(txb.time_series, e.times);
    // The third line's list is compared too: for a sensor whose mask leaves that line out, it must
    // have stayed empty.
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(txb.accel_series[axis], e.accel[axis]);
        QCOMPARE(txb.interrupt_series[axis], e.lines[axis]);
        QCOMPARE(txb.magnet_series[axis], e.magnet[axis]);
        QVERIFY(txb.gyro_series[axis].isEmpty());
    }
    QCOMPARE(txb.interrupt_time_series, e.interrupt_times);
    QCOMPARE(txb.magnet_time_series, e.magnet_times);
    QCOMPARE(txb.magnet_temperature_series, e.magnet_temperature);
    // The channels the file holds are switched on for the view.
    for (int flag = 0; flag < 20; ++flag) {
        // Flags 0 to 2 are the accel axes, 9 to 11 the interrupt lines, 15 to 17 and 19 the
        // magnetometer. The three line flags go on together as soon as the first line has entries.
        // The remaining flags, 18 among them, must be off.
        const bool accel = flag < 3;
        const bool lines = flag >= 9 && flag < 12 && !e.lines[0].isEmpty();
        const bool magnet = (flag >= 15 && flag < 18) || flag == 19;
        QCOMPARE(txb.channel_flags[flag], accel || lines || (magnet && !e.magnet_times.isEmpty()));
    }
}

void TestRecordFile::multi_sample_file_loads_and_exports_exactly_data()
{
    QTest::addColumn<Recording>("recording");
    QTest::addColumn<QString>("header");
    const QString triad = QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)");
    const QString temperature = QStringLiteral(",Temp(dec C)");

    // 48 kHz in blocks of 60.
    QTest::newRow("TVA655") << accel_recording(QStringLiteral("TVA655"), QStringLiteral("TVA655"), 0.05, 800) << triad;
    // 4 kHz in blocks of 25, the interrupt lines in the status byte.
    Recording tva806 = accel_recording(QStringLiteral("TVA80x"), QStringLiteral("TVA806"), 0.25, 160);
    // The rate given to a recording is that of its blocks: 160 blocks a second with 25 samples
    // each are 4000 samples a second, and 0.25 s gives 40 blocks with 1000 rows.
    tva806.rate_code = 3;
    tva806.block_samples = 25;
    tva806.block_status = 0x02;
    QTest::newRow("TVA80x TVA806, 25 samples a block") << tva806 << triad + temperature;
    // 2 kHz in blocks of 64.
    Recording tva215 = accel_recording(QStringLiteral("TVA21x"), QStringLiteral("TVA215"), 1.28, 31.25);
    // 31.25 blocks a second with 64 samples each make the 2 kHz, and 1.28 s gives 40 blocks.
    tva215.rate_code = 1;
    tva215.block_status = 0x01;
    QTest::newRow("TVA21x TVA215") << tva215 << QStringLiteral("Time(s),Ax(m/s2)");
    // 16 kHz.
    Recording tva743b = accel_recording(QStringLiteral("TVA73x(A)"), QStringLiteral("TVA743B"), 0.16, 250);
    tva743b.rate_code = 15;
    QTest::newRow("TVA73x(A) TVA743B") << tva743b << triad + temperature;
    Recording tva652 = accel_recording(QStringLiteral("TVA652"), QStringLiteral("TVA652"), 0.128, 250);
    tva652.rate_code = 15;
    // Block times use all 64 bits, so unlike magnetometer times they go on past 2^32 without
    // starting again.
    tva652.start_ticks = uint64_t(1) << 33;
    QTest::newRow("TVA652, board time past 2^32") << tva652 << triad;
    // A gyro with one axis: its samples go to the gyro list, and the expected header names Gx in
    // place of the accel columns.
    Recording tvg371 = accel_recording(QStringLiteral("TVG37x"), QStringLiteral("TVG371"), 0.128, 250);
    tvg371.rate_code = 15;
    QTest::newRow("TVG37x TVG371") << tvg371 << QStringLiteral("Time(s),Gx(deg/s),Temp(dec C)");
}

// A record file of multi-sample blocks decodes to one time and one raw value per sample, and
// exports one row per sample, in the header's units.
void TestRecordFile::multi_sample_file_loads_and_exports_exactly()
{
    // Works in two passes over one file: a plain load that must leave raw codes in the lists, then
    // an export that must write scaled rows and leave those lists alone. The same stream
    // description gives the expected values of both.
    QFETCH(Recording, recording);
    QFETCH(QString, header);
    const SensorCatalogue::Entry* entry = SensorCatalogue::find(recording.family);
    QVERIFY(entry);
    QVERIFY2(entry->can_build(), "the family's class is not part of the program");
    const QString path = dir.filePath(QStringLiteral("blocks.klr"));
    QTXB txb(1);
    const Load load = load_recording(txb, path, recording);
    QVERIFY(load.finished);
    QVERIFY(txb.sensor);
    const EmuStreamService::Stream stream = EmuRecordFile::block_stream(recording);
    // Guards the comparisons below against a recording so short that they would prove little.
    QVERIFY(stream.count >= 10);
    // Scales built without a sensor leave the raw codes; further down the sensor's own scales turn
    // the same samples into the units of the CSV header.
    const txb_test::StreamSamples raw = txb_test::expected_samples(stream, txb_test::StreamScales());
    const int blocks = stream.count;
    QCOMPARE(txb.time_series, raw.times);
    for (int axis = 0; axis < 3; ++axis)
        QCOMPARE(txb.accel_series[axis], raw.accel[axis]);
    QCOMPARE(txb.gyro_series[0], raw.gyro);
    QCOMPARE(txb.temperature_series, raw.temperature);
    // One interrupt entry per block, from its status byte.
    const int lines = txb.sensor->interrupt_mask ? blocks : 0;
    QCOMPARE(txb.interrupt_time_series.size(), lines);
    // The first line is bit 0 of the status, so a status of 0x02 must give zeros here and 0x01
    // ones.
    if (lines)
        QCOMPARE(txb.interrupt_series[0], QList<uint8_t>(lines, recording.block_status & 1));
    QString report;
    if (!raw.accel[0].isEmpty())
        report += QStringLiteral("Total loaded Accel samples: %1\r\n").arg(raw.size());
    if (!raw.gyro.isEmpty())
        report += QStringLiteral("Total loaded Gyro samples: %1\r\n").arg(raw.size());
    if (lines)
        report += QStringLiteral("Total loaded Interrupt line states in data packets: %1\r\n").arg(lines);
    QCOMPARE(outcome(load.events), QStringList() << QStringLiteral("sensor_model_detected(0)")
                                                 << message_event(QStringLiteral("Load report"), report)
                                                 << QStringLiteral("FileLoaded(false)"));

    // Set after the load and before the export: the export takes its target from here, and its
    // sensor from the load that came first.
    txb.data_file_name = dir.filePath(QStringLiteral("blocks.csv"));
    const Load exported = run_load(txb, path, true);
    QVERIFY(exported.finished);
    QCOMPARE(txb.data_lines, uint64_t(raw.size()));
    const txb_test::StreamSamples live = txb_test::expected_samples(stream, txb_test::StreamScales::of(*txb.sensor));
    const QStringList rows = lines_of(txb.data_file_name);
    QCOMPARE(rows.value(0), header);
    // A mismatch ends the test here, so the loop below never indexes past the rows that were read.
    QCOMPARE(rows.size() - 1, live.size());
    for (int i = 0; i < live.size(); ++i)
        QCOMPARE(rows[i + 1], txb_test::expected_row(live, i, stream.type));
    // The lists still hold the raw codes, once.
    QCOMPARE(txb.time_series, raw.times);
    QCOMPARE(txb.accel_series[0], raw.accel[0]);
}

void TestRecordFile::reports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("events");
    const QString detected = QStringLiteral("sensor_model_detected(0)");
    const QString end = QStringLiteral("FileLoaded(false)");
    const auto report = [](const QString& text) { return message_event(QStringLiteral("Load report"), text); };

    const Recording three = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 3.0 / 800, 800);
    QTest::newRow("sensor report and 3 one-sample blocks")
        << EmuRecordFile::bytes(three)
        << QStringList{detected, report(QStringLiteral("Total loaded Accel samples: 3\r\nTotal loaded Interrupt line states in data packets: 3\r\n")), end};

    // A block rate of 0 leaves the sensor report alone in the file. With a sensor but no samples
    // the load says so in a message; a file with neither, such as the empty one below, ends
    // without any.
    Recording nothing = three;
    nothing.rate_hz = 0;
    QTest::newRow("sensor report, no samples")
        << EmuRecordFile::bytes(nothing) << QStringList{detected, report(QStringLiteral("File is empty or corrupted.")), end};

    Recording magnets;
    magnets.sensor_report = false;
    magnets.rate_hz = 0;
    magnets.magnet_rate_hz = 10;
    QTest::newRow("magnetometer samples without a sensor report")
        << EmuRecordFile::bytes(magnets)
        << QStringList{report(QStringLiteral("Total loaded Magnet samples: 10") + no_magnet_configuration), end};
    // A file that says its range: nothing to add.
    QTest::newRow("magnetometer samples after their configuration")
        << EmuFrame::encode('m', 'A', QByteArray::fromHex("0008000001")) + EmuRecordFile::bytes(magnets)
        << QStringList{QStringLiteral("magnet_configuration_updated()"), report(QStringLiteral("Total loaded Magnet samples: 10")), end};

    Recording no_report = three;
    // Data blocks and interrupt samples are both dropped when no sensor was reported, and the load
    // then ends without a message.
    no_report.sensor_report = false;
    no_report.interrupt_rate_hz = 800;
    QTest::newRow("sensor data without a sensor report") << EmuRecordFile::bytes(no_report) << QStringList{end};
    QTest::newRow("empty file") << QByteArray() << QStringList{end};

    Recording detached = three;
    // Status 4 is announced as not detected. Status 2, in the next case, is announced through the
    // detected signal, yet its blocks are not taken either, so neither load gives a report.
    detached.sensor_status = 4;
    QTest::newRow("sensor detached") << EmuRecordFile::bytes(detached)
                                     << QStringList{QStringLiteral("sensor_model_not_detected(4)"), end};
    Recording not_initialised = three;
    not_initialised.sensor_status = 2;
    QTest::newRow("sensor not initialised")
        << EmuRecordFile::bytes(not_initialised) << QStringList{QStringLiteral("sensor_model_detected(2)"), end};

    // Ten blocks, with 5 bytes missing at the end. The last frame never completes, which leaves 9
    // samples and 9 line states.
    const Recording ten = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 10.0 / 800, 800);
    QTest::newRow("cut inside the last frame")
        << EmuRecordFile::bytes(ten).chopped(5)
        << QStringList{detected, report(QStringLiteral("Total loaded Accel samples: 9\r\nTotal loaded Interrupt line states in data packets: 9\r\n")), end};
    QTest::newRow("cut inside the sensor report") << EmuRecordFile::bytes(ten).left(20) << QStringList{end};

    QByteArray noise(30000, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so the expected outcome cannot change by
    // chance.
    QRandomGenerator random(9);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << QStringList{end};

    // Samples before the sensor report are ignored.
    Recording late = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 4.0 / 800, 800);
    // 200000 units of 10 us are 2 s. Had the three early blocks been taken as well, the report
    // would count 7 samples instead of 4.
    late.start_ticks = 200000;
    QTest::newRow("blocks before the sensor report")
        << EmuRecordFile::bytes(no_report) + EmuRecordFile::bytes(late)
        << QStringList{detected, report(QStringLiteral("Total loaded Accel samples: 4\r\nTotal loaded Interrupt line states in data packets: 4\r\n")), end};
}

void TestRecordFile::damaged_files_count_what_they_lost_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("samples");      // of the 100 blocks written
    QTest::addColumn<int>("good_frames");  // the sensor report counts too
    QTest::addColumn<int>("bad_frames");
    QTest::addColumn<bool>("cut_short");

    const Recording hundred = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 100.0 / 800, 800);
    QByteArray strays;
    {
        int blocks = 0;
        // One stray byte goes in ahead of blocks 10, 20 and so on up to 100, ten in all. The
        // expected counts show that the parser skips them without noting a bad frame: 100 blocks
        // and the sensor report are 101 good ones.
        EmuRecordFile::for_each_message(hundred, [&](uint8_t cmd, uint8_t sub, const QByteArray& payload) {
            if (cmd == 'S' && sub == 0xE2 && blocks++ % 10 == 9)
                strays += char(0xAA);
            strays += EmuFrame::encode(cmd, sub, payload);
        });
    }
    QTest::newRow("stray 0xAA before every 10th frame") << strays << 100 << 101 << 0 << false;
    // Bytes 4 and 5 of the frame are its length field. Just this one block may be lost: 99
    // samples, 100 good frames with the sensor report, and one bad frame.
    QTest::newRow("20th block claims 65535 bytes")
        << file_with_block(hundred, 19, [](QByteArray frame) { return frame.replace(4, 2, "\xFF\xFF"); })
        << 99 << 100 << 1 << false;

    // Cut at 60 %: the blocks whose frames lie whole before the cut load, the one it cuts is lost.
    const QByteArray whole = EmuRecordFile::bytes(hundred);
    // Offsets of the first byte after each block's frame. The sizes of all frames are added up,
    // the sensor report included, so that the offsets are true positions in the file.
    QList<qsizetype> block_ends;
    {
        qsizetype end = 0;
        EmuRecordFile::for_each_message(hundred, [&](uint8_t cmd, uint8_t sub, const QByteArray& payload) {
            end += EmuFrame::encode(cmd, sub, payload).size();
            if (cmd == 'S' && sub == 0xE2)
                block_ends << end;
        });
    }
    qsizetype cut = whole.size() * 6 / 10;
    if (block_ends.contains(cut))
        cut -= 3;  // inside a frame, not between two
    // A block counts when its end lies at or before the cut. The expected good frames are one
    // more, for the sensor report. The frame that was cut is not counted as bad;
    // loaded_file_cut_short tells of it instead.
    const int complete = int(std::count_if(block_ends.cbegin(), block_ends.cend(), [cut](qsizetype end) { return end <= cut; }));
    QVERIFY(complete > 50 && complete < 70);
    QTest::newRow("cut at 60 %") << whole.left(cut) << complete << complete + 1 << 0 << true;
}

// What a damaged file loses is what its damage hit, and its counts say so: every good frame after
// a stray byte or a frame claiming an impossible length is decoded.
void TestRecordFile::damaged_files_count_what_they_lost()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, samples);
    QFETCH(int, good_frames);
    QFETCH(int, bad_frames);
    QFETCH(bool, cut_short);

    const QString path = write_file(dir, QStringLiteral("damaged.klr"), bytes);
    QTXB txb(1);
    const Load load = run_load(txb, path);
    QVERIFY(load.finished);
    QCOMPARE(txb.time_series.size(), qsizetype(samples));
    QCOMPARE(txb.parser.good_frames, good_frames);
    QCOMPARE(txb.parser.bad_frames, bad_frames);
    QCOMPARE(txb.loaded_file_cut_short, cut_short);
    // The marker stands twice in the text and one arg call fills both, since each block gives one
    // sample and one line state.
    QVERIFY(outcome(load.events).contains(
        message_event(QStringLiteral("Load report"), QStringLiteral("Total loaded Accel samples: %1\r\nTotal loaded "
                                                                    "Interrupt line states in data packets: %1\r\n")
                                                         .arg(samples))));
}

// Each file gives its report; whatever it held, the program goes on loading files.
void TestRecordFile::reports()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, events);
    const QString path = write_file(dir, QStringLiteral("case.klr"), bytes);
    QTXB txb(1);
    const Load load = run_load(txb, path);
    QVERIFY(load.finished);
    QCOMPARE(outcome(load.events), events);
    QVERIFY(!txb.loading_record_file());

    const Recording clean = accel_recording(QStringLiteral("TVA69x"), QStringLiteral("TVA692"), 0.5, 200);
    const QString clean_path = dir.filePath(QStringLiteral("after.klr"));
    QVERIFY(EmuRecordFile::write(clean_path, clean));
    // On the used decoder only the end of the second load is checked, because its lists still hold
    // what the first file left. The fresh decoder below gives the full report to compare.
    const Load again = run_load(txb, clean_path);
    QVERIFY(again.finished);
    QVERIFY(again.events.last().startsWith(QLatin1String("FileLoaded(")));
    QTXB fresh(1);
    const Load other = run_load(fresh, clean_path);
    QVERIFY(other.finished);
    // Mask 0x03 stands for a sensor with two interrupt lines, so the 100 blocks are expected to
    // give 100 line states.
    QCOMPARE(outcome(other.events),
             QStringList() << QStringLiteral("sensor_model_detected(0)")
                           << message_event(QStringLiteral("Load report"), expected_of(clean, 0x03).report())
                           << QStringLiteral("FileLoaded(false)"));
}

// A decoder that loads a second file takes that file's sensor, whatever the first one reported.
void TestRecordFile::each_file_is_decoded_by_its_own_sensor()
{
    const Recording first = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 0.1, 800);
    const Recording second = accel_recording(QStringLiteral("TVA69x"), QStringLiteral("TVA692"), 0.5, 200);
    QTXB txb(1);
    QVERIFY(load_recording(txb, dir.filePath(QStringLiteral("first.klr")), first).finished);
    // Lists grow from one load to the next. The first file leaves 0.1 s at 800 Hz, that is 80
    // samples, and the second file's samples start right after them.
    const qsizetype before = txb.time_series.size();
    const Load load = load_recording(txb, dir.filePath(QStringLiteral("second.klr")), second);
    QVERIFY(load.finished);
    QVERIFY(outcome(load.events).contains(QStringLiteral("sensor_model_detected(0)")));
    QCOMPARE(txb.sensor->family, QStringLiteral("TVA69x"));
    const Expected e = expected_of(second, txb.sensor->interrupt_mask);
    QCOMPARE(txb.time_series.mid(before), e.times);
    QCOMPARE(txb.accel_series[0].mid(before), e.accel[0]);
}

// The export re-reads the file loaded before and writes what PC recording would have written:
// the data rows in the units the header names, one interrupt row per interrupt sample, one
// magnetometer row per magnetometer sample. The decoder's lists stay as the load left them.
void TestRecordFile::export_writes_rows_in_live_units()
{
    Recording recording = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 1.5, 800);
    recording.interrupt_rate_hz = 120;
    recording.magnet_rate_hz = 40;
    recording.block_status = 0x01;
    const QString path = dir.filePath(QStringLiteral("export.klr"));
    QTXB txb(1);
    const Load load = load_recording(txb, path, recording);
    QVERIFY(load.finished);
    QVERIFY(txb.sensor);
    const Expected e = expected_of(recording, txb.sensor->interrupt_mask);
    // Copies taken before the export, to show afterwards that reading the file again did not
    // append its samples or scale those already there.
    const QList<double> times = txb.time_series;
    const QList<double> accel_x = txb.accel_series[0];
    const QList<uint8_t> lines = txb.interrupt_series[0];
    const QList<double> magnet_x = txb.magnet_series[0];

    txb.data_file_name = dir.filePath(QStringLiteral("data.csv"));
    txb.interrupt_file_name = dir.filePath(QStringLiteral("interrupts.csv"));
    txb.magnet_file_name = dir.filePath(QStringLiteral("magnet.csv"));
    // These flags ask for the two extra CSV files. They have to be set, like the names, before the
    // export starts.
    txb.record_interrupts = true;
    txb.record_magnet = true;
    const Load exported = run_load(txb, path, true);
    QVERIFY(exported.finished);
    // The second pass reports the same counts as the load but does not announce the sensor again,
    // and the flag in FileLoaded is now true.
    QCOMPARE(outcome(exported.events), QStringList() << message_event(QStringLiteral("Load report"), e.report())
                                                     << QStringLiteral("FileLoaded(true)"));
    QVERIFY(!txb.recording);
    // All writers must be released when the load is announced as done, so the files are closed
    // before they are read below.
    QVERIFY(!txb.data_writer && !txb.interrupt_writer && !txb.magnet_writer);
    QCOMPARE(txb.data_lines, uint64_t(e.times.size()));

    // One copy of the file in the lists, still raw codes.
    QCOMPARE(txb.time_series, times);
    QCOMPARE(txb.accel_series[0], accel_x);
    QCOMPARE(txb.interrupt_series[0], lines);
    QCOMPARE(txb.magnet_series[0], magnet_x);

    const double scale = txb.sensor->accel_scale;
    // With a scale of 1 the raw codes and the exported values would be equal, and the checks below
    // could not tell them apart.
    QVERIFY(scale > 0 && scale != 1.0);
    const QStringList data = lines_of(txb.data_file_name);
    QCOMPARE(data.value(0), QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)"));
    QCOMPARE(data.size() - 1, e.times.size());
    for (int row = 0; row < e.times.size(); ++row) {
        const QStringList fields = data[row + 1].split(QLatin1Char(','));
        QCOMPARE(fields.size(), 4);
        QVERIFY2(near(fields[0], e.times[row]), qPrintable(data[row + 1]));
        for (int axis = 0; axis < 3; ++axis)
            QVERIFY2(near(fields[axis + 1], e.accel[axis][row] * scale), qPrintable(data[row + 1]));
    }

    const QStringList interrupts = lines_of(txb.interrupt_file_name);
    QCOMPARE(interrupts.value(0), QStringLiteral("Time,INT1,IN2"));
    // One row per interrupt sample: the line states carried by blocks are in the decoder's list
    // but not in this file, so the lengths of the two differ.
    QCOMPARE(interrupts.size() - 1, e.interrupt_ticks.size());
    for (int row = 0; row < e.interrupt_ticks.size(); ++row) {
        const uint8_t levels = e.interrupt_levels[row];
        // Bit 0 is the first column and bit 1 the second: levels 0x02 give "0,1" after the time.
        // Five decimals of a second are exactly one unit of 10 us.
        QCOMPARE(interrupts[row + 1], QStringLiteral("%1,%2,%3")
                                          .arg(QString::number(double(e.interrupt_ticks[row]) / 100000.0, 'f', 5))
                                          .arg(levels & 1)
                                          .arg((levels >> 1) & 1));
    }

    const QStringList magnet = lines_of(txb.magnet_file_name);
    QCOMPARE(magnet.value(0), QStringLiteral("Time,Mx,My,Mz"));
    QCOMPARE(magnet.size() - 1, e.magnet_times.size());
    for (int row = 0; row < e.magnet_times.size(); ++row) {
        // Compared as text, so the number formats are part of the check: fixed with 5 decimals for
        // the time, 6 significant digits for each axis.
        QString expected = QString::number(e.magnet_times[row], 'f', 5);
        for (int axis = 0; axis < 3; ++axis)
            expected += QLatin1Char(',') + QString::number(e.magnet[axis][row], 'g', 6);
        QCOMPARE(magnet[row + 1], expected);
    }
}

void TestRecordFile::export_without_a_sensor_writes_the_magnetometer_file()
{
    Recording recording;
    recording.sensor_report = false;
    recording.interrupt_rate_hz = 100;  // ignored without a sensor
    recording.magnet_rate_hz = 50;
    const QString path = dir.filePath(QStringLiteral("magnet_only.klr"));
    QVERIFY(EmuRecordFile::write(path, recording));
    QTXB txb(1);
    QVERIFY(run_load(txb, path).finished);
    // Mask 0 because there is no sensor to take one from; only the magnetometer lists come out
    // filled.
    const Expected e = expected_of(recording, 0);
    txb.data_file_name = dir.filePath(QStringLiteral("magnet_only_data.csv"));
    txb.magnet_file_name = dir.filePath(QStringLiteral("magnet_only.csv"));
    txb.record_magnet = true;
    const Load exported = run_load(txb, path, true);
    QVERIFY(exported.finished);
    QCOMPARE(outcome(exported.events), QStringList() << message_event(QStringLiteral("Load report"), e.report())
                                                     << QStringLiteral("FileLoaded(true)"));
    // The name was set, yet no data file may appear: without a sensor there are no data rows to
    // write.
    QVERIFY(!QFile::exists(txb.data_file_name));
    const QStringList magnet = lines_of(txb.magnet_file_name);
    QCOMPARE(magnet.value(0), QStringLiteral("Time,Mx,My,Mz"));
    QCOMPARE(magnet.size() - 1, 50);
    QCOMPARE(txb.magnet_series[0], e.magnet[0]);
}

void TestRecordFile::export_failures_are_reported_data()
{
    QTest::addColumn<Recording>("recording");
    QTest::addColumn<bool>("load_first");
    QTest::addColumn<bool>("record_magnet");
    QTest::addColumn<QString>("unwritable");  // "data", "magnet" or ""
    QTest::addColumn<QString>("failure");
    const QString no_sensor = QStringLiteral("Export not started: no sensor is detected in the record file.");
    const Recording good = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 0.25, 800);
    // The file does hold a sensor report, but the decoder has not loaded it yet, and the export
    // needs the sensor at its start.
    QTest::newRow("no sensor loaded before the export") << good << false << false << QString() << no_sensor;
    Recording no_report = good;
    no_report.sensor_report = false;
    QTest::newRow("file without a sensor report") << no_report << true << false << QString() << no_sensor;
    // With the magnetometer asked for, an export may start without a sensor. It fails only at the
    // end, when no row has been written.
    QTest::newRow("file without a sensor report or magnetometer samples")
        << no_report << true << true << QString() << QStringLiteral("No row was written");
    QTest::newRow("data file cannot be opened")
        << good << true << true << QStringLiteral("data") << QStringLiteral("Export not started: Cannot open");
    // Without a sensor the magnetometer file is the one the export depends on, so the failure to
    // open it is what gets reported.
    Recording magnets_only = no_report;
    magnets_only.magnet_rate_hz = 20;
    QTest::newRow("magnetometer file cannot be opened")
        << magnets_only << true << true << QStringLiteral("magnet") << QStringLiteral("Export not started: Cannot open");
    // The sensor is known and magnetometer samples are there, but no block. Missing data rows
    // alone are enough to make the export a failure.
    Recording no_data = good;
    no_data.rate_hz = 0;
    no_data.magnet_rate_hz = 20;
    QTest::newRow("no data row") << no_data << true << true << QString() << QStringLiteral("No data row was written to");
}

// An export that wrote nothing usable says so, and is not announced as a saved file.
void TestRecordFile::export_failures_are_reported()
{
    QFETCH(Recording, recording);
    QFETCH(bool, load_first);
    QFETCH(bool, record_magnet);
    QFETCH(QString, unwritable);
    QFETCH(QString, failure);
    const QString path = dir.filePath(QStringLiteral("failing.klr"));
    QVERIFY(EmuRecordFile::write(path, recording));
    QTXB txb(1);
    if (load_first)
        QVERIFY(run_load(txb, path).finished);
    const QList<double> magnet_x = txb.magnet_series[0];
    // A folder's path cannot be opened as a file, whoever runs the test.
    txb.data_file_name = unwritable == QLatin1String("data") ? dir.path() : dir.filePath(QStringLiteral("failing.csv"));
    txb.magnet_file_name =
        unwritable == QLatin1String("magnet") ? dir.path() : dir.filePath(QStringLiteral("failing_magnet.csv"));
    txb.record_magnet = record_magnet;
    const Load exported = run_load(txb, path, true);
    QVERIFY(exported.finished);
    const QStringList events = outcome(exported.events);
    // The failure message and FileLoaded make two events. Without an earlier load the sensor
    // report is new to the decoder and adds a third. The size is checked first because the next
    // line counts back from the end.
    QCOMPARE(events.size(), load_first ? 2 : 3);
    // Only the start of the text is compared, as the rest depends on the path and the system's own
    // wording.
    QVERIFY2(events[events.size() - 2].startsWith(QStringLiteral("Message(\"Export failed\", \"") + failure),
             qPrintable(events.join(QLatin1Char('\n'))));
    QCOMPARE(events.last(), QStringLiteral("FileLoaded(false)"));
    QVERIFY(!txb.recording && !txb.data_writer && !txb.magnet_writer);
    QCOMPARE(txb.magnet_series[0], magnet_x);

    // The decoder goes on: a good export of a good file follows.
    const Recording good = accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 0.1, 800);
    const QString good_path = dir.filePath(QStringLiteral("good.klr"));
    QVERIFY(EmuRecordFile::write(good_path, good));
    QTXB other(1);
    QVERIFY(run_load(other, good_path).finished);
    other.data_file_name = dir.filePath(QStringLiteral("good.csv"));
    const Load saved = run_load(other, good_path, true);
    QVERIFY(saved.finished);
    QCOMPARE(saved.events.last(), QStringLiteral("FileLoaded(true)"));
    // The header and 0.1 s at 800 Hz, which is 80 rows.
    QCOMPARE(lines_of(other.data_file_name).size(), 1 + 80);
}

void TestRecordFile::export_of_a_bad_file_leaves_the_csv_files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");  // "-": no such file; "/": a folder
    QTest::addColumn<QString>("failure");
    // The %1 is filled with the path inside the test, since the folder does not exist yet when the
    // table is built.
    QTest::newRow("missing") << QStringLiteral("missing.klr") << QByteArray("-")
                             << QStringLiteral("Cannot open %1: ") + system_reason(ENOENT);
    // A folder cannot be read as a file, whoever runs the test.
    QTest::newRow("unreadable") << QStringLiteral("folder.klr") << QByteArray("/") << QStringLiteral("Cannot open %1: ");
    QTest::newRow("not a record file") << QStringLiteral("notes.klr") << QByteArray("time,x,y,z\n0,1,2,3\n")
                                       << QStringLiteral("No data row was written to ");
    QTest::newRow("empty") << QStringLiteral("empty.klr") << QByteArray() << QStringLiteral("No data row was written to ");
}

// A file that gives no samples writes no row, so the CSV files the export would have written
// keep what they held before; the message says what was wrong.
void TestRecordFile::export_of_a_bad_file_leaves_the_csv_files()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, failure);
    // A new folder for each row, so a CSV file left by one row cannot satisfy or spoil the checks
    // of the next.
    QTemporaryDir here;
    const QString path = here.filePath(name);
    // Turns the two markers into their cases: "/" makes a folder under the file's name, "-" leaves
    // the name without a file, and anything else, an empty array included, is written as contents.
    if (contents == "/")
        QVERIFY(QDir().mkpath(path));
    else if (contents != "-")
        QVERIFY(!write_file(here, name, contents).isEmpty());

    // A sensor known from a good file, and earlier exports on disk.
    const QString good_path = here.filePath(QStringLiteral("good.klr"));
    QVERIFY(EmuRecordFile::write(good_path, accel_recording(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 0.1, 800)));
    QTXB txb(1);
    QVERIFY(run_load(txb, good_path).finished);
    QCOMPARE(txb.sensor_state, Sensor_Detect_Status::Detected);
    txb.data_file_name = here.filePath(QStringLiteral("data.csv"));
    txb.magnet_file_name = here.filePath(QStringLiteral("magnet.csv"));
    txb.interrupt_file_name = here.filePath(QStringLiteral("interrupts.csv"));
    txb.record_magnet = true;
    txb.record_interrupts = true;
    const QByteArray kept = "Time(s),Ax\n0.1,2.0\n";
    // Only two of the three CSV files exist beforehand. The third, interrupts.csv, is left out so
    // the end of the test can check that a failed export does not create it.
    QVERIFY(!write_file(here, QStringLiteral("data.csv"), kept).isEmpty());
    QVERIFY(!write_file(here, QStringLiteral("magnet.csv"), kept).isEmpty());

    const Load exported = run_load(txb, path, true);
    QVERIFY(exported.finished);
    const QStringList events = outcome(exported.events);
    // The size is tested first, so the access to the last event but one stays inside the list even
    // when events are missing.
    QVERIFY2(events.size() >= 2
                 && events[events.size() - 2].startsWith(QStringLiteral("Message(\"Export failed\", \"") + failure.arg(path)),
             qPrintable(events.join(QLatin1Char('\n'))));
    QCOMPARE(events.last(), QStringLiteral("FileLoaded(false)"));
    QVERIFY(!txb.recording && !txb.data_writer && !txb.magnet_writer && !txb.interrupt_writer);
    for (const char* csv : {"data.csv", "magnet.csv"}) {
        QFile file(here.filePath(QLatin1String(csv)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kept);
    }
    QVERIFY(!QFileInfo::exists(txb.interrupt_file_name));
}

// Files damaged at random: bytes flipped, ranges cut out, ranges repeated, bytes inserted, the
// end cut off. Every load ends, nothing is read out of bounds, and the lists stay aligned.
void TestRecordFile::damaged_files_always_finish()
{
    const QuietWarnings quiet;
    const QStringList families{QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA720"), QStringLiteral("TVA64x(D)"),
                               QStringLiteral("TVA69x")};
    // The seed alone decides the recording and its damage, and it is printed on failure, so a
    // failing case can be repeated on its own.
    for (quint32 seed = 1; seed <= 160; ++seed) {
        QRandomGenerator random(seed);
        Recording recording = accel_recording(families[random.bounded(families.size())], QStringLiteral("TVA647"),
                                              0.05 + random.bounded(0.3), 200 + random.bounded(1000));
        // About half of the files hold no interrupt samples, and the same goes for the
        // magnetometer, so streams appear both mixed and alone.
        recording.interrupt_rate_hz = random.bounded(2) ? 50 + random.bounded(500) : 0;
        recording.magnet_rate_hz = random.bounded(2) ? 10 + random.bounded(100) : 0;
        recording.block_status = uint8_t(random.bounded(8));
        QByteArray bytes = EmuRecordFile::bytes(recording);
        const int damages = 1 + random.bounded(6);
        // A cut or a removal can leave nothing over, and picking a position needs at least one
        // byte, so the loop stops at an empty array.
        for (int d = 0; d < damages && !bytes.isEmpty(); ++d) {
            const int at = random.bounded(int(bytes.size()));
            // The length never reaches past the end: with 100 bytes and position 99, the bound is
            // 1 and the length comes out as 1.
            const int length = 1 + random.bounded(std::min<int>(300, int(bytes.size()) - at));
            switch (random.bounded(5)) {
            case 0:
                // Flips exactly one bit, the smallest damage there is.
                bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
                break;
            case 1:
                bytes.remove(at, length);
                break;
            case 2:
                // The range is copied before it is inserted, so the file holds the same bytes
                // twice in a row, which can repeat whole frames.
                bytes.insert(at, bytes.mid(at, length));
                break;
            case 3:
                for (int k = 0; k < length; ++k)
                    bytes.insert(at, char(random.bounded(256)));
                break;
            default:
                // Position 0 empties the file, which must load to its end like the others.
                bytes.truncate(at);
                break;
            }
        }
        const QString path = write_file(dir, QStringLiteral("damaged.klr"), bytes);
        QTXB txb(1);
        const Load load = run_load(txb, path);
        QVERIFY2(load.finished, qPrintable(QStringLiteral("seed %1").arg(seed)));
        QCOMPARE(load.events.last(), QStringLiteral("FileLoaded(false)"));
        // Frames may be lost in any number, but a block must be taken whole or not at all.
        // Different lengths would pair samples with the wrong times.
        for (int axis = 0; axis < 3; ++axis)
            QCOMPARE(txb.accel_series[axis].size(), txb.time_series.size());
        QCOMPARE(txb.magnet_series[0].size(), txb.magnet_time_series.size());
        // Every eighth seed, 20 files in all, is exported too. Whether the export succeeds depends
        // on the damage, so the check is that it ends and releases its writers.
        if (seed % 8 == 0) {
            // The export pass over the same damage.
            txb.data_file_name = dir.filePath(QStringLiteral("damaged.csv"));
            txb.interrupt_file_name = dir.filePath(QStringLiteral("damaged_interrupts.csv"));
            txb.record_interrupts = true;
            const Load exported = run_load(txb, path, true);
            QVERIFY2(exported.finished, qPrintable(QStringLiteral("seed %1").arg(seed)));
            QVERIFY(!txb.recording && !txb.data_writer && !txb.interrupt_writer);
        }
    }
}

// Frames with correct sums but hostile payloads: every message the dispatcher knows, each with a
// random length (empty, short, long) and random bytes, after a real sensor report.
void TestRecordFile::hostile_frames_always_finish()
{
    const QuietWarnings quiet;
    // One of the data-block types, 0xE2, stands three times among the 24 pairs, so about one
    // message in eight is such a block.
    const QList<QPair<uint8_t, uint8_t>> pairs{
        {'S', 0xDE}, {'S', 0xE2}, {'S', 0xE2}, {'S', 0xE2}, {'S', 0xCC}, {'S', 0xE0}, {'S', 0xE1}, {'S', 0xE3},
        {'S', 0xE4}, {'S', 'A'},  {'S', 'U'},  {'m', 0x10}, {'m', 'A'},  {'m', 'R'},  {'M', 'B'},  {'s', 0xCD},
        {'s', 0xCF}, {'s', 0xF7}, {'s', 0xFC}, {0x97, 0x00}, {0x97, 0x01}, {0xFF, 0x13}, {0xFF, 0x18}, {'c', 0xCA}};
    const QStringList families{QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA720"), QStringLiteral("TVA64x(D)"),
                               QStringLiteral("TVA69x"), QStringLiteral("unknown")};
    for (quint32 seed = 1; seed <= 120; ++seed) {
        QRandomGenerator random(1000 + seed);
        // At least half of the files report status 0, so their blocks get as far as being decoded;
        // the others draw a status from 0 to 5.
        QByteArray bytes = EmuFrame::encode(
            'S', 0xDE,
            EmuSensorService::report_payload(uint8_t(random.bounded(2) ? 0 : random.bounded(6)),
                                             {{families[random.bounded(families.size())],
                                               {QStringLiteral("TVA685"), QStringLiteral("TVA647")}}}));
        const int messages = 20 + random.bounded(200);
        for (int m = 0; m < messages; ++m) {
            const auto pair = pairs[random.bounded(pairs.size())];
            // One message in four may be up to 1099 bytes long. The others have 0 to 23 bytes,
            // around the point where a payload is too short for its fields.
            const int length = random.bounded(4) == 0 ? random.bounded(1100) : random.bounded(24);
            QByteArray payload(length, Qt::Uninitialized);
            for (char& byte : payload)
                byte = char(random.bounded(256));
            // The encoder adds the framing and sums, so the parser accepts the message and the
            // random bytes reach the code that reads payloads.
            bytes += EmuFrame::encode(pair.first, pair.second, payload);
        }
        const QString path = write_file(dir, QStringLiteral("hostile.klr"), bytes);
        QTXB txb(1);
        const Load load = run_load(txb, path);
        QVERIFY2(load.finished, qPrintable(QStringLiteral("seed %1").arg(seed)));
        QVERIFY(load.events.last().startsWith(QLatin1String("FileLoaded(")));
        for (int axis = 0; axis < 3; ++axis)
            QCOMPARE(txb.accel_series[axis].size(), txb.time_series.size());
    }
}

// Makes the application object whose event loop the loads depend on, then runs the slots. The
// include after it is needed because a class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_MAIN(TestRecordFile)
#include "tst_record_file.moc"
