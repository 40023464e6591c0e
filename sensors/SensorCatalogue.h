#pragma once

#include "QSensors.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QPayload;

// The 25 sensor families in one table: the names the board reports, the class each becomes,
// its type code, sample decoder, block shape, register map, channels and rates. The board
// object builds the sensor object with create() and the decoder of each sample block through
// the row of the sensor's type code.
class SensorCatalogue
{
public:
    using Maker = std::unique_ptr<QSensors> (*)(const QString& model);
    // Builds the family's decoder of one sample block: in `place` when not null (at least
    // decoder_storage bytes, aligned for any type), else on the heap. `type` is the type code
    // the decoder is built with, data_bits and model_code the sensor's.
    using DecoderMaker = QPayload* (*)(void* place, const std::vector<uint8_t>& payload, int type,
                                       uint8_t data_bits, int model_code);

    // Room that every decoder fits in.
    static constexpr std::size_t decoder_storage = 4096;

    struct Entry
    {
        // Family names as the board reports them; a second name may be null.
        const char* names[2];
        const char* class_name;
        // True when the constructor takes the model name the board reported.
        bool takes_model;
        int type;
        // A model for which the class has another type code (null when none).
        const char* model_with_own_type;
        int model_type;
        // The sample decoder of the family's blocks.
        DecoderMaker make_decoder;
        uint8_t samples_per_block;
        // Bytes of the family's longest sensor-data payload, header included (IMU blocks in
        // 32-bit words, a TVA80x block of 60 samples): the board object's parser refuses a
        // block frame that claims more while the board reports this family.
        uint16_t longest_payload;
        bool register_map;
        // Channel masks: bit 0 x, bit 1 y, bit 2 z; interrupt lines of the status byte.
        uint8_t accel_axes;
        uint8_t gyro_axes;
        uint8_t angular_accel_axes;
        uint8_t interrupt_mask;
        bool temperature;
        bool external_adc;
        bool has_sample_rate;
        bool has_data_rate;
        double default_rate;
        // Builds the class; null while the class is not part of the program yet.
        Maker make;
        // The parts whose settings the class tells apart, separated by blanks; null for a
        // family whose parts all share one set of settings. A part the class gains is named
        // here too: the class's own table is not visible from the catalogue.
        const char* parts;

        bool has_name(const QString& family) const;
        // The type code of the object built for `model`.
        int type_for(const QString& model) const;
        bool can_build() const { return make != nullptr; }
        QStringList part_names() const;
        // Whether the class has the settings of `model`: always for a family of one set.
        bool knows_part(const QString& model) const;
        // An analog part sampled by the board's ADC: no register map, the settings follow the
        // pin states and rate of each sample block.
        bool analog() const { return !register_map; }
    };

    static constexpr int family_count = 25;

    // The families in the order create() compares their names.
    static const std::array<Entry, family_count>& entries();

    // The first family with a name equal to `family` (whole string, case-sensitive), or null.
    static const Entry* find(const QString& family);

    // A new sensor object for the reported family, built with the model where its
    // constructor takes one; null for a family that is unknown or not built yet. The caller
    // owns the object and stores the family name and the report's catalogue in it.
    static std::unique_ptr<QSensors> create(const QString& family, const QString& model);

    // The family whose objects carry the type code (types 3 and 4 are one family), or null.
    static const Entry* of_type(int type);
    static bool is_analog(int type);

    // Register width in bits for a type code: 16 for types 20 to 24, else 8.
    static int register_width(int type);
};
