#include "QTXB.h"

#include <QDebug>

#include "CsvLayout.h"
#include "QCsvWriter.h"
#include "QPayload.h"
#include "QSensors.h"
#include "SensorCatalogue.h"
#include "SettingSync.h"
#include "QTXB_bytes.h"
#include "UserLog.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using namespace txb_bytes;

// --- Sensor streams and reports -----------------------------------------------------------
// Each stream handler starts with its gate: poll() re-asks what is still unanswered, and the
// samples count only once a sensor is detected and initialised.

namespace {

// The catalogue of a detected sensor report: block 1 (lines of TAB-separated model names,
// each line ended by LF) and block 2 (family names, each ended by TAB), each after its length
// byte. Text after the last LF or TAB is not part of a record. False with `error` set when the
// report cannot name a sensor: a block past the payload's end, no complete line, or more names
// than lines.
bool parse_sensor_report(const Payload& payload, QList<QSensors::Family_t>& catalogue, QString& error)
{
    const std::size_t size = payload.size();
    if (size < 2) {
        error = QStringLiteral("it has no catalogue block");
        return false;
    }
    const std::size_t lines_length = payload[1];
    const std::size_t lines_at = 2;
    if (size < lines_at + lines_length + 1) {
        error = QStringLiteral("its %1-byte catalogue block runs past the end of the %2-byte payload")
                    .arg(lines_length)
                    .arg(size);
        return false;
    }
    const std::size_t names_length = payload[lines_at + lines_length];
    const std::size_t names_at = lines_at + lines_length + 1;
    if (size < names_at + names_length) {
        error = QStringLiteral("its %1-byte family-name block runs past the end of the %2-byte payload")
                    .arg(names_length)
                    .arg(size);
        return false;
    }

    QList<QSensors::Family_t> records;
    QSensors::Family_t record;
    QString text;
    for (std::size_t i = lines_at; i < lines_at + lines_length; ++i) {
        const uint8_t byte = payload[i];
        if (byte == '\t' || byte == '\n') {
            record.models.append(text);
            text.clear();
            if (byte == '\n') {
                records.append(record);
                record = QSensors::Family_t();
            }
        } else {
            text.append(QChar(byte));
        }
    }
    if (records.isEmpty()) {
        error = QStringLiteral("its catalogue holds no complete line");
        return false;
    }

    qsizetype named = 0;
    text.clear();
    for (std::size_t i = names_at; i < names_at + names_length; ++i) {
        const uint8_t byte = payload[i];
        if (byte != '\t') {
            text.append(QChar(byte));
            continue;
        }
        if (named == records.size()) {
            error = QStringLiteral("it names more families than its %1 catalogue lines").arg(records.size());
            return false;
        }
        records[named++].name = text;
        text.clear();
    }
    catalogue = std::move(records);
    return true;
}

// Ends a decoder built in the board object's decoder storage (and frees the room), or one
// from the heap.
struct DecoderEnd
{
    bool* in_use = nullptr;
    void operator()(QPayload* decoder) const
    {
        if (!in_use) {
            delete decoder;
            return;
        }
        decoder->~QPayload();
        *in_use = false;
    }
};

// Magnitude of the newest entries of the axes in `axes` (bit 0 x, bit 1 y, bit 2 z);
// unchanged while one of those lists is empty.
void newest_norm(const QList<double> (&series)[3], double& norm, uint8_t axes = 0x07)
{
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        if (!(axes & (1u << k)))
            continue;
        if (series[k].isEmpty())
            return;
        sum += series[k].last() * series[k].last();
    }
    norm = std::sqrt(sum);
}

// The first `wanted` samples of a block, but never more than the decoder holds.
int samples_of(int wanted, std::size_t held)
{
    return std::clamp(wanted, 0, int(held));
}

// Appends `count` values to a list, growing it once. One value is appended as it is: a
// resize would clear it first.
void append_block(QList<double>& series, const double* values, int count)
{
    if (count <= 0)
        return;
    if (count == 1) {
        series.append(*values);
        return;
    }
    const qsizetype at = series.size();
    series.resize(at + count);
    std::copy(values, values + count, series.data() + at);
}

// Appends `count` samples of each channel that the block has and `axes` selects (bit 0 x,
// bit 1 y, bit 2 z); the other lists stay as they are.
void append_channels(QList<double> (&series)[3], const double* const (&channels)[3], int count, uint8_t axes)
{
    for (int k = 0; k < 3; ++k)
        if (channels[k] && (axes & (1u << k)))
            append_block(series[k], channels[k], count);
}

// Why a report of `status` leaves the stream without the sensor it had.
QString sensor_loss(Sensor_Detect_Status status)
{
    switch (status) {
    case Sensor_Detect_Status::Detached:
        return QStringLiteral("the sensor was detached");
    case Sensor_Detect_Status::NotInserted:
        return QStringLiteral("the board reports no sensor inserted");
    case Sensor_Detect_Status::NotInitialized:
        return QStringLiteral("the board cannot initialize the sensor");
    case Sensor_Detect_Status::FamilyNotDetected:
        return QStringLiteral("the sensor family is not detected");
    default:
        return QStringLiteral("the board reports sensor status %1").arg(int(status));
    }
}

}  // namespace

struct QTXB::ReportEffect
{
    enum Kind {
        Ignored,            // nothing changes
        ChangesFileSensor,  // a record file names another sensor: nothing after it is decoded
        NoSensor,           // a status other than detected: kept, and the sensor object stays
        Unusable,           // a detected report naming no family the program builds
        Detected,           // a new sensor object of the report's family
    };
    Kind kind = Ignored;
    // ChangesFileSensor and Detected: record 0 names the sensor.
    QList<QSensors::Family_t> catalogue;
    QString error;  // Unusable
};

QTXB::ReportEffect QTXB::take_sensor_report(ReportedSensor& sensor, bool record_file, const Payload& payload)
{
    ReportEffect effect;
    // The rest of a record file after it changes sensor is not decoded.
    if (payload.empty() || sensor.file_changed)
        return effect;
    const auto status = Sensor_Detect_Status(payload[0]);
    const bool detected = !(payload[0] & 0xFD);  // 0 or 2
    // A record file's samples belong to the sensor it reported first with status 0; after a
    // detach the same sensor (family and fitted model) goes on. A report that names no sensor
    // is handled as any unusable report.
    if (record_file && detected && sensor.file_sensor && !sensor.family.isEmpty() &&
        parse_sensor_report(payload, effect.catalogue, effect.error)) {
        const QSensors::Family_t& reported = effect.catalogue.first();
        if (reported.name != sensor.family || reported.models.first() != sensor.model) {
            sensor.file_changed = true;
            effect.kind = ReportEffect::ChangesFileSensor;
            return effect;
        }
    }
    // A repeated report changes nothing; a new detection needs a status change in between.
    if (status == sensor.status)
        return effect;
    if (!detected) {
        sensor.status = status;
        effect.kind = ReportEffect::NoSensor;
        return effect;
    }
    // Nothing is taken before the whole report has proved usable, so that a state of 0 or 2
    // always comes with a sensor object built from this report.
    if (effect.catalogue.isEmpty() && !parse_sensor_report(payload, effect.catalogue, effect.error)) {
        sensor.status = Sensor_Detect_Status::FamilyNotDetected;
        effect.kind = ReportEffect::Unusable;
        return effect;
    }
    const QSensors::Family_t& reported = effect.catalogue.first();
    const SensorCatalogue::Entry* family = SensorCatalogue::find(reported.name);
    if (!family || !family->can_build()) {
        effect.error = QStringLiteral("the family \"%1\" is not supported").arg(reported.name);
        effect.catalogue.clear();
        sensor.status = Sensor_Detect_Status::FamilyNotDetected;
        effect.kind = ReportEffect::Unusable;
        return effect;
    }
    sensor.status = status;
    sensor.family = reported.name;
    sensor.model = reported.models.first();
    if (record_file && status == Sensor_Detect_Status::Detected)
        sensor.file_sensor = true;
    effect.kind = ReportEffect::Detected;
    return effect;
}

QTXB::ReportedSensor QTXB::dispatched_sensor() const
{
    ReportedSensor state;
    state.status = sensor_state;
    state.file_sensor = file_sensor_detected;
    if (sensor && sensor->catalogue && !sensor->catalogue->isEmpty() && !sensor->catalogue->first().models.isEmpty()) {
        state.family = sensor->catalogue->first().name;
        state.model = sensor->catalogue->first().models.first();
    }
    state.file_changed = sensor_change.frame != 0;
    return state;
}

void QTXB::on_sensor_model(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    if (p.empty()) {
        qCWarning(UserLog::category, "Sensor report without a status ignored.");
        return;
    }
    const ReportedSensor before = dispatched_sensor();
    ReportedSensor after = before;
    ReportEffect effect = take_sensor_report(after, mode == RecordFile, p);
    switch (effect.kind) {
    case ReportEffect::Ignored:
        return;
    case ReportEffect::ChangesFileSensor:
        // Its samples are not this sensor's: decoded by this sensor's layout they would be
        // other numbers, and the lists, the view and the export hold one sensor's.
        sensor_change.frame = parser.good_frames - frames_before_pass;
        sensor_change.lost = parser.bad_frames - lost_before_pass;
        sensor_change.family = effect.catalogue.first().name;
        sensor_change.model = effect.catalogue.first().models.first();
        return;
    case ReportEffect::NoSensor:
    case ReportEffect::Unusable:
        if (effect.kind == ReportEffect::Unusable)
            qCWarning(UserLog::category, "Sensor report ignored: %s.", qPrintable(effect.error));
        sensor_state = after.status;
        emit sensor_model_not_detected(sensor_state);
        // By the report's status: the window may have cleared the sensor's state meanwhile.
        end_sensor_recording(sensor_loss(after.status));
        return;
    case ReportEffect::Detected:
        break;
    }
    const QSensors::Family_t& reported = effect.catalogue.first();
    if (!select_sensor(reported.name, reported.models.first())) {
        // The rule has checked that the family is built; nothing else can refuse it.
        qCWarning(UserLog::category, "Sensor report ignored: the family \"%s\" could not be built.",
                  qPrintable(reported.name));
        sensor_state = Sensor_Detect_Status::FamilyNotDetected;
        emit sensor_model_not_detected(sensor_state);
        end_sensor_recording(sensor_loss(Sensor_Detect_Status::FamilyNotDetected));
        return;
    }
    sensor->catalogue = std::make_unique<QList<QSensors::Family_t>>(std::move(effect.catalogue));
    sensor_state = after.status;
    file_sensor_detected = after.file_sensor;
    emit sensor_model_detected(sensor_state);
    // A new sensor object: another part, or the same one found again with its settings anew.
    if (after.status != Sensor_Detect_Status::Detected)
        end_sensor_recording(sensor_loss(after.status));
    else if (after.family == before.family && after.model == before.model)
        end_sensor_recording(QStringLiteral("the sensor was detected again"));
    else
        end_sensor_recording(QStringLiteral("the sensor changed to %1 (%2)").arg(after.model, after.family));
}

void QTXB::follow_sensor_report(QParser::Message_t& message)
{
    if (message.cmd != 'S' || message.sub != 0xDE)
        return;
    QMutexLocker lock(&stream_sensor_mutex);
    if (take_sensor_report(stream_sensor, mode == RecordFile, message.payload).kind != ReportEffect::Ignored)
        bound_blocks_of(stream_sensor);
}

void QTXB::note_block_cut(QParser::Message_t& message)
{
    if (message.cmd != 'S' || message.sub != 0xE2)
        return;
    // Read as the dispatcher reads it, so that the two stamps compare.
    if (const std::optional<double> time = QPayload::header_time(message.payload))
        newest_block_cut.store(*time, std::memory_order_relaxed);
}

std::optional<double> QTXB::newest_block_stamp() const
{
    // The blocks handed to the dispatcher without the parser (a test's) have only been taken.
    const double cut = newest_block_cut.load(std::memory_order_relaxed);
    if (cut >= 0)
        return cut;
    return newest_block_time;
}

void QTXB::follow_dispatched_sensor()
{
    QMutexLocker lock(&stream_sensor_mutex);
    stream_sensor = dispatched_sensor();
    bound_blocks_of(stream_sensor);
}

void QTXB::bound_blocks_of(const ReportedSensor& state)
{
    // A detected sensor's blocks are bounded by its family; with no sensor to decode them
    // (none reported, detached, not initialisable, or a record file gone on to another) the
    // blocks take any length.
    const bool decoding = !state.file_changed && !(int(state.status) & 0xFD) && !state.family.isEmpty();
    const SensorCatalogue::Entry* family = decoding ? SensorCatalogue::find(state.family) : nullptr;
    if (family)
        parser.set_longest_payload('S', 0xE2, family->longest_payload);
    else
        forget_block_length();
}

void QTXB::expect_sensor_report()
{
    sensor_state = Sensor_Detect_Status::Unknown;
    follow_dispatched_sensor();
}

void QTXB::forget_block_length()
{
    parser.clear_longest_payload('S', 0xE2);
}

bool QTXB::select_sensor(const QString& family, const QString& model)
{
    // Built first: a family the program cannot build leaves the current object in place.
    std::unique_ptr<QSensors> created = SensorCatalogue::create(family, model);
    if (!created)
        return false;
    delete sensor;
    sensor = created.release();
    sample_rate_derived = false;
    // Writes to the object before and blocks of its sensor are no news of this one.
    unconfirmed_writes.clear();
    reached_writes.clear();
    newest_block_time.reset();
    newest_block_cut.store(-1.0, std::memory_order_relaxed);
    sensor->family = family;
    view_rate = sensor->default_sample_rate;

    connect(sensor, &QSensors::set_pins, this, &QTXB::set_pins);
    connect(sensor, &QSensors::write_reg, this, &QTXB::write_reg);
    connect(sensor, &QSensors::write_reg_bits, this, &QTXB::write_reg_bits);
    connect(sensor, &QSensors::write_reg_mask, this, &QTXB::write_reg_mask);
    connect(sensor, &QSensors::write_reg_16, this, &QTXB::write_reg_16);
    connect(sensor, &QSensors::write_reg_bits_16, this, &QTXB::write_reg_bits_16);
    connect(sensor, &QSensors::write_reg_mask_16, this, &QTXB::write_reg_mask_16);
    connect(sensor, &QSensors::set_sample_rate, this, &QTXB::set_sample_rate);
    connect(sensor, &QSensors::set_data_rate, this, &QTXB::set_data_rate);
    return true;
}

void QTXB::on_sensor_data(QParser::Message_t& message)
{
    if (poll(1000) != Sensor_Detect_Status::Detected || !sensor)
        return;
    // The decoder is built in the room kept for it, so that a block allocates nothing; only a
    // block decoded while another is still in hand (never in this thread's order of events)
    // takes the heap.
    if (!decoder_storage)
        decoder_storage = std::make_unique<std::max_align_t[]>(SensorCatalogue::decoder_storage /
                                                               sizeof(std::max_align_t));
    void* place = decoder_storage_in_use ? nullptr : decoder_storage.get();
    // Null for a type without decoder and for a block shorter than its layout: both dropped.
    const std::unique_ptr<QPayload, DecoderEnd> block(
        QPayload::create_in(place, message.payload, sensor->type, sensor->data_bits, sensor->model_code),
        DecoderEnd{place ? &decoder_storage_in_use : nullptr});
    if (!block) {
        count_unread_frame(true);
        return;
    }
    if (place)
        decoder_storage_in_use = true;
    // Writes the board has not shown by this block, so far past them in its stream, are taken
    // here, before the block is scaled, as their answer would have been.
    if (const QList<SettingSync::Unconfirmed::Write> due = unconfirmed_writes.due(block->time); !due.isEmpty())
        take_unconfirmed(due, block->time);
    if (!reached_writes.isEmpty())
        tell_reached(block->time);
    newest_block_time = block->time;
    const uint16_t previous_rate_code = last_rate_code;
    last_rate_code = block->rate_code;
    last_status = block->status;
    // What the block shows is what it was taken at, before it is scaled: an analog family's
    // settings are its pins and rate; a new rate code is the only news of a rate the blocks
    // give, the board sending no register values once the map is built.
    const bool analog = SensorCatalogue::is_analog(sensor->type);
    if (analog) {
        SettingSync::Shown shown;
        shown.block_pins = block->status;
        shown.block_rate = block->sample_rate;
        follow_board(shown);
        sample_rate_derived = true;
    } else if (last_rate_code != previous_rate_code && registry.is_complete()) {
        SettingSync::Shown shown;
        shown.block_rate_code = last_rate_code;
        follow_board(shown);
        settings_refreshed = true;
    }
    note_range_pins(block->status);
    const uint64_t arrived_before = sample_arrivals;
    if (!take_samples(*block))
        return;
    newest_block_samples = int(sample_arrivals - arrived_before);
    take_interrupt_lines(block->status);
    if (!time_series.isEmpty())
        last_time = time_series.last();
    record_data_block(*block);

    // One value for the whole process, as there is one listener at most.
    static double notified_time = 0;
    if (notify_data_received && block->time > notified_time + 0.01) {
        notified_time = block->time;
        emit Data_Received();
    }
}

bool QTXB::take_samples(QPayload& block)
{
    QSensors& sn = *sensor;
    apply_block_scales(block);
    const QPayload::Samples v = block.sample_view();
    if (!v.times)
        return false;

    int n = v.count;
    if (v.own_count)
        sn.samples_per_packet = uint8_t(v.count);
    else if (!v.one_sample)
        n = samples_of(sn.samples_per_packet, std::size_t(std::max(v.count, 0)));

    // A one-sample block may carry channels the part lacks (a TVA314 block still has y, z and
    // a temperature word): the lists hold only the channels of the sensor's masks and flags,
    // so whatever draws, analyses or counts them follows the part.
    const uint8_t accel_axes = v.one_sample ? sn.accel_axes : 0x07;
    const uint8_t angular_accel_axes = v.one_sample ? sn.angular_accel_axes : 0x07;
    const uint8_t gyro_axes = v.one_sample ? sn.gyro_axes : 0x07;
    const double* temperature = v.one_sample && !sn.has_temperature ? nullptr : v.temperature;
    const double* external_adc = v.one_sample && !sn.has_external_adc ? nullptr : v.external_adc;
    if (keep_series) {
        sample_arrivals += uint64_t(n);
        append_block(time_series, v.times, n);
        append_channels(accel_series, v.accel, n, accel_axes);
        append_channels(angular_accel_series, v.angular_accel, n, angular_accel_axes);
        append_channels(gyro_series, v.gyro, n, gyro_axes);
        if (temperature)
            append_block(temperature_series, temperature, n);
        if (external_adc)
            append_block(external_adc_series, external_adc, n);
    }
    if (v.accel[0] && v.accel[1] && v.accel[2])
        newest_norm(accel_series, accel_norm, accel_axes);
    if (v.angular_accel[0] && v.angular_accel[1] && v.angular_accel[2])
        newest_norm(angular_accel_series, angular_accel_norm, angular_accel_axes);
    // A one-sample block shows the newest entry of its list, a longer block its own sample.
    if (v.one_sample) {
        if (temperature && !temperature_series.isEmpty())
            last_temperature = temperature_series.last();
        if (external_adc && !external_adc_series.isEmpty())
            last_external_adc = external_adc_series.last();
    } else if (temperature && n > 0) {
        last_temperature = temperature[v.newest_temperature_first ? 0 : n - 1];
    }
    return true;
}

void QTXB::take_interrupt_lines(uint8_t status)
{
    // The status byte holds the line levels; a block whose time does not pass the newest
    // interrupt sample (also one from the interrupt stream) adds nothing.
    const uint8_t lines = sensor->interrupt_mask;
    if (lines == 0 || time_series.isEmpty())
        return;
    const double newest = time_series.last();
    if (!interrupt_time_series.isEmpty() && newest <= interrupt_time_series.last())
        return;
    ++interrupt_block_states;
    interrupt_time_series.append(newest);
    for (int k = 0; k < 3; ++k)
        if (lines & (1 << k))
            interrupt_series[k].append(uint8_t((status >> k) & 1));
}


// The settings shown follow the registers only once every register of the map is known; a
// message whose counts do not fit its payload changes nothing.
void QTXB::on_register_values(QParser::Message_t& message, int width)
{
    if (poll(10) != Sensor_Detect_Status::Detected)
        return;
    QString error;
    QRegistry::Values carried;
    if (!registry.on_register_values(message.payload, width, &error, &carried)) {
        qCWarning(UserLog::category).noquote() << error;
        return;
    }
    // The answer to a write of the host, or the board's report: either shows the register.
    unconfirmed_writes.shown(carried);
    note_range_register();
    // Values asked for once are there to state the range; an answer to a write of another
    // register, or a report already on its way, does not.
    if (states_range(carried))
        end_register_values_request();
    if (!registry.is_complete())
        return;
    register_map_complete = true;
    show_registers(carried);
}

void QTXB::show_registers(const QRegistry::Values& values)
{
    settings_refreshed = true;
    if (!sensor)
        return;
    // What the registers hold on the board, from here on in the stream.
    SettingSync::Shown shown;
    shown.registers = [&values](uint16_t address) -> std::optional<uint16_t> {
        std::optional<uint16_t> value;
        for (const auto& [at, held] : values)
            if (at == address)
                value = held;
        return value;
    };
    shown.block_rate_code = last_rate_code;
    follow_board(shown);
    sample_rate_derived = true;
}

namespace {

// "register 0x31 = 0x02", "registers 0x0064 = 0x0009, 0x0060 = 0x0100".
QString written_registers(const QList<SettingSync::Unconfirmed::Write>& writes)
{
    QStringList written;
    for (const SettingSync::Unconfirmed::Write& write : writes)
        written << QRegistry::hex(write.address, write.width) + QLatin1String(" = ") +
                       QRegistry::hex(write.value, write.width);
    return (writes.size() == 1 ? QStringLiteral("register ") : QStringLiteral("registers ")) +
           written.join(QLatin1String(", "));
}

}  // namespace

void QTXB::take_unconfirmed(const QList<SettingSync::Unconfirmed::Write>& writes, double block_time)
{
    QRegistry::Values values;
    for (const SettingSync::Unconfirmed::Write& write : writes)
        values.emplace_back(write.address, write.value);
    show_registers(values);
    emit settings_unconfirmed(
        QStringLiteral("The board did not confirm the setting written to %1 within %2 s of its stream: the "
                       "samples from board time %3 s on are taken at it.")
            .arg(written_registers(writes), QString::number(SettingSync::Unconfirmed::bound_s),
                 QString::number(block_time, 'f', 5)));
}

void QTXB::take_reached(const SettingSync::Unconfirmed::Reached& reached)
{
    QRegistry::Values values;
    for (const SettingSync::Unconfirmed::Write& write : reached.writes) {
        values.emplace_back(write.address, write.value);
        // A report the board sent before it took the write has put the value before back.
        registry.on_register_written(write.address, write.value, write.width);
    }
    show_registers(values);
    // Every block before the answer left the board before the request reached it; the newest
    // of them may have left between the write and the request, unless it had arrived before
    // the write was sent.
    if (reached_writes.isEmpty()) {
        const bool arrived_since = newest_block_time && (!reached.newest_block || *newest_block_time > *reached.newest_block);
        reached_doubt = arrived_since ? newest_block_samples : 0;
    }
    reached_writes.append(reached.writes);
}

void QTXB::tell_reached(double block_time)
{
    const QString doubt = reached_doubt == 0   ? QStringLiteral("no sample before them lies")
                          : reached_doubt == 1 ? QStringLiteral("the sample before them lies")
                                               : QStringLiteral("the %1 samples before them lie").arg(reached_doubt);
    emit settings_unconfirmed(QStringLiteral("The board did not confirm the setting written to %1; it took it where "
                                             "the write reached it: the samples from board time %2 s on are taken "
                                             "at it, and %3 within the doubt.")
                                  .arg(written_registers(reached_writes), QString::number(block_time, 'f', 5), doubt));
    reached_writes.clear();
}

void QTXB::follow_board(const SettingSync::Shown& shown)
{
    // A record file's lists hold raw codes: its view applies the scales when it draws them.
    const SettingSync::Scaling scaling = mode == RecordFile ? SettingSync::Scaling::none
                                         : accel_in_ms2     ? SettingSync::Scaling::ms2
                                                            : SettingSync::Scaling::g;
    if (SettingSync::follow_board(*sensor, shown, drdy_rate_in_use, scaling))
        emit accel_range_taken();
}

void QTXB::on_interrupt_data(QParser::Message_t& message)
{
    if (poll(2000) != Sensor_Detect_Status::Detected)
        return;
    const Payload& p = message.payload;
    if (p.size() < 9 || !sensor)
        return;
    uint64_t ticks = 0;
    for (int i = 0; i < 8; ++i)
        ticks |= uint64_t(p[std::size_t(i)]) << (8 * i);
    const double t = double(ticks) / 100000.0;
    const uint8_t levels = p[8];
    ++interrupt_stream_samples;

    if (sensor->interrupt_mask != 0 && (interrupt_time_series.isEmpty() || t > interrupt_time_series.last())) {
        interrupt_time_series.append(t);
        for (int k = 0; k < 3; ++k)
            if (sensor->interrupt_mask & (1u << k))
                interrupt_series[k].append(uint8_t((levels >> k) & 1));
    }
    // Recorded even when the series did not advance.
    if (recording && record_interrupts && interrupt_writer) {
        CsvLayout::append_interrupt_row(csv_rows, t, levels, sensor->type);
        if (append_rows(*interrupt_writer))
            ++interrupt_lines;
    }
}

// Magnetometer samples are taken whatever the sensor state. The sample is 12 bytes: a 32-bit
// time (the axes start at byte 4), x, y, z and the temperature.
void QTXB::on_magnet_data(QParser::Message_t& message)
{
    if (!keep_series)
        return;
    const Payload& p = message.payload;
    if (p.size() < 12)
        return;
    const double t = double(read_u32(p, 0)) * 0.00001;
    auto raw = [&p](std::size_t position) { return int16_t(little_endian::u16(p.data() + position)); };
    double field[3];
    for (int k = 0; k < 3; ++k) {
        field[k] = double(raw(4 + 2 * std::size_t(k))) * magnet_scale;
        magnet_series[k].append(field[k]);
    }
    magnet_time_series.append(t);
    ++magnet_arrivals;
    magnet_norm_series.append(std::sqrt(field[0] * field[0] + field[1] * field[1] + field[2] * field[2]));
    last_magnet_temperature = double(raw(10)) * magnet_temperature_scale;
    magnet_temperature_series.append(last_magnet_temperature);

    if (recording && record_magnet && magnet_writer) {
        CsvLayout::append_magnet_row(csv_rows, t, field);
        if (append_rows(*magnet_writer))
            ++magnet_lines;
    }
}
