#pragma once

#include "QSensors.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// The 25 sensor families in one table: the names the board reports, the class each becomes,
// its type code, sample decoder, block shape, register map, channels and rates. The board
// object builds the sensor object with create(); every later stage switches on the type code
// the object carries.
class SensorCatalogue
{
public:
    using Maker = std::unique_ptr<QSensors> (*)(const QString& model);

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
        // Class of the sample decoder that QPayload::create makes for the type code.
        const char* decoder;
        uint8_t samples_per_block;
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

        bool has_name(const QString& family) const;
        // The type code of the object built for `model`.
        int type_for(const QString& model) const;
        bool can_build() const { return make != nullptr; }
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

    // Register width in bits for a type code: 16 for types 20 to 24, else 8.
    static int register_width(int type);
};
