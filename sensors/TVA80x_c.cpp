/*
 * Builds the settings of two related accelerometers and turns option choices into bit-field writes
 * or board rate requests. The part is fixed by the name given to the constructor, which decides
 * the ranges, the rate list and the default rate. Option values hold the bits at their place in
 * the register, whereas the writes take a value relative to the first bit of the field, so the two
 * look different for the same choice. Mode and range share one register, as do the three filters,
 * and each write covers only its own bits.
 */
#include "TVA80x_c.h"

#include "AccelRegisterLayout.h"
#include "BoardRateCode.h"
#include "Gravity.h"

namespace {

constexpr uint8_t mode_register = 38;    // mode in bits 0-3 (bit 4 set above the low-power modes), range in 6-7
constexpr uint8_t clock_register = 37;   // bits 0-1
constexpr uint8_t power_register = 39;   // bits 4-7
constexpr uint8_t self_test_register = 56;
constexpr uint8_t filter_register = 80;  // high-pass in bits 0-2, its path in bit 3, low-pass in 4-5

struct Mode
{
    const char* text;
    uint8_t value;
};

// The values skip 5, 9 and 13, so from the sixth entry on an index no longer equals its value: "LP
// & ULP" is index 5 but value 6. The order also matters to apply_operating_mode, which tests for
// indexes 0, 1 and 4.
constexpr Mode modes[] = {{"Standby", 0},       {"Heart Sound", 1}, {"Ultra Low Power", 2}, {"Very Low Power", 3},
                          {"Low Power", 4},     {"LP & ULP", 6},    {"LP & VLP", 7},        {"RBW", 8},
                          {"RBW & ULP", 10},    {"RBW & VLP", 11},  {"High Performance", 12}, {"HP & ULP", 14},
                          {"HP & VLP", 15}};
constexpr int mode_count = int(sizeof(modes) / sizeof(modes[0]));

struct Range
{
    const char* text;
    double g_limit;
    double lsb_per_g;
};

// Limit times sensitivity is 30000 counts in every range of both parts, for example 4 * 7500 or 60
// * 500.
constexpr Range tva803_ranges[] = {{"4g", 4, 7500}, {"8g", 8, 3750}, {"16g", 16, 1875}};
constexpr Range tva806_ranges[] = {{"15g", 15, 2000}, {"30g", 30, 1000}, {"60g", 60, 500}};

// Values for bits 5-7, in option order; shifted up by five they are the option values 0, 192 and
// 224.
constexpr uint8_t self_test_values[] = {0, 6, 7};

}  // namespace

TVA80x_c::TVA80x_c(const QString& model_name)
{
    model = model_name;
    type = 16;
    const bool tva803 = model_name == QLatin1String("TVA803");
    const bool tva806 = model_name == QLatin1String("TVA806");
    // Any other name gets model code 0 and, further down, no ranges, no I2S rates and no detection
    // message.
    model_code = tva803 ? 18 : tva806 ? 19 : 0;
    accel_axes = 0x07;
    accel_axis_count = 3;
    interrupt_mask = 0x03;
    interrupt_names = {QStringLiteral("INT0"), QStringLiteral("INT1")};
    has_temperature = 1;
    has_register_map = 1;
    samples_per_packet = 60;
    has_sample_rate = 1;
    has_data_rate = 1;

    rate_texts = {QStringLiteral("16000"), QStringLiteral("8000"), QStringLiteral("4000"), QStringLiteral("2000"),
                  QStringLiteral("1000"),  QStringLiteral("500"),  QStringLiteral("250"),  QStringLiteral("125")};
    // The extra entry shifts the other rates up by one index, which the default index, the timer
    // rates and the I2S rates below all depend on.
    if (tva806)
        rate_texts.prepend(QStringLiteral("32000"));

    Setting_t& mode = settings[slot_operating_mode];
    Setting_t& range = settings[slot_accel_range];
    Setting_t& self_test = settings[slot_self_test];
    Setting_t& sample_rate = settings[slot_sample_rate];
    Setting_t& data_rate = settings[slot_data_rate];
    Setting_t& high_pass = settings[slot_high_pass_filter];
    Setting_t& path = settings[slot_high_pass_filter_path];
    Setting_t& low_pass = settings[slot_low_pass_filter];
    active_settings = {&mode, &range, &self_test, &sample_rate, &data_rate, &high_pass, &path, &low_pass};

    mode.address = mode_register;
    for (const Mode& m : modes)
        AccelRegisterLayout::add_option(mode, QString::fromLatin1(m.text), m.value, 15);

    range.address = mode_register;
    if (tva803 || tva806) {
        // The temperature fields come before the loop because each range record copies them.
        temperature_scale = 1.0 / 17;
        temperature_offset = 0;
        temperature_min = -40;
        temperature_max = tva803 ? 85 : 125;
        const Range* ranges = tva803 ? tva803_ranges : tva806_ranges;
        for (int i = 0; i < 3; ++i) {
            auto* record = new Range_t;
            record->accel_min = -ranges[i].g_limit;
            record->accel_max = ranges[i].g_limit;
            record->accel_scale = g_in_ms2 / ranges[i].lsb_per_g;
            record->temperature_min = temperature_min;
            record->temperature_max = temperature_max;
            record->temperature_scale = temperature_scale;
            record->temperature_offset = temperature_offset;
            accel_ranges.append(record);
            // The range number sits in bits 6-7, so the values are 0, 64 and 128 under mask 192.
            AccelRegisterLayout::add_option(range, QString(QChar(0x00B1)) + QLatin1String(ranges[i].text),
                                            uint16_t(i << 6), 192);
        }
        // The first and narrowest range becomes the current one; these reads need the list filled
        // by the loop above.
        accel_scale = accel_ranges.first()->accel_scale;
        accel_min = accel_ranges.first()->accel_min;
        accel_max = accel_ranges.first()->accel_max;
        default_sample_rate = 1000.0;
        // Both indexes point at "1000", which sits one place later in the TVA806 list.
        default_rate_index = tva803 ? 4 : 5;
        detection_message =
            model_name + QStringLiteral(" detected. Please put sensor in Measurement (High Performance) mode.");
    }

    self_test.address = self_test_register;
    AccelRegisterLayout::add_option(self_test, QStringLiteral("Self Test disable"), 0, 224);
    AccelRegisterLayout::add_option(self_test, QStringLiteral("Self Test Direct"), 192, 224);
    AccelRegisterLayout::add_option(self_test, QStringLiteral("Self Test Inverse"), 224, 224);

    // The board-timer rates, lowest first, from "125" up to the fifth rate of the list; each
    // option's value is its rate.
    for (qsizetype i = rate_texts.size() - 1; i >= 4; --i) {
        // The TVA803 gets 125, 250, 500 and 1000. In the longer TVA806 list index 4 is "2000", so
        // that part gets a fifth rate.
        sample_rate.options << rate_texts.at(i);
        sample_rate.values << uint16_t(rate_texts.at(i).toInt());
    }
    // The I2S rates are the first entries of the list, in its order.
    data_rate.title = QStringLiteral("(MCU-I2S) Data Rate (Hz)");
    // That is 16000 and 8000 for the TVA803, with 32000 ahead of them for the TVA806.
    if (tva803 || tva806)
        data_rate.options = rate_texts.mid(0, tva806 ? 3 : 2);

    high_pass.address = filter_register;
    const char* const high_pass_texts[] = {"No High Pass Filtering", "24.7E-4 * ODR",   "6.2084E-4 * ODR",
                                           "1.5545E-4 * ODR",        "0.3862E-4 * ODR", "0.0954E-4 * ODR",
                                           "0.0238E-4 * ODR"};
    for (uint16_t i = 0; i < 7; ++i)
        AccelRegisterLayout::add_option(high_pass, QString::fromLatin1(high_pass_texts[i]), i, 7);
    path.address = filter_register;
    AccelRegisterLayout::add_option(path, QStringLiteral("HPF Inserted in SAR Path"), 0, 8);
    AccelRegisterLayout::add_option(path, QStringLiteral("HPF Inserted in DSM Path"), 8, 8);
    low_pass.address = filter_register;
    const char* const low_pass_texts[] = {"1/2 * ODR", "1/4 * ODR", "1/8 * ODR", "1/16 * ODR"};
    for (uint16_t i = 0; i < 4; ++i)
        AccelRegisterLayout::add_option(low_pass, QString::fromLatin1(low_pass_texts[i]), uint16_t(i << 4), 48);
}

// The sensor goes to standby first; the other modes then take four writes, the last one
// setting the mode (bit 4 set above the very-low-power modes).
void TVA80x_c::apply_operating_mode(uint8_t index, uint8_t)
{
    if (index >= mode_count)
        return;
    // Only bits 0-3 are cleared, so the range in bits 6-7 survives a mode change.
    emit write_reg_bits(mode_register, 0, 0, 3);
    if (index == 0)
        return;
    // Index 4 is "Low Power"; the entries from there on have values of 4 or more.
    const bool low_power_or_above = index >= 4;
    emit write_reg_bits(clock_register, low_power_or_above ? 2 : 0, 0, 1);
    emit write_reg_bits(mode_register, low_power_or_above ? 16 : 0, 0, 4);
    emit write_reg_bits(power_register, index == 1 ? 4 : 15, 4, 7);
    // The field is five bits wide here so that bit 4 is written again with the mode: "High
    // Performance", index 10, gives 12 + 16 = 28.
    emit write_reg_bits(mode_register, uint8_t(modes[index].value + (low_power_or_above ? 16 : 0)), 0, 4);
}

void TVA80x_c::apply_accel_range(uint8_t index, uint8_t)
{
    // The index is the field value itself, so index 2 written to bits 6-7 matches the option value
    // 128.
    if (AccelRegisterLayout::is_option(*this, slot_accel_range, index))
        emit write_reg_bits(mode_register, index, 6, 7);
}

void TVA80x_c::apply_self_test(int code, uint8_t)
{
    // The bounds must follow the length of self_test_values, since the code is used to index it.
    if (code >= 0 && code <= 2)
        emit write_reg_bits(self_test_register, self_test_values[code], 5, 7);
}

// The board takes the index of the board-timer option (0 for "125").
void TVA80x_c::apply_sample_rate(uint8_t index)
{
    if (AccelRegisterLayout::is_option(*this, slot_sample_rate, index))
        emit set_data_rate(index);
}

void TVA80x_c::apply_data_rate(uint8_t index)
{
    // The I2S options are the head of rate_texts, so one index serves both lists: index 1 on a
    // TVA806 is "16000". The size test guards the at() call. The timer rates go out through the
    // same signal, but as a plain option index.
    if (AccelRegisterLayout::is_option(*this, slot_data_rate, index) && index < rate_texts.size())
        emit set_data_rate(BoardRateCode::of_text(rate_texts.at(index)));
}

void TVA80x_c::apply_high_pass_filter(int code)
{
    // Option order equals field value for the high-pass, path and low-pass choices, so each index
    // is written unshifted into its own bits of the shared register.
    if (AccelRegisterLayout::is_option(*this, slot_high_pass_filter, code))
        emit write_reg_bits(filter_register, uint8_t(code), 0, 2);
}

void TVA80x_c::apply_high_pass_filter_path(uint8_t index)
{
    if (index <= 1)
        emit write_reg_bits(filter_register, index, 3, 3);
}

void TVA80x_c::apply_low_pass_filter(int code)
{
    if (AccelRegisterLayout::is_option(*this, slot_low_pass_filter, code))
        emit write_reg_bits(filter_register, uint8_t(code), 4, 5);
}
