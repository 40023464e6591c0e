/*
 * Decodes one sensor-data message and renders it as CSV text. create() has the decoder of the
 * family built; the base constructor reads the header, and the block is read through the same
 * cursor. Bytes are reserved with claim() before they are read, since the read functions check no
 * bounds, and a message that proves too short is dropped by create(). select_columns() copies the
 * sensor's axis masks and temperature flag, which decide what the rows show, so it belongs before
 * any output.
 */
#include "QPayload.h"

#include "CsvNumber.h"
#include "LittleEndian.h"
#include "QSensors.h"
#include "SensorCatalogue.h"


QPayload::QPayload(const std::vector<uint8_t>& payload, int type)
    : QObject(nullptr)
{
    // After this return a derived constructor still runs, but its own claim() fails too, because
    // claim() never sets `complete` back to true.
    if (!claim(payload, header_size))
        return;
    rate_code = read_u16_le(payload);
    // header_time() makes the same size check as the claim above, so the optional holds a value.
    time = *header_time(payload);
    // header_time() reads at a fixed offset and leaves the cursor alone, so the eight time bytes
    // are skipped here.
    cursor += 8;
    status = read_u8(payload);
    sample_rate = rate_from_code(rate_code, type);
}

QPayload::~QPayload() = default;

std::optional<double> QPayload::header_time(const std::vector<uint8_t>& payload)
{
    // After the 2-byte rate code.
    constexpr std::size_t stamp_at = 2;
    if (payload.size() < header_size)
        return std::nullopt;
    // Low byte first, in steps of 10 microseconds: the bytes A0 86 01 followed by five zeros are
    // 100000 ticks, or 1 second.
    uint64_t ticks = 0;
    for (std::size_t i = 0; i < 8; ++i)
        ticks |= static_cast<uint64_t>(payload[stamp_at + i]) << (8 * i);
    // Converted as an unsigned value: a time with the top bit set stays positive.
    return static_cast<double>(ticks) * 1e-5;
}

QPayload* QPayload::create(const std::vector<uint8_t>& payload, int type, uint8_t data_bits, int model_code,
                           QString* error)
{
    return create_in(nullptr, payload, type, data_bits, model_code, error);
}

QPayload* QPayload::create_in(void* place, const std::vector<uint8_t>& payload, int type, uint8_t data_bits,
                              int model_code, QString* error)
{
    // Cleared first, so that an unknown type returns null with an empty error, while a message
    // that is too short returns null with a text.
    if (error)
        error->clear();
    const SensorCatalogue::Entry* family = SensorCatalogue::of_type(type);
    if (!family)
        return nullptr;
    // Built with the family's own type code: types 3 and 4 decode alike, as type 3.
    QPayload* decoder = family->make_decoder(place, payload, family->type, data_bits, model_code);
    if (decoder->is_complete())
        return decoder;
    if (error)
        *error = QStringLiteral("Sensor-data message dropped: %1 bytes, type %2 needs %3")
                     .arg(payload.size())
                     .arg(type)
                     .arg(decoder->required_length());
    // The storage at `place` belongs to the caller, so only the destructor runs; a decoder without
    // a place is deleted.
    if (place)
        decoder->~QPayload();
    else
        delete decoder;
    return nullptr;
}

int QPayload::rate_from_code(uint16_t code, int type)
{
    const int32_t value = code;
    // Types 13 and 15 have a fixed rate, whatever the code says.
    if (type == 13)
        return 4250;
    if (type == 15)
        return 48000;
    // Codes up to 124 count in kHz steps and larger ones are the rate in Hz: 31 gives 32000, 124
    // gives 125000, but 125 gives 125.
    if (type == 16)
        return value > 124 ? value : (value + 1) * 1000;
    if (type >= 27 && type <= 33)
        return (value + 1) * 1000;
    // For the other types the code yields no rate.
    return 0;
}

QString QPayload::to_csv(QChar separator, QChar row_end) const
{
    return rendered(&QPayload::append_csv, separator, row_end);
}

QString QPayload::to_calibration_csv(QChar separator, QChar row_end) const
{
    return rendered(&QPayload::append_calibration_csv, separator, row_end);
}

QString QPayload::rendered(Renderer renderer, QChar separator, QChar row_end) const
{
    // The rows are ASCII but for the two marks, which Latin-1 carries as they are. Marks
    // beyond it are put in afterwards in place of two control characters that no number has.
    const bool latin1 = separator.unicode() < 0x100 && row_end.unicode() < 0x100;
    QByteArray bytes;
    bytes.reserve(128);  // a one-sample block's rows, without growing
    (this->*renderer)(bytes, latin1 ? char(separator.unicode()) : '\x01', latin1 ? char(row_end.unicode()) : '\x02');
    QString text = QString::fromLatin1(bytes);
    if (!latin1)
        for (QChar& c : text)
            c = c == QChar(0x01) ? separator : c == QChar(0x02) ? row_end : c;
    return text;
}

void QPayload::append_csv(QByteArray& out, char, char) const
{
    // The base class knows no samples: it writes the time alone, without a row end.
    CsvNumber::append_fixed(out, time);
}

void QPayload::append_calibration_csv(QByteArray& out, char, char) const
{
    CsvNumber::append_fixed(out, time);
}

bool QPayload::has_calibration_row() const
{
    return false;
}

void QPayload::apply_scales(const Scales&)
{
}

QPayload::Samples QPayload::sample_view() const
{
    return {};
}

QPayload::Samples QPayload::one_sample() const
{
    Samples view;
    // Points at this object's own time, so the view must not outlive the decoder. The channel
    // pointers are left for the caller to fill, for example with point_at().
    view.times = &time;
    view.count = 1;
    view.one_sample = true;
    return view;
}

void QPayload::point_at(const double* (&channels)[3], const double (&values)[3])
{
    // Each channel becomes an array of one value, to be read at index 0 only.
    for (int k = 0; k < 3; ++k)
        channels[k] = &values[k];
}

void QPayload::select_columns(const QSensors& sensor)
{
    columns.accel_axes = sensor.accel_axes;
    columns.angular_accel_axes = sensor.angular_accel_axes;
    columns.gyro_axes = sensor.gyro_axes;
    columns.temperature = sensor.has_temperature != 0;
}

namespace {

void append_field(QByteArray& out, char separator, double value)
{
    out += separator;
    CsvNumber::append_fixed(out, value);
}

void append_axes(QByteArray& out, char separator, const double* values, int count, uint8_t mask)
{
    // Bit k of the mask stands for values[k]: mask 0x05 with three values prints the first and the
    // third, and the second leaves no empty column.
    for (int k = 0; k < count; ++k)
        if (mask & (1u << k))
            append_field(out, separator, values[k]);
}

}  // namespace

void QPayload::append_data_row(QByteArray& out, char separator, char row_end, double row_time, Axes accel,
                               Axes angular_accel, Axes gyro, const double* temperature) const
{
    CsvNumber::append_fixed(out, row_time);
    append_axes(out, separator, accel.values, accel.count, columns.accel_axes);
    append_axes(out, separator, angular_accel.values, angular_accel.count, columns.angular_accel_axes);
    append_axes(out, separator, gyro.values, gyro.count, columns.gyro_axes);
    // Needs both a value from the decoder and a sensor that has the channel; otherwise the column
    // is left out.
    if (temperature && columns.temperature)
        append_field(out, separator, *temperature);
    out += row_end;
}

void QPayload::append_calibration_row(QByteArray& out, char separator, char row_end, double row_time,
                                      const double (&accel)[3], const double* gyro,
                                      const double* temperature) const
{
    // Unlike a data row, this one has a fixed shape: 7 fields without a gyroscope and 13 with one.
    // The axis masks are not applied, and a missing temperature is written as 0 instead of
    // dropping its columns.
    const double axis_temperature = temperature && columns.temperature ? *temperature : 0.0;
    CsvNumber::append_fixed(out, row_time);
    for (double value : accel)
        append_field(out, separator, value);
    for (int k = 0; k < 3; ++k)
        append_field(out, separator, axis_temperature);
    if (gyro) {
        for (int k = 0; k < 3; ++k)
            append_field(out, separator, gyro[k]);
        for (int k = 0; k < 3; ++k)
            append_field(out, separator, axis_temperature);
    }
    out += row_end;
}

bool QPayload::claim(const std::vector<uint8_t>& payload, std::size_t length)
{
    // Counted on after a failure too, so that required_length() names the whole need.
    claimed += length;
    // Compares the sum of all claims so far: after claims of 11 and 14 bytes a payload of 20 fails
    // the second one, with `claimed` at 25.
    if (payload.size() < claimed)
        complete = false;
    return complete;
}

uint8_t QPayload::read_u8(const std::vector<uint8_t>& payload)
{
    return payload[cursor++];
}

uint16_t QPayload::read_u16_le(const std::vector<uint8_t>& payload)
{
    const uint16_t value = little_endian::u16(payload.data() + cursor);
    cursor += 2;
    return value;
}

int16_t QPayload::read_i16_le(const std::vector<uint8_t>& payload)
{
    return static_cast<int16_t>(read_u16_le(payload));
}

int16_t QPayload::read_i16_be(const std::vector<uint8_t>& payload)
{
    // Two statements, because each read moves the cursor and the high byte has to be taken first.
    const uint16_t high = read_u8(payload);
    const uint16_t low = read_u8(payload);
    return static_cast<int16_t>(low | (high << 8));
}

int32_t QPayload::read_i24_le(const std::vector<uint8_t>& payload)
{
    int32_t value = static_cast<int32_t>(little_endian::u24(payload.data() + cursor));
    cursor += 3;
    // Bit 23 is the sign: FF FF FF reads as 16777215, and subtracting 16777216 gives -1.
    if (value & 0x800000)
        value -= 0x1000000;
    return value;
}

int32_t QPayload::read_word(const std::vector<uint8_t>& payload, Word word)
{
    switch (word) {
    case Word::int16_scaled:
        // Moves the word to the upper half of 32 bits, so 1 becomes 65536. The lowest input,
        // -32768, gives exactly the smallest int32_t, so the product cannot overflow.
        return static_cast<int32_t>(read_i16_le(payload)) * 65536;
    case Word::int16_plain:
        return read_i16_le(payload);
    case Word::int32_plain: {
        const uint32_t low = read_u16_le(payload);
        const uint32_t high = read_u16_le(payload);
        return static_cast<int32_t>(low | (high << 16));
    }
    // The high half comes first, though each half is low byte first: 01 00 02 00 gives 0x00010002,
    // where int32_plain would give 0x00020001.
    case Word::int32_halves: {
        const uint32_t high = read_u16_le(payload);
        const uint32_t low = read_u16_le(payload);
        return static_cast<int32_t>(low | (high << 16));
    }
    }
    return 0;
}

void QPayload::read_triad(const std::vector<uint8_t>& payload, Word word, int32_t (&out)[3])
{
    for (int32_t& value : out)
        value = read_word(payload, word);
}

bool QPayload::read_imu_triads(const std::vector<uint8_t>& payload, Word word, int32_t (&first)[3],
                               int32_t (&second)[3])
{
    // Six words for the two triads plus 2 bytes that are claimed here but not read: the cursor is
    // left in front of them for the caller. On failure neither the cursor nor the outputs change.
    if (!claim(payload, 6 * word_size(word) + 2))
        return false;
    read_triad(payload, word, first);
    read_triad(payload, word, second);
    return true;
}

void QPayload::read_i16_triad(const std::vector<uint8_t>& payload, int16_t (&out)[3])
{
    for (int16_t& value : out)
        value = read_i16_le(payload);
}

QPayload::Scales QPayload::Scales::of(const QSensors& sensor)
{
    // A copy of the sensor's present values: a later change of range or model needs a new one.
    Scales scales;
    scales.accel = sensor.accel_scale;
    scales.gyro = sensor.gyro_scale;
    scales.angular_accel = sensor.angular_accel_scale;
    scales.temperature = sensor.temperature_scale;
    scales.temperature_offset = sensor.temperature_offset;
    scales.external_adc = sensor.external_adc_scale;
    return scales;
}
