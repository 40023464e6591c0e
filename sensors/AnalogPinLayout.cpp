/*
 * Sets up sensors that are controlled through board pins and rates instead of registers. setup()
 * prepares the rates and the filter; select_part() then finds a part by name and has apply_part()
 * fill in its scales, range records and range options. Later requests leave as signals:
 * emit_pins() sends a merged pin byte, write_sample_rate() a board rate code. The family must set
 * has_temperature and the temperature limits before a part is applied, because they are copied
 * into the range records.
 */
#include "AnalogPinLayout.h"

#include "AccelRegisterLayout.h"
#include "BoardRateCode.h"

namespace {

// Records and options go together, since add_range() adds one of each and takes an empty record
// list as the sign of the first range.
void empty_range_setting(QSensors& sensor)
{
    QSensors::Setting_t& range = sensor.settings[QSensors::slot_accel_range];
    sensor.clear_accel_ranges();
    range.options.clear();
    range.values.clear();
    range.masks.clear();
}

void add_range(QSensors& sensor, const AnalogPinLayout::Range& range, double temperature_offset, bool pin_selected)
{
    auto* record = new QSensors::Range_t;
    record->accel_min = -range.g_limit;
    record->accel_max = range.g_limit;
    record->accel_scale = range.scale;
    if (sensor.has_temperature) {
        record->temperature_min = sensor.temperature_min;
        record->temperature_max = sensor.temperature_max;
        record->temperature_scale = AnalogPinLayout::temperature_scale;
        record->temperature_offset = temperature_offset;
    }
    QSensors::Setting_t& setting = sensor.settings[QSensors::slot_accel_range];
    const QString text = AccelRegisterLayout::range_text(range.g_limit);
    if (pin_selected) {
        // The first range gets value 0 and the second 4, both under mask 4, so the state of the
        // pin tells them apart. This works because the record is appended after the value is
        // chosen.
        const auto value = uint16_t(sensor.accel_ranges.isEmpty() ? 0 : AnalogPinLayout::range_pin);
        AccelRegisterLayout::add_option(setting, text, value, AnalogPinLayout::range_pin);
    } else {
        setting.options << text;
    }
    sensor.accel_ranges.append(record);
}

}  // namespace

void AnalogPinLayout::setup(QSensors& sensor, Rates rates)
{
    sensor.has_register_map = 0;
    sensor.samples_per_packet = 64;
    sensor.gyro_axes = 0;
    sensor.gyro_axis_count = 0;
    sensor.angular_accel_axes = 0;
    sensor.angular_accel_axis_count = 0;
    sensor.has_external_adc = 0;
    sensor.has_sample_rate = 1;
    sensor.has_data_rate = 0;
    sensor.default_sample_rate = 1000.0;

    sensor.rate_texts = QStringList{QStringLiteral("64000"), QStringLiteral("32000"), QStringLiteral("16000"),
                                    QStringLiteral("8000"),  QStringLiteral("4000"),  QStringLiteral("2000"),
                                    QStringLiteral("1000"),  QStringLiteral("500"),   QStringLiteral("250")};
    if (rates == Rates::long_list)
        sensor.rate_texts = QStringList{QStringLiteral("256000"), QStringLiteral("128000")} + sensor.rate_texts;
    // The rates up to "1000" are sample rates; the two below serve only as chart view rates.
    const int sample_rates = int(sensor.rate_texts.size()) - 2;
    // Both lists end in "1000", "500", "250", so this index names "1000", matching
    // default_sample_rate: the short list has 9 texts, 7 sample rates and index 6, the long one
    // 11, 9 and index 8.
    sensor.default_rate_index = uint8_t(sample_rates - 1);

    QSensors::Setting_t& rate = sensor.settings[QSensors::slot_sample_rate];
    rate.title = QStringLiteral("(ADC) Sample Rate (Hz)");
    // Taken from the front of rate_texts, so an option index is also an index into that list;
    // write_sample_rate() depends on it.
    rate.options = sensor.rate_texts.mid(0, sample_rates);

    QSensors::Setting_t& filter = sensor.settings[QSensors::slot_filter_type];
    filter.title = QStringLiteral("Filter Type");
    AccelRegisterLayout::add_option(filter, QStringLiteral("Sinc5 filter"), 0, 1);
    AccelRegisterLayout::add_option(filter, QStringLiteral("Wideband filter"), 1, 1);
}

void AnalogPinLayout::apply_part(QSensors& sensor, const Part& part)
{
    // Without this, applying a second part would add its ranges to those of the one before, and
    // its first range would get the pin value of a second.
    empty_range_setting(sensor);
    sensor.model_code = part.model_code;
    sensor.accel_scale = part.first.scale;
    sensor.accel_min = -part.first.g_limit;
    sensor.accel_max = part.first.g_limit;
    if (sensor.has_temperature) {
        sensor.temperature_scale = temperature_scale;
        sensor.temperature_offset = part.temperature_offset;
    }
    const bool two_ranges = part.second.g_limit != 0;
    add_range(sensor, part.first, part.temperature_offset, two_ranges);
    if (two_ranges)
        add_range(sensor, part.second, part.temperature_offset, true);
}

void AnalogPinLayout::select_part(QSensors& sensor, const QString& family, const QString& model,
                                  std::initializer_list<Part> parts)
{
    sensor.model = model;
    sensor.family = family;
    // Done before the search so that an unknown name does not keep the ranges of the previous
    // part.
    empty_range_setting(sensor);
    for (const Part& part : parts) {
        if (model == QLatin1String(part.model)) {
            apply_part(sensor, part);
            return;
        }
    }
}

// Bits outside the mask keep their state, and bits set outside it are ignored: pins 0x05, mask
// 0x04 and bits 0 send 0x01.
void AnalogPinLayout::emit_pins(QSensors& sensor, uint8_t pins, uint8_t mask, uint8_t bits)
{
    emit sensor.set_pins(static_cast<uint8_t>((pins & ~mask) | (bits & mask)));
}

void AnalogPinLayout::write_sample_rate(QSensors& sensor, uint8_t index)
{
    // Only the sample-rate options: "500" and "250" would give code 255, the board's 256 kHz.
    if (AccelRegisterLayout::is_option(sensor, QSensors::slot_sample_rate, index) && index < sensor.rate_texts.size())
        emit sensor.set_sample_rate(BoardRateCode::of_text(sensor.rate_texts.at(index)));
}
