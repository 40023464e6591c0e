#include "SettingSync.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Setting = QSensors::Setting_t;

// An option index is 8 bits wide.
constexpr int max_options = 256;

int text_option_count(const Setting& setting)
{
    return std::min<int>(int(setting.options.size()), max_options);
}

}  // namespace

std::optional<double> SettingSync::rate_of_text(const QString& text)
{
    // Digits with an optional fraction; no exponent, no group separators, no inf or nan.
    static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);  // locale-independent
    if (!ok || !std::isfinite(value) || value < double(std::numeric_limits<int32_t>::min()) ||
        value > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return value;
}

int SettingSync::option_count(const Setting& setting)
{
    return std::min({text_option_count(setting), int(setting.masks.size()), int(setting.values.size())});
}

bool SettingSync::select_last_match(Setting& setting, uint16_t register_value)
{
    bool found = false;
    for (int j = 0; j < option_count(setting); ++j) {
        if ((register_value & setting.masks[j]) == setting.values[j]) {
            setting.index = uint8_t(j);
            found = true;
        }
    }
    return found;
}

bool SettingSync::select_first_match(Setting& setting, uint16_t bits)
{
    for (int j = 0; j < option_count(setting); ++j) {
        if ((bits & setting.masks[j]) == setting.values[j]) {
            setting.index = uint8_t(j);
            return true;
        }
    }
    return false;
}

bool SettingSync::select_rate_option(Setting& setting, double hz, bool last)
{
    bool found = false;
    for (int j = 0; j < text_option_count(setting); ++j) {
        if (rate_of_text(setting.options[j]) == hz) {
            setting.index = uint8_t(j);
            found = true;
            if (!last)
                break;
        }
    }
    return found;
}

bool SettingSync::take_rate_of_current(QSensors& sensor, const Setting& setting)
{
    if (setting.index >= text_option_count(setting))
        return false;
    // A text that is no number gives no rate.
    sensor.sample_rate = rate_of_text(setting.options[setting.index]).value_or(0.0);
    return true;
}

std::optional<uint16_t> SettingSync::register_value(QRegistry& registry, uint16_t address)
{
    const QRegistry::Register_t* reg = registry.find_register(address);
    if (!reg)
        return std::nullopt;
    return reg->value;
}

void SettingSync::from_registers(QSensors& sensor, QRegistry& registry, uint16_t last_rate_code,
                                 bool drdy_rate_in_use)
{
    derive(sensor, [&registry](uint16_t address) { return register_value(registry, address); }, last_rate_code,
           drdy_rate_in_use);
}

void SettingSync::derive(QSensors& sensor, const RegisterSource& register_value,
                         std::optional<uint16_t> block_rate_code, bool drdy_rate_in_use)
{
    for (Setting* setting : sensor.active_settings) {
        // A setting without masks is not held in a register; one whose register the map
        // lacks has nothing to be read from.
        if (!setting || setting->masks.isEmpty())
            continue;
        if (const std::optional<uint16_t> value = register_value(setting->address))
            select_last_match(*setting, *value);
    }

    Setting& rate = sensor.settings[QSensors::slot_sample_rate];
    Setting& data_rate = sensor.settings[QSensors::slot_data_rate];
    switch (sensor.type) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11:
        take_rate_of_current(sensor, rate);
        break;
    case 7: {
        if (block_rate_code && !rate.values.isEmpty()) {
            // Rate codes 0..10 name the options from the last to the first.
            const int index = uint8_t(10 - (*block_rate_code & 0xFF));
            if (index < text_option_count(rate))
                rate.index = uint8_t(index);
        }
        take_rate_of_current(sensor, drdy_rate_in_use ? data_rate : rate);
        break;
    }
    case 12:
        sensor.sample_rate = 500;
        break;
    case 13:
        if (!rate.options.isEmpty())
            sensor.sample_rate = rate_of_text(rate.options.first()).value_or(0.0);
        break;
    case 15:
        sensor.sample_rate = 48000;
        break;
    case 16: {
        // Rate and options follow the blocks alone.
        if (!block_rate_code)
            break;
        const int code = *block_rate_code;
        if (code > 124) {
            sensor.sample_rate = code;
            select_rate_option(rate, code, true);
        } else {
            const int hz = (code + 1) * 1000;
            sensor.sample_rate = hz;
            // The data rate runs at a multiple of the sample rate set by the operating mode.
            const int mode = sensor.settings[QSensors::slot_operating_mode].index;
            const int factor = mode >= 4 && mode <= 6 ? 4 : mode >= 7 && mode <= 9 ? 2 : 1;
            select_rate_option(data_rate, double(hz) * factor, false);
        }
        break;
    }
    case 20: case 21: case 22: case 23: {
        const bool wide_decimation = sensor.type == 22;
        const std::optional<uint16_t> decimation = register_value(wide_decimation ? 58 : 100);
        if (decimation) {
            sensor.decimation = *decimation;
            sensor.sample_rate = (wide_decimation ? 8000.0 : 2000.0) / (double(*decimation) + 1.0);
        }
        if (wide_decimation) {
            if (const std::optional<uint16_t> control = register_value(52))
                sensor.delta_output = (*control & 0xFC0) != 0 ? 1 : 0;
        } else if (const std::optional<uint16_t> control = register_value(96)) {
            sensor.delta_output = (*control >> 8) & 1;
        }
        break;
    }
    case 24:
        sensor.sample_rate = 2000;
        break;
    default:
        // The analog families take their rate from each sample block.
        break;
    }
}

bool SettingSync::after_write(QSensors& sensor, QRegistry& registry, uint16_t address, uint16_t value,
                              bool drdy_rate_in_use)
{
    if (!registry.find_register(address) || !registry.is_complete())
        return false;
    // Only the written register is news: the settings the others give stay as they are. The
    // blocks still carry the rate code of before the write: what only they tell stays too.
    const auto written = [address, value](uint16_t asked) -> std::optional<uint16_t> {
        if (asked == address)
            return value;
        return std::nullopt;
    };
    derive(sensor, written, std::nullopt, drdy_rate_in_use);
    return true;
}

bool SettingSync::after_rate_code(QSensors& sensor, QRegistry& registry, uint16_t rate_code, bool drdy_rate_in_use)
{
    if (!registry.is_complete())
        return false;
    const auto none = [](uint16_t) -> std::optional<uint16_t> { return std::nullopt; };
    derive(sensor, none, rate_code, drdy_rate_in_use);
    return true;
}

void SettingSync::from_sample_block(QSensors& sensor, uint8_t status, int block_rate)
{
    Setting* const rate = &sensor.settings[QSensors::slot_sample_rate];
    const Setting* const filter = &sensor.settings[QSensors::slot_filter_type];
    for (Setting* setting : sensor.active_settings) {
        if (!setting || setting == filter)
            continue;
        if (setting == rate)
            select_rate_option(*rate, block_rate, false);
        else
            select_first_match(*setting, status);
    }
    take_rate_of_current(sensor, *rate);
}
