#pragma once

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QSensors;

// One decoded sensor-data message ('S',0xE2): an 11-byte header (rate code, time in units of
// 10 us, status byte) and a family-specific sample block. Each family's decoder derives from
// this class, decodes its block into raw members in its constructor, and writes the scaled
// members in its scale setters.
//
// The payload comes from the board: a decoder never reads past its end. A payload too short
// for its header or block leaves the decoder incomplete (is_complete() false, every sample
// member 0), and create() drops such a message.
class QPayload : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t header_size = 11;
    // Board time (s) of a block's header stamp, which counts 10 us ticks; null when the payload
    // is shorter than the header. The one reading of the stamp, wherever a block is looked at.
    static std::optional<double> header_time(const std::vector<uint8_t>& payload);

    QPayload(const std::vector<uint8_t>& payload, int type);
    ~QPayload() override;

    // The decoder of a sensor type (the type code of the sensor object), or null when the
    // type has no decoder or the payload does not hold the whole block; *error then says why.
    // data_bits and model_code are the sensor's, used by the IMU decoders.
    // The error stays empty for a type without decoder: such messages are ignored, not faulty.
    static QPayload* create(const std::vector<uint8_t>& payload, int type, uint8_t data_bits = 16,
                            int model_code = 0, QString* error = nullptr);
    // The same, built in `place` (SensorCatalogue::decoder_storage bytes, aligned for any
    // type) and not on the heap: the caller ends it with ~QPayload(), never with delete.
    static QPayload* create_in(void* place, const std::vector<uint8_t>& payload, int type, uint8_t data_bits,
                               int model_code, QString* error = nullptr);

    static int rate_from_code(uint16_t code, int type);

    // The block as CSV rows: data layout and calibration layout. The text of the byte
    // renderers below, which are what each family implements.
    virtual QString to_csv(QChar separator, QChar row_end) const;
    virtual QString to_calibration_csv(QChar separator, QChar row_end) const;
    // The same rows appended to `out` as bytes (numbers are ASCII), so that recording renders
    // a block straight into the buffer the CSV writer takes, without building text first.
    virtual void append_csv(QByteArray& out, char separator, char row_end) const;
    virtual void append_calibration_csv(QByteArray& out, char separator, char row_end) const;
    // Whether the block has a calibration layout of its own; calibration recording is refused
    // for the types that have none.
    virtual bool has_calibration_row() const;

    // The sensor's scales, each handed to the setter of that quantity. The defaults keep the
    // raw codes, as a record file is decoded.
    struct Scales
    {
        double accel = 1.0;
        double gyro = 1.0;  // also the rate of the gyroscopes
        double angular_accel = 1.0;
        double temperature = 1.0;
        double temperature_offset = 0.0;  // for the setters that take one
        double external_adc = 1.0;

        // The scales of the sensor's own settings (its default ranges).
        static Scales of(const QSensors& sensor);
        bool operator==(const Scales& o) const
        {
            return accel == o.accel && gyro == o.gyro && angular_accel == o.angular_accel &&
                   temperature == o.temperature && temperature_offset == o.temperature_offset &&
                   external_adc == o.external_adc;
        }
    };
    // Calls every scale setter of the block once.
    virtual void apply_scales(const Scales& scales);

    // The decoded samples: `count` times and, per channel, `count` values in sample order;
    // null where the block has no such channel. Points into the decoder, so it lives as long.
    struct Samples
    {
        const double* times = nullptr;
        int count = 0;
        const double* accel[3] = {};
        const double* angular_accel[3] = {};
        const double* gyro[3] = {};
        const double* temperature = nullptr;
        const double* external_adc = nullptr;
        // A one-sample block: its channels are kept as far as the sensor has them.
        bool one_sample = false;
        // The block says how many samples it holds (else the sensor's block size caps them).
        bool own_count = false;
        // The newest temperature shown is the first sample's, not the last one's.
        bool newest_temperature_first = false;
    };
    // No samples at all for a decoder without a block.
    virtual Samples sample_view() const;

    // The channels that data rows carry, so that rows line up with the header built from the
    // sensor object: an axis is written when its bit is set and the block carries it, the
    // temperature when selected and carried. Everything the block carries by default.
    struct Columns
    {
        uint8_t accel_axes = 0x07;
        uint8_t angular_accel_axes = 0x07;
        uint8_t gyro_axes = 0x07;
        bool temperature = true;
    };
    // Takes the axis masks and the temperature flag of the current sensor.
    void select_columns(const QSensors& sensor);
    Columns columns;

    bool is_complete() const { return complete; }
    // The payload length the decoder needed; more than the payload held when incomplete.
    std::size_t required_length() const { return claimed; }

    uint64_t cursor = 0;
    uint16_t rate_code = 0;
    int sample_rate = 0;
    double time = 0;
    uint8_t status = 0;

protected:
    // How the IMU words of one triad are coded.
    enum class Word {
        int16_scaled,   // int16 LE times 65536
        int16_plain,    // int16 LE as it is
        int32_plain,    // 32-bit LE
        int32_halves,   // upper int16 LE half first, then the lower half
    };

    // Claims the next `length` bytes of the block: false, and the decoder incomplete, when
    // the payload does not hold them. A constructor claims its whole block before it reads.
    bool claim(const std::vector<uint8_t>& payload, std::size_t length);

    // Readers at the cursor, each advancing it; only for bytes already claimed.
    uint8_t read_u8(const std::vector<uint8_t>& payload);
    int16_t read_i16_le(const std::vector<uint8_t>& payload);
    uint16_t read_u16_le(const std::vector<uint8_t>& payload);
    int16_t read_i16_be(const std::vector<uint8_t>& payload);
    int32_t read_i24_le(const std::vector<uint8_t>& payload);
    int32_t read_word(const std::vector<uint8_t>& payload, Word word);
    void read_triad(const std::vector<uint8_t>& payload, Word word, int32_t (&out)[3]);
    // An IMU block: claims two triads of `word` and a 2-byte temperature, reads the triads and
    // leaves the cursor on the temperature. False when the payload does not hold the block.
    bool read_imu_triads(const std::vector<uint8_t>& payload, Word word, int32_t (&first)[3], int32_t (&second)[3]);
    // Words of the gyro-first IMU blocks: 32-bit with 32 data bits, else 16-bit in units of the
    // 32-bit word's LSB.
    static Word gyro_first_word(uint8_t data_bits) { return data_bits == 32 ? Word::int32_plain : Word::int16_scaled; }
    void read_i16_triad(const std::vector<uint8_t>& payload, int16_t (&out)[3]);

    static std::size_t word_size(Word word) { return word == Word::int32_plain || word == Word::int32_halves ? 4 : 2; }

    // Channel values of one row, `count` axes (x, y, z order), none when values is null.
    struct Axes
    {
        const double* values = nullptr;
        int count = 0;
    };

    // Appends one data row: time, the selected accel, angular accel and gyro axes, then the
    // temperature (null: not carried) when selected, each field after a separator, and the
    // row end.
    void append_data_row(QByteArray& out, char separator, char row_end, double row_time, Axes accel,
                         Axes angular_accel, Axes gyro, const double* temperature) const;
    // Appends one calibration row: time, the accel triad and its three axis temperatures, then,
    // when gyro is not null, the gyro triad and its three temperatures. A temperature that the
    // block does not carry (null) or the sensor does not have is written as 0.
    void append_calibration_row(QByteArray& out, char separator, char row_end, double row_time,
                                const double (&accel)[3], const double* gyro, const double* temperature) const;

    // The view of a one-sample block stamped with the header time.
    Samples one_sample() const;
    // Points the channels at x, y, z of a triad.
    static void point_at(const double* (&channels)[3], const double (&values)[3]);
    // Points the channels at the per-axis arrays of a block.
    template <std::size_t N>
    static void point_at(const double* (&channels)[3], const double (&values)[3][N])
    {
        for (int k = 0; k < 3; ++k)
            channels[k] = values[k];
    }

    template <typename Raw, std::size_t N>
    static void scale_values(const Raw (&raw)[N], double scale, double (&out)[N])
    {
        for (std::size_t k = 0; k < N; ++k)
            out[k] = static_cast<double>(raw[k]) * scale;
    }

private:
    using Renderer = void (QPayload::*)(QByteArray&, char, char) const;
    // The text of a byte renderer, for any separator and row end.
    QString rendered(Renderer renderer, QChar separator, QChar row_end) const;

    bool complete = true;
    std::size_t claimed = 0;
};
