#include "QTXB.h"

#include <QCoreApplication>
#include <QEvent>

#include "CsvLayout.h"
#include "QCsvWriter.h"
#include "QFileAsync.h"
#include "QPayload.h"
#include "QSensors.h"
#include "SensorCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

// --- Record-file loading ------------------------------------------------------------------
// The reader thread reads the file and waits while each chunk is parsed here, in the main
// thread, so the lists and the sensor object are only ever touched by this thread.

namespace {

// Asks for large pages behind the part of a list's room that the rest of the file is expected
// to fill: a long file's lists take hundreds of megabytes, and bringing them in 4-KiB page by
// page costs more than decoding the samples. Only whole large pages inside that part are
// advised, so a list that fills what was projected holds no more memory than before.
void advise_large_pages(const void* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + large - 1) & ~(large - 1);
    const std::uintptr_t last = (start + bytes) & ~(large - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint: failure changes nothing
#else
    (void)begin;
    (void)bytes;
#endif
}

}  // namespace

template <typename F>
void QTXB::for_each_series(F&& f)
{
    f(time_series);
    f(interrupt_time_series);
    for (int axis = 0; axis < 3; ++axis) {
        f(angular_accel_series[axis]);
        f(accel_series[axis]);
        f(gyro_series[axis]);
        f(interrupt_series[axis]);
        f(magnet_series[axis]);
    }
    f(temperature_series);
    f(external_adc_series);
    f(magnet_time_series);
    f(magnet_temperature_series);
    f(magnet_norm_series);
    f(last_time);
    f(accel_norm);
    f(angular_accel_norm);
    f(last_temperature);
    f(last_magnet_temperature);
    f(last_external_adc);
    f(last_rate_code);
    f(last_status);
    f(interrupt_stream_samples);
    f(interrupt_block_states);
}

void QTXB::swap_samples(SampleStash& stash)
{
    std::size_t values = 0, levels = 0, newest = 0, codes = 0;
    const auto slot = [](auto& stored, std::size_t& index) -> auto& {
        if (stored.size() <= index)
            stored.resize(index + 1);
        return stored[index++];
    };
    for_each_series([&](auto& member) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<T, QList<double>>) {
            member.swap(slot(stash.values, values));
        } else if constexpr (std::is_same_v<T, QList<uint8_t>>) {
            member.swap(slot(stash.levels, levels));
        } else if constexpr (std::is_same_v<T, double>) {
            std::swap(member, slot(stash.newest, newest));
        } else {
            uint64_t& stored = slot(stash.codes, codes);
            const uint64_t value = member;
            member = T(stored);
            stored = value;
        }
    });
}

bool QTXB::load_record_file(const QString& path, bool export_csv)
{
    if (file_reader)
        return false;
    auto* reader = new QFileAsync(path);
    file_reader = reader;
    connect(reader, &QFileAsync::PacketLoaded, this,
            [this](QByteArray bytes) { parser.parse(bytes); }, Qt::BlockingQueuedConnection);
    connect(reader, &QFileAsync::Progress, this, &QTXB::on_load_progress);
    connect(reader, &QThread::finished, this, &QTXB::on_load_finished);

    // An export re-reads a file whose samples the lists may already hold. Its pass decodes
    // into empty lists, as a first load would (so its report counts the file once), in the
    // units the CSV headers name; the lists as they were come back at its end.
    export_pass = export_csv;
    export_errors.clear();
    sensor_change = SensorChange();  // each pass decodes the file from its start
    frames_before_pass = parser.good_frames;
    lost_before_pass = parser.bad_frames;
    if (export_csv) {
        export_path = path;
        if (!reader->file.isOpen()) {
            export_errors << QStringLiteral("Cannot open %1: %2").arg(path, reader->file.errorString());
        } else if (const QString change = record_file_change(path, false); !change.isEmpty()) {
            export_errors << change;
            reader->file.close();  // nothing is read, so nothing is written
        }
        export_stash = std::make_unique<SampleStash>();
        swap_samples(*export_stash);
        export_errors_connection = connect(this, &QTXB::recording_failed, this,
                                           [this](const QString& text) { export_errors << text; });
    } else {
        loaded_path = path;
        loaded_stamp = UserFile::stamp(path);
        // A file's samples are decoded only by the sensor that file reports, not by one an
        // earlier file of this object reported.
        sensor_state = Sensor_Detect_Status::Unknown;
        file_sensor_detected = false;
        range_statements.clear();
    }
    // The blocks are cut for the sensor the pass starts with: none before a load meets the
    // file's own report, the loaded file's sensor for an export.
    follow_dispatched_sensor();
    set_recording(export_csv && export_errors.isEmpty());

    reader->start(QThread::InheritPriority);
    return true;
}

QString QTXB::record_file_change(const QString& path, bool during_export) const
{
    if (path != loaded_path || UserFile::stamp(path) == loaded_stamp)
        return QString();
    if (during_export)
        return QStringLiteral("%1 changed while it was exported: the CSV files do not hold the file as it was "
                              "loaded. Load it again, then export it.")
            .arg(path);
    return QStringLiteral("%1 has changed since it was loaded (its size or modification time differs). Load it "
                          "again, then export it; no file was written.")
        .arg(path);
}

void QTXB::on_load_progress(size_t loaded, size_t total)
{
    reserve_series_for(loaded, total);
    emit Report(QString::number(loaded) + QLatin1String(" of ") + QString::number(total) +
                QLatin1String(" bytes parsed"));
    emit Progress(total != 0 ? loaded * 100 / total : 100);
}

void QTXB::reserve_series_for(size_t loaded, size_t total)
{
    // A long file grows each list to millions of entries. Left to itself a list grows by
    // reallocation, which copies it again and again; here each list is given, once its
    // density is known, the room the rest of the file will probably need, and grows by copying
    // only when the file turns out denser than it began.
    if (loaded < 4 * size_t(QFileAsync::chunk_size) || loaded >= total)
        return;
    for_each_series([&](auto& member) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (!std::is_arithmetic_v<T>) {
            const double projected = double(member.size()) * double(total) / double(loaded);
            if (projected > double(member.capacity()) && projected < double(std::numeric_limits<qsizetype>::max() / 16)) {
                member.reserve(qsizetype(projected * 1.05) + 1024);
                advise_large_pages(member.constData() + member.size(),
                                   std::size_t(qsizetype(projected) - member.size()) * sizeof(*member.constData()));
            }
        }
    });
}

void QTXB::on_load_finished()
{
    file_reader = nullptr;  // the reader deletes itself
    // Nothing more comes: a frame still open is cut short, and any good frame inside its bytes
    // is decoded now.
    loaded_file_cut_short = parser.end_of_stream();
    // The samples were decoded for the file's sensor, detected and initialised: that is what
    // the view and a later export go by, whether the file ends with the sensor detached or
    // goes on to another sensor.
    if (file_sensor_detected && sensor)
        sensor_state = Sensor_Detect_Status::Detected;

    QString report;
    // Sets the flags of a group's three axes, from its first.
    const auto group = [&](qsizetype count, ChannelFlag first, const char* text, bool line_end) {
        if (count == 0)
            return;
        for (int axis = 0; axis < 3; ++axis)
            channel_flags[first + axis] = true;
        report += QLatin1String(text) + QString::number(count);
        if (line_end)
            report += QLatin1String("\r\n");
    };
    group(accel_series[0].size(), accel_flag, "Total loaded Accel samples: ", true);
    group(angular_accel_series[0].size(), angular_accel_flag, "Total loaded angular_Accel samples: ", true);
    group(gyro_series[0].size(), gyro_flag, "Total loaded Gyro samples: ", true);
    // The lines' series holds two things: the samples of the interrupt stream (what a card
    // recording counts and an export writes as rows) and the line states the data blocks carry.
    if (!interrupt_series[0].isEmpty()) {
        for (int line = 0; line < 3; ++line)
            channel_flags[interrupt_flag + line] = true;
    }
    if (interrupt_stream_samples != 0)
        report += QLatin1String("Total loaded Interrupt samples: ") + QString::number(interrupt_stream_samples) +
                  QLatin1String("\r\n");
    if (interrupt_block_states != 0)
        report += QLatin1String("Total loaded Interrupt line states in data packets: ") +
                  QString::number(interrupt_block_states) + QLatin1String("\r\n");
    group(magnet_series[0].size(), magnet_flag, "Total loaded Magnet samples: ", false);
    if (!magnet_series[0].isEmpty() && !magnet_temperature_series.isEmpty())
        channel_flags[magnet_temperature_flag] = true;
    // The range comes only from a magnetometer configuration message: without one in the file
    // the values are read at the scale the decoder starts with.
    if (!magnet_series[0].isEmpty() && magnet_range == 0)
        report += QStringLiteral("\r\nThe file holds no magnetometer configuration: its magnet values assume the "
                                 "\u00B116 gauss range (1/1711 gauss per LSB).");

    if (sensor_change.frame != 0) {
        if (!report.isEmpty() && !report.endsWith(QLatin1String("\r\n")))
            report += QLatin1String("\r\n");
        report += sensor_change_report();
    }

    if (export_pass) {
        if (const QString change = record_file_change(export_path, true); !change.isEmpty() && export_errors.isEmpty())
            export_errors << change;
        const QString failure = finish_export();
        if (!failure.isEmpty()) {
            emit Message(QStringLiteral("Export failed"), failure);
            emit FileLoaded(false);
            return;
        }
        emit Message(QStringLiteral("Load report"), report);
        emit FileLoaded(true);
        return;
    }

    if (report.isEmpty()) {
        // Without a usable sensor report there is nothing to say: the caller tells the user.
        if (sensor_state != Sensor_Detect_Status::Detected) {
            emit FileLoaded(recording);
            set_recording(false);
            return;
        }
        report = QStringLiteral("File is empty or corrupted.");
    }
    emit Message(QStringLiteral("Load report"), report);
    emit FileLoaded(recording);
    set_recording(false);
}

QTXB::PassFrames QTXB::pass_frames() const
{
    PassFrames frames;
    frames.valid = parser.good_frames - frames_before_pass;
    frames.lost = parser.bad_frames - lost_before_pass + (loaded_file_cut_short ? 1 : 0);
    frames.change_frame = sensor_change.frame;
    frames.loaded_valid = sensor_change.frame != 0 ? sensor_change.frame - 1 : frames.valid;
    frames.loaded_lost = sensor_change.frame != 0 ? sensor_change.lost : frames.lost;
    return frames;
}

QString QTXB::sensor_change_report() const
{
    const QSensors::Family_t& loaded = sensor->catalogue->first();
    QString text = QStringLiteral("The file changes sensor at packet %1: after %2 (%3) it reports %4 (%5). Only the "
                                  "packets before it are loaded")
                       .arg(QString::number(sensor_change.frame), loaded.name, loaded.models.first(),
                            sensor_change.family, sensor_change.model);
    if (!time_series.isEmpty())
        text += QStringLiteral(" (up to %1 s)").arg(time_series.last(), 0, 'f', 5);
    return text + QStringLiteral("; the rest of the file is not loaded.");
}

QString QTXB::finish_export()
{
    // A file that stopped the recording has said why; the files are complete on disk before
    // the end is announced.
    const bool written = recording;
    const bool data_file_open = data_writer != nullptr;
    set_recording(false);
    end_export_pass();

    QStringList failures = export_errors;
    export_errors.clear();
    if (failures.isEmpty() && !written)
        failures << QStringLiteral("No file was written.");
    if (failures.isEmpty() && data_file_open && data_lines == 0)
        failures << QStringLiteral("No data row was written to %1: the file holds no sensor data after its "
                                   "sensor report.").arg(data_file_name);
    if (failures.isEmpty() && data_lines + interrupt_lines + magnet_lines == 0)
        failures << QStringLiteral("No row was written: the file holds no samples to export.");
    // What a failure left behind, file by file: a stopped pass leaves every file short.
    if (const QString left = files_left_report(!written); !failures.isEmpty() && !left.isEmpty())
        failures << left;
    return failures.join(QLatin1String("\r\n"));
}

void QTXB::end_export_pass()
{
    if (!export_pass)
        return;
    disconnect(export_errors_connection);
    export_pass = false;
    swap_samples(*export_stash);
    export_stash.reset();
}

void QTXB::stop_record_file_load()
{
    if (!file_reader)
        return;
    QFileAsync* reader = file_reader;
    file_reader = nullptr;
    // The reader may be waiting for a chunk to be parsed by this (the main) thread. Once it is
    // cut off from this object and its waiting call is dropped (which releases it), nothing
    // can make it wait for this thread again, so waiting for it here cannot deadlock.
    reader->requestInterruption();
    disconnect(reader, nullptr, this, nullptr);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    reader->wait();
    delete reader;
    end_export_pass();
}

// --- The accelerometer range of a record file --------------------------------------------
// The file itself tells the range only where it holds the range register's value or, for an
// analog part, the range pins of its blocks; what a statement means for the model the user
// picks is the view's business. Only the bits of the range setting are kept, so that another
// setting sharing the register or the pins makes no statement.

namespace {

uint16_t range_bits(const QSensors::Setting_t& range)
{
    uint16_t bits = 0;
    for (uint16_t mask : range.masks)
        bits |= mask;
    return bits;
}

}  // namespace

void QTXB::note_range_register()
{
    if (mode != RecordFile || export_pass || !sensor || SensorCatalogue::is_analog(sensor->type))
        return;
    const QSensors::Setting_t& range = sensor->settings[QSensors::slot_accel_range];
    if (range_bits(range) == 0)
        return;
    if (const QRegistry::Register_t* held = registry.find_register(range.address))
        note_range(held->value & range_bits(range), false);
}

bool QTXB::states_range(const QRegistry::Values& carried) const
{
    if (!sensor)
        return false;
    const QSensors::Setting_t& range = sensor->settings[QSensors::slot_accel_range];
    if (range_bits(range) == 0)
        return true;
    return std::any_of(carried.cbegin(), carried.cend(),
                       [&range](const std::pair<uint16_t, uint16_t>& value) { return value.first == range.address; });
}

void QTXB::note_range_pins(uint8_t status)
{
    if (mode != RecordFile || export_pass || !sensor || !SensorCatalogue::is_analog(sensor->type))
        return;
    const uint16_t bits = range_bits(sensor->settings[QSensors::slot_accel_range]);
    if (bits != 0)
        note_range(status & bits, true);
}

void QTXB::note_range(uint16_t bits, bool pins)
{
    if (!range_statements.isEmpty() && range_statements.last().bits == bits && range_statements.last().pins == pins)
        return;
    range_statements.append({time_series.size(), bits, pins});
}

const QTXB::AccelSpan* QTXB::accel_span_at(qsizetype sample) const
{
    if (accel_spans.isEmpty())
        return nullptr;
    const auto after = std::upper_bound(accel_spans.cbegin(), accel_spans.cend(), sample,
                                        [](qsizetype at, const AccelSpan& span) { return at < span.first_sample; });
    return after == accel_spans.cbegin() ? &accel_spans.first() : &*(after - 1);
}

void QTXB::apply_block_scales(QPayload& block) const
{
    if (decodes_raw_codes()) {
        block.apply_scales(QPayload::Scales());
        return;
    }
    QPayload::Scales scales = QPayload::Scales::of(*sensor);
    if (export_pass) {
        if (const AccelSpan* span = accel_span_at(time_series.size()))
            scales.accel = span->scale;
    }
    block.apply_scales(scales);
}

void QTXB::add_range_column(QByteArray& rows) const
{
    const AccelSpan* span = export_pass ? accel_span_at(time_series.size() - 1) : nullptr;
    if (!span || rows.isEmpty())
        return;
    const QByteArray field = ',' + QByteArray::number(span->range_g, 'g', 6);
    // In place, from the back: the rows' room is kept for the next block.
    qsizetype read = rows.size();
    const qsizetype lines = rows.count('\n');
    rows.resize(read + lines * field.size());
    char* const data = rows.data();
    qsizetype write = rows.size();
    while (read > 0) {
        const char c = data[--read];
        data[--write] = c;
        if (c == '\n') {
            write -= field.size();
            std::memcpy(data + write, field.constData(), std::size_t(field.size()));
        }
    }
}
