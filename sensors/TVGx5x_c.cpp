/*
 * Builds the settings model of the TVG252, TVG258 and TVG157 gyroscopes and turns the user's
 * choices into bit writes to register 16. The constructor first fills in the values common to the
 * family, then set_model adds the ranges, temperature limits and rate text of the named model.
 * Each apply method later takes an option index, checks it against the options of its slot and
 * emits write_reg_bits with the unshifted field value and the field's lowest and highest bit. The
 * option order built in the constructor therefore has to match the bit codes of the register.
 */
#include "TVGx5x_c.h"

#include "FamilySettings.h"

#include <vector>

namespace {

constexpr uint8_t control_register = 16;  // bit 0 temperature, bit 1 mode, bits 2-3 range, bit 4 self test

struct GyroRange
{
    double limit;
    double scale;
};

// Adds one range record and one option text in the same call, so the two lists grow in step and an
// option index also finds its record.
void add_gyro_range(QSensors& sensor, const GyroRange& range)
{
    QSensors::Range_t& record = FamilySettings::add_range(sensor);
    record.gyro_min = -range.limit;
    record.gyro_max = range.limit;
    record.gyro_scale = range.scale;
    FamilySettings::add_texts(sensor.settings[QSensors::slot_gyro_range],
                              {FamilySettings::plus_minus(QString::number(range.limit) + QStringLiteral("°/s"))});
}

// Ranges, temperature and sample-rate option of one model.
void set_model(QSensors& sensor, int model_code, const std::vector<GyroRange>& ranges, double temperature_max,
               const char* rate)
{
    sensor.model_code = model_code;
    // The list must not be empty, because front() needs an element. The first range becomes the
    // current one, so its order in the table decides the starting scale and limits.
    const GyroRange& first = ranges.front();
    sensor.gyro_scale = first.scale;
    sensor.gyro_min = -first.limit;
    sensor.gyro_max = first.limit;
    sensor.temperature_scale = 0.1;
    sensor.temperature_offset = 0;
    sensor.temperature_min = -40;
    sensor.temperature_max = temperature_max;
    for (const GyroRange& range : ranges)
        add_gyro_range(sensor, range);
    FamilySettings::add_texts(sensor.settings[QSensors::slot_sample_rate], {QString::fromLatin1(rate)});
}

// Each limit divided by its scale gives 20000 counts, for example 125 / 0.00625 and 2000 / 0.1.
// The position in the list is also the code that apply_accel_range writes, so reordering the
// entries would select the wrong range.
const std::vector<GyroRange> tvg258_ranges = {{125, 0.00625}, {500, 0.025}, {1000, 0.05}, {2000, 0.1}};

}  // namespace

TVGx5x_c::TVGx5x_c(const QString& model_name)
{
    model = model_name;
    type = 13;
    // One bit for each rate axis; the mask and gyro_axis_count have to change together, as they do
    // for the TVG157 below.
    gyro_axes = 0x03;
    gyro_axis_count = 2;
    has_temperature = 1;
    has_register_map = 1;
    samples_per_packet = 1;
    has_sample_rate = 1;
    has_data_rate = 0;
    default_sample_rate = 1000.0;

    const bool tvg258 = model_name == QLatin1String("TVG258");
    if (tvg258)
        FamilySettings::activate(*this, {slot_operating_mode, slot_gyro_range, slot_self_test, slot_sample_rate,
                                         slot_temperature});
    else
        FamilySettings::activate(*this, {slot_operating_mode, slot_gyro_range, slot_sample_rate, slot_temperature});

    Setting_t& mode = settings[slot_operating_mode];
    mode.address = control_register;
    // Value and mask are given in register position: 0x02 is bit 1. The matching write in
    // apply_operating_mode passes the plain index 1 and names bit 1 instead.
    FamilySettings::add_option(mode, QStringLiteral("Standby"), 0, 0x02);
    FamilySettings::add_option(mode, QStringLiteral("Measurement"), 0x02, 0x02);
    Setting_t& temperature = settings[slot_temperature];
    temperature.address = control_register;
    FamilySettings::add_option(temperature, QStringLiteral("Temp Disabled"), 0, 0x01);
    FamilySettings::add_option(temperature, QStringLiteral("Temp Enabled"), 0x01, 0x01);
    rate_texts = {QStringLiteral("4250"), QStringLiteral("2000"), QStringLiteral("1000"), QStringLiteral("500")};
    // Index 2 is the text "1000", which agrees with default_sample_rate.
    default_rate_index = 2;

    // A model the class does not list keeps what the base construction left.
    if (model_name == QLatin1String("TVG252")) {
        // A single range, so the option list has just index 0.
        set_model(*this, 27, {{100, 0.005}}, 85, "4250");
        detection_message = QStringLiteral("TVG252 sensor detected.");
    } else if (tvg258) {
        set_model(*this, 28, tvg258_ranges, 105, "4125");
        detection_message = QStringLiteral("TVG258 sensor detected.");
        Setting_t& self_test = settings[slot_self_test];
        self_test.address = control_register;
        FamilySettings::add_option(self_test, QStringLiteral("ST Disabled"), 0, 0x10);
        FamilySettings::add_option(self_test, QStringLiteral("ST Enabled"), 0x10, 0x10);
    } else if (model_name == QLatin1String("TVG157")) {
        // One rate axis of the two a block carries.
        gyro_axes = 0x01;
        gyro_axis_count = 1;
        // Shares the TVG258 ranges, but the self-test slot was not activated above and gets no
        // options here.
        set_model(*this, 29, tvg258_ranges, 105, "4125");
        detection_message = QStringLiteral("TVG157 sensor detected.");
    }
}

void TVGx5x_c::apply_operating_mode(uint8_t index, uint8_t)
{
    if (FamilySettings::is_option(*this, slot_operating_mode, index))
        emit write_reg_bits(control_register, index, 1, 1);
}

// The index of a "Gyro Range" option; the TVG252 has a single range and no range bits.
void TVGx5x_c::apply_accel_range(uint8_t index, uint8_t)
{
    // Codes 28 and 29 are the TVG258 and TVG157. The field has two bits, hence the limit of 3;
    // index 2, ±1000°/s, puts 2 in bits 2-3, which is 0x08 in the register.
    const bool has_range_bits = model_code == 28 || model_code == 29;
    if (has_range_bits && index <= 3 && FamilySettings::is_option(*this, slot_gyro_range, index))
        emit write_reg_bits(control_register, index, 2, 3);
}

void TVGx5x_c::apply_self_test(int code, uint8_t)
{
    // The constructor adds self-test options for the TVG258 alone. The code is checked as it
    // arrives, before the cast narrows it to eight bits.
    if (FamilySettings::is_option(*this, slot_self_test, code))
        emit write_reg_bits(control_register, uint8_t(code), 4, 4);
}

void TVGx5x_c::apply_temperature(uint8_t index)
{
    if (FamilySettings::is_option(*this, slot_temperature, index))
        emit write_reg_bits(control_register, index, 0, 0);
}
