#pragma once

#include "QSensors.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// What the four IMU families (TVI73x, TVI81x, TVI94x, TVI460) share: a three-axis
// accelerometer and gyroscope with temperature, 16-bit registers, one sample per block, a
// fixed base rate divided by a decimation register, and grades that each fix one accel and
// one gyro range. The TVI73x, TVI81x and TVI94x also share their burst-control register
// (data type, data bits) and FIR filter; their three classes write them through the same
// functions here.
class ImuRegisterLayout
{
public:
    // TVI73x, TVI81x, TVI94x.
    static constexpr uint16_t decimation_register = 100;
    static constexpr uint16_t burst_register = 96;  // bit 8 data type, bit 9 data bits
    static constexpr uint16_t fir_register = 92;    // bits 0-2 filter size
    static constexpr int decimation_max = 1999;
    // TVI460.
    static constexpr uint16_t wide_decimation_register = 58;
    static constexpr uint16_t output_register = 52;  // bits 0-11 data type, bit 15 data bits
    static constexpr uint16_t self_test_register = 57;  // bit 6
    static constexpr int wide_decimation_max = 7999;

    // One grade: its model code, accel scale (m/s2 per LSB) and limit (g), gyro scale
    // (deg/s per LSB) and limit (deg/s), and the texts of its single range options.
    struct Grade
    {
        const char* name;
        int model_code;
        double accel_scale;
        double accel_limit;
        double gyro_scale;
        double gyro_limit;
        const char* accel_text;
        const char* gyro_text;
    };

    struct Temperature
    {
        double scale, offset, min, max;
    };

    // Identity, channels, rates and the data-rate option every IMU has. `base_rate` is the
    // undivided output rate, the text of the single data-rate option.
    static void setup(QSensors& sensor, int type, const QStringList& interrupt_names, uint8_t interrupt_mask,
                      const QStringList& rates, uint8_t default_rate_index, int decimation_limit,
                      const QString& base_rate);

    // A TVI73x, TVI81x or TVI94x built for the model the board reported: identity, rates,
    // the settings in display order (the burst-control choices where `burst`), and the grade
    // the model names with its detection message. Returns that grade; null when the model is
    // no grade of `grades`, which leaves the grade's fields as the base construction left them.
    static const Grade* build_graded(QSensors& sensor, int type, const QStringList& interrupt_names,
                                     uint8_t interrupt_mask, const Grade* grades, int count, bool burst);

    // The rate list of the IMUs with a 2000 Hz base rate, highest first.
    static QStringList rates_2000();

    // Data type and data bits options of the burst-control register, and the FIR options.
    static void add_burst_options(QSensors& sensor);
    static void add_fir_options(QSensors& sensor);

    // The grade named `model` (exact, case-sensitive) among `count` grades; null when none.
    static const Grade* find(const Grade* grades, int count, const QString& model);

    // Model code, both triples, the temperature values, and the grade's range record with its
    // two option texts.
    static void set_grade(QSensors& sensor, const Grade& grade, const Temperature& temperature);
    // The grade's one range record (accel and gyro parts) and the texts of both range options.
    static void add_grade_range(QSensors& sensor, const Grade& grade);
    // No range record, and both range settings without options.
    static void clear_grades(QSensors& sensor);

    // Option index -> bit 8 (data type), bit 9 (data bits) of register 96, bits 0-2 of 92.
    static void write_data_type(QSensors& sensor, uint8_t index);
    static void write_data_bits(QSensors& sensor, uint8_t index);
    static void write_fir(QSensors& sensor, uint8_t index);
    // The decimation is kept whole and written as the register's 16 bits.
    static void write_decimation(QSensors& sensor, uint16_t address, int value);
};
