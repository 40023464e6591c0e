/*
 * Builds the option lists of the register-based accelerometers and turns option indices into
 * register writes. setup() fills mode, self test and rate and gives the range setting its
 * register; set_ranges() fills the range records and options, and replaces them when it runs
 * again. The write functions look an index up in the sensor's own settings before they emit a
 * request, so the lists must be built first: with an empty list nothing is sent.
 */
#include "AccelRegisterLayout.h"

#include "FamilySettings.h"
#include "Gravity.h"

namespace {

constexpr uint16_t range_mask = 3;
constexpr uint16_t rate_mask = 15;
constexpr uint8_t highest_rate_code = 15;

}  // namespace

QStringList AccelRegisterLayout::rate_texts(bool with_slow_rates)
{
    QStringList rates = {QStringLiteral("3200"), QStringLiteral("1600"), QStringLiteral("800"), QStringLiteral("400"),
                         QStringLiteral("200"),  QStringLiteral("100"),  QStringLiteral("50"),  QStringLiteral("25"),
                         QStringLiteral("12.5"), QStringLiteral("6.25")};
    if (with_slow_rates)
        rates << QStringLiteral("3.13") << QStringLiteral("1.56") << QStringLiteral("0.78") << QStringLiteral("0.39")
              << QStringLiteral("0.2") << QStringLiteral("0.1");
    return rates;
}

void AccelRegisterLayout::setup(QSensors& sensor, const QStringList& interrupt_names, const QStringList& rates,
                                bool ascending, const QString& self_test_off, const QString& self_test_on)
{
    sensor.accel_axes = 0x07;
    sensor.accel_axis_count = 3;
    sensor.interrupt_mask = 0x03;
    sensor.interrupt_names = interrupt_names;
    sensor.has_register_map = 1;
    sensor.samples_per_packet = 1;

    QSensors::Setting_t& mode = sensor.settings[QSensors::slot_operating_mode];
    QSensors::Setting_t& range = sensor.settings[QSensors::slot_accel_range];
    QSensors::Setting_t& self_test = sensor.settings[QSensors::slot_self_test];
    QSensors::Setting_t& rate = sensor.settings[QSensors::slot_sample_rate];
    // These are pointers into sensor.settings, so its elements must stay in place while the list
    // is in use.
    sensor.active_settings = {&mode, &range, &self_test, &rate};
    range.address = format_register;

    // Counts in rate_texts, highest first, where index 2 is "800" in both lists of rate_texts();
    // it has to agree with the 800.0 below. Among 16 ascending options the same rate is option 13.
    sensor.default_rate_index = 2;
    sensor.default_sample_rate = 800.0;
    sensor.rate_texts = rates;
    sensor.has_sample_rate = 1;
    sensor.has_data_rate = 0;

    // Option values hold the bit in its place, here 1 << 3 = 8 under mask 8, whereas write_mode()
    // sends a plain 0 or 1 with the bit number.
    const uint16_t measure = 1u << measure_bit;
    mode.address = power_register;
    add_option(mode, QStringLiteral("Standby"), 0, measure);
    add_option(mode, QStringLiteral("Measurement"), measure, measure);

    const uint16_t test = 1u << self_test_bit;
    self_test.address = format_register;
    add_option(self_test, self_test_off, 0, test);
    add_option(self_test, self_test_on, test, test);

    rate.address = rate_register;
    const int count = static_cast<int>(rates.size());
    // With 16 rates, "3200" is option 0 when descending and option 15 when ascending, but its
    // value is 15 both times: the order of display changes, the code does not.
    for (int i = 0; i < count; ++i) {
        if (ascending)
            add_option(rate, rates.at(count - 1 - i), static_cast<uint16_t>(i), rate_mask);
        else
            add_option(rate, rates.at(i), static_cast<uint16_t>(highest_rate_code - i), rate_mask);
    }
}

void AccelRegisterLayout::add_option(QSensors::Setting_t& setting, const QString& text, uint16_t value, uint16_t mask)
{
    FamilySettings::add_option(setting, text, value, mask);
}

void AccelRegisterLayout::set_ranges(QSensors& sensor, std::initializer_list<Range> ranges, bool selectable)
{
    QSensors::Setting_t& setting = sensor.settings[QSensors::slot_accel_range];
    // Emptied before the loop, because the size of the list becomes the next option's index and
    // value, which must start at 0.
    sensor.clear_accel_ranges();
    setting.options.clear();
    setting.values.clear();
    setting.masks.clear();
    if (selectable)
        setting.address = format_register;

    for (const Range& range : ranges) {
        auto* record = new QSensors::Range_t;
        record->accel_min = -range.g_limit;
        record->accel_max = range.g_limit;
        record->accel_scale = g_in_ms2 / range.lsb_per_g;
        const auto index = static_cast<uint16_t>(sensor.accel_ranges.size());
        sensor.accel_ranges.append(record);
        if (selectable)
            add_option(setting, range_text(range.g_limit), index, range_mask);
        else
            setting.options << range_text(range.g_limit);
    }

    // first() must not be called on an empty list.
    if (!sensor.accel_ranges.isEmpty()) {
        const QSensors::Range_t& first = *sensor.accel_ranges.first();
        sensor.accel_scale = first.accel_scale;
        sensor.accel_min = first.accel_min;
        sensor.accel_max = first.accel_max;
    }
    // The configuration view shows the option of this index: it must name one.
    if (setting.index >= setting.options.size())
        setting.index = 0;
}

// Trailing zeros are dropped: 16.0 gives "±16g".
QString AccelRegisterLayout::range_text(double g_limit)
{
    return QString(QChar(0x00B1)) + QString::number(g_limit) + QLatin1Char('g');
}

bool AccelRegisterLayout::is_option(const QSensors& sensor, int slot, int index)
{
    return FamilySettings::is_option(sensor, slot, index);
}

void AccelRegisterLayout::write_mode(QSensors& sensor, uint8_t index)
{
    if (is_option(sensor, QSensors::slot_operating_mode, index))
        emit sensor.write_reg_bits(power_register, index, measure_bit, measure_bit);
}

// The check sees the whole int before the cast narrows it; 256 would otherwise be sent as 0, a
// valid option.
void AccelRegisterLayout::write_self_test(QSensors& sensor, int code)
{
    if (is_option(sensor, QSensors::slot_self_test, code))
        emit sensor.write_reg_bits(format_register, static_cast<uint8_t>(code), self_test_bit, self_test_bit);
}

// With last_bit above 1 the write also covers higher bits, which become 0 because index is at most
// 3.
void AccelRegisterLayout::write_range(QSensors& sensor, uint8_t index, uint8_t last_bit)
{
    if (index <= range_mask && is_option(sensor, QSensors::slot_accel_range, index))
        emit sensor.write_reg_bits(format_register, index, 0, last_bit);
}

// Must mirror the descending values of setup(): index 2 sends 13.
void AccelRegisterLayout::write_rate_descending(QSensors& sensor, uint8_t index)
{
    if (is_option(sensor, QSensors::slot_sample_rate, index))
        emit sensor.write_reg_bits(rate_register, static_cast<uint8_t>(highest_rate_code - index), 0, 3);
}

void AccelRegisterLayout::write_rate_ascending(QSensors& sensor, uint8_t index)
{
    if (is_option(sensor, QSensors::slot_sample_rate, index))
        emit sensor.write_reg_bits(rate_register, index, 0, 3);
}

// Bits 4-7 of the register become 0 as well: index 2 writes 0x0D.
void AccelRegisterLayout::write_rate_register(QSensors& sensor, uint8_t index)
{
    if (is_option(sensor, QSensors::slot_sample_rate, index))
        emit sensor.write_reg(rate_register, static_cast<uint8_t>(highest_rate_code - index));
}
