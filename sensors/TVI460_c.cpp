/*
 * Describes a six-axis IMU with three gyro grades and turns option choices into 16-bit register
 * writes. The constructor builds the common layout and options and starts with the first grade;
 * select_model then swaps in the gyro range of the grade the user picks. The output choice and the
 * burst width share one register, so each write names only its own bits and leaves the other
 * choice alone.
 */
#include "TVI460_c.h"

#include "FamilySettings.h"
#include "ImuRegisterLayout.h"

#include <iterator>

namespace {

using Grade = ImuRegisterLayout::Grade;

// The accelerometer values are equal in the three rows. The gyro scale grows with the limit by a
// factor of 4 per row, so full range is 2048000000 counts in each, for example 125 /
// 6.103515625e-08, which fits a signed 32-bit word.
const Grade grades[] = {
    {"TVI460_1R", 40, 1.9101562499999998e-07, 40, 6.103515625e-08, 125, "±40g", "±125°/s"},
    {"TVI460_2R", 41, 1.9101562499999998e-07, 40, 2.44140625e-07, 500, "±40g", "±500°/s"},
    {"TVI460_3R", 42, 1.9101562499999998e-07, 40, 9.765625e-07, 2000, "±40g", "±2000°/s"},
};

// The two output choices of bits 0-11 of register 52.
constexpr uint16_t rate_outputs = 0x003F;
// Bits 6-11, while rate_outputs has bits 0-5. The two do not overlap and together fill the 0x0FFF
// mask, so writing one choice over the whole field also switches the other off.
constexpr uint16_t delta_outputs = 0x0FC0;

}  // namespace

TVI460_c::TVI460_c(const QString& model_name)
{
    model = model_name;
    const QStringList rates = {QStringLiteral("8000"), QStringLiteral("4000"), QStringLiteral("2000"),
                               QStringLiteral("1000"), QStringLiteral("500"),  QStringLiteral("200"),
                               QStringLiteral("100"),  QStringLiteral("50"),   QStringLiteral("20"),
                               QStringLiteral("10")};
    ImuRegisterLayout::setup(*this, 22, {QStringLiteral("DRDY")}, 0x01, rates, 3,
                             ImuRegisterLayout::wide_decimation_max, QStringLiteral("8000"));
    FamilySettings::activate(*this, {slot_accel_range, slot_gyro_range, slot_self_test, slot_data_rate,
                                     slot_data_type, slot_data_bits});

    Setting_t& self_test = settings[slot_self_test];
    self_test.address = ImuRegisterLayout::self_test_register;
    // The mask 0x0040 is bit 6, the bit apply_self_test writes with the plain option index.
    FamilySettings::add_option(self_test, QStringLiteral("ST Disable"), 0x0000, 0x0040);
    FamilySettings::add_option(self_test, QStringLiteral("ST Enable"), 0x0040, 0x0040);
    Setting_t& data_type = settings[slot_data_type];
    data_type.address = ImuRegisterLayout::output_register;
    FamilySettings::add_option(data_type, QStringLiteral("Accelerometer and Gyroscope"), rate_outputs, 0x0FFF);
    FamilySettings::add_option(data_type, QStringLiteral("Delta velocity and Delta angle"), delta_outputs, 0x0FFF);
    Setting_t& data_bits_setting = settings[slot_data_bits];
    data_bits_setting.address = ImuRegisterLayout::output_register;
    // Bit 15 lies outside the 0x0FFF mask of the output choice, so the two settings can share the
    // register.
    FamilySettings::add_option(data_bits_setting, QStringLiteral("16-bit burst data"), 0x0000, 0x8000);
    FamilySettings::add_option(data_bits_setting, QStringLiteral("32-bit burst data"), 0x8000, 0x8000);

    // Whatever model the board names, the object starts as the first grade.
    ImuRegisterLayout::set_grade(*this, grades[0], {0.005, 25.0, -40, 105});
    detection_message = QStringLiteral("TVI460 Sensor detected.");
}

// Only the gyro range changes with the grade: names, accel and temperature values stay.
void TVI460_c::select_model(const QString&, const QString& model_name)
{
    // The old range entries go first, so that picking grades one after another does not pile up
    // options.
    ImuRegisterLayout::clear_grades(*this);
    // A name that is not in the table gives null: no range is added, and model_code and the gyro
    // values stay as they were.
    if (const Grade* grade = ImuRegisterLayout::find(grades, int(std::size(grades)), model_name)) {
        model_code = grade->model_code;
        gyro_scale = grade->gyro_scale;
        gyro_min = -grade->gyro_limit;
        gyro_max = grade->gyro_limit;
        ImuRegisterLayout::add_grade_range(*this, *grade);
    }
    // Runs after the lists are rebuilt, since an index chosen earlier may lie past the end of the
    // new list.
    FamilySettings::keep_index_in_range(*this, {slot_accel_range, slot_gyro_range});
}

void TVI460_c::apply_self_test(int code, uint8_t)
{
    if (FamilySettings::is_option(*this, slot_self_test, code))
        emit write_reg_bits_16(ImuRegisterLayout::self_test_register, uint16_t(code), 6, 6);
}

void TVI460_c::apply_decimation(int value)
{
    // Uses the wide decimation register, in line with the wide maximum given to setup() in the
    // constructor.
    ImuRegisterLayout::write_decimation(*this, ImuRegisterLayout::wide_decimation_register, value);
}

void TVI460_c::apply_data_type(uint8_t index)
{
    // The field starts at bit 0, so the constants can be passed unshifted. Index 1 writes 0x0FC0,
    // which sets bits 6-11 and clears bits 0-5; an index above 1 writes nothing.
    if (index == 0)
        emit write_reg_bits_16(ImuRegisterLayout::output_register, rate_outputs, 0, 11);
    else if (index == 1)
        emit write_reg_bits_16(ImuRegisterLayout::output_register, delta_outputs, 0, 11);
}

void TVI460_c::apply_data_bits(uint8_t index)
{
    // Index 1 goes to bit 15, the 0x8000 of the option added in the constructor.
    if (FamilySettings::is_option(*this, slot_data_bits, index))
        emit write_reg_bits_16(ImuRegisterLayout::output_register, index, 15, 15);
}
