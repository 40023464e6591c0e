#include "SettingSync.h"

#include <QRegularExpression>

#include "Gravity.h"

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

// The bit of a setting's slot in the sensor's table; none for a setting outside it.
uint32_t slot_bit(const QSensors& sensor, const Setting* setting)
{
    const std::ptrdiff_t slot = setting - sensor.settings;
    return slot >= 0 && slot < QSensors::setting_count ? uint32_t(1) << slot : 0;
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

SettingSync::Slots SettingSync::derive(QSensors& sensor, const RegisterSource& register_value,
                                       std::optional<uint16_t> block_rate_code, bool drdy_rate_in_use)
{
    Slots shown = 0;
    for (Setting* setting : sensor.active_settings) {
        // A setting without masks is not held in a register; one whose register the message
        // does not carry has nothing to be read from.
        if (!setting || setting->masks.isEmpty() || !register_value)
            continue;
        if (const std::optional<uint16_t> value = register_value(setting->address);
            value && select_last_match(*setting, *value))
            shown |= slot_bit(sensor, setting);
    }
    const auto value_of = [&register_value](uint16_t address) -> std::optional<uint16_t> {
        return register_value ? register_value(address) : std::nullopt;
    };

    Setting& rate = sensor.settings[QSensors::slot_sample_rate];
    Setting& data_rate = sensor.settings[QSensors::slot_data_rate];
    // A rate held in a register is taken when the message shows that register (or the blocks
    // name the option): an option the host chose whose write the board has not answered yet
    // is no rate of the samples yet. A value that names no option keeps the current one.
    const auto take_rate = [&](const Setting& setting, int slot) {
        if (setting.masks.isEmpty() || (shown & (Slots(1) << slot)) || value_of(setting.address))
            take_rate_of_current(sensor, setting);
    };
    switch (sensor.type) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11:
        take_rate(rate, QSensors::slot_sample_rate);
        break;
    case 7: {
        if (block_rate_code && !rate.values.isEmpty()) {
            // Rate codes 0..10 name the options from the last to the first.
            const int index = uint8_t(10 - (*block_rate_code & 0xFF));
            if (index < text_option_count(rate)) {
                rate.index = uint8_t(index);
                shown |= Slots(1) << QSensors::slot_sample_rate;
            }
        }
        // The data-ready rate is the output-rate field's, the board timer's the blocks' code.
        if (drdy_rate_in_use)
            take_rate(data_rate, QSensors::slot_data_rate);
        else
            take_rate(rate, QSensors::slot_sample_rate);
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
        const std::optional<uint16_t> decimation = value_of(wide_decimation ? 58 : 100);
        if (decimation) {
            sensor.decimation = *decimation;
            sensor.sample_rate = (wide_decimation ? 8000.0 : 2000.0) / (double(*decimation) + 1.0);
        }
        if (wide_decimation) {
            if (const std::optional<uint16_t> control = value_of(52))
                sensor.delta_output = (*control & 0xFC0) != 0 ? 1 : 0;
        } else if (const std::optional<uint16_t> control = value_of(96)) {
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
    return shown;
}

SettingSync::Slots SettingSync::from_sample_block(QSensors& sensor, uint8_t status, int block_rate)
{
    Slots shown = 0;
    Setting* const rate = &sensor.settings[QSensors::slot_sample_rate];
    const Setting* const filter = &sensor.settings[QSensors::slot_filter_type];
    for (Setting* setting : sensor.active_settings) {
        if (!setting || setting == filter)
            continue;
        const bool selected =
            setting == rate ? select_rate_option(*rate, block_rate, false) : select_first_match(*setting, status);
        if (selected)
            shown |= slot_bit(sensor, setting);
    }
    take_rate_of_current(sensor, *rate);
    return shown;
}

bool SettingSync::follow_board(QSensors& sensor, const Shown& shown, bool drdy_rate_in_use, Scaling scaling)
{
    const Slots selected = shown.block_pins ? from_sample_block(sensor, *shown.block_pins, shown.block_rate)
                                            : derive(sensor, shown.registers, shown.block_rate_code, drdy_rate_in_use);
    // The range's scale changes only where the board shows the range, so that the samples
    // before the message keep the scale they were taken at.
    if (scaling == Scaling::none || !(selected & (Slots(1) << QSensors::slot_accel_range)))
        return false;
    const int index = sensor.settings[QSensors::slot_accel_range].index;
    const QSensors::Range_t* range = index < sensor.accel_ranges.size() ? sensor.accel_ranges[index] : nullptr;
    if (!range)
        return false;
    const double scale = scaling == Scaling::ms2 ? range->accel_scale : range->accel_scale / g_in_ms2;
    if (sensor.accel_scale == scale && sensor.accel_min == range->accel_min && sensor.accel_max == range->accel_max)
        return false;
    sensor.accel_scale = scale;
    sensor.accel_min = range->accel_min;
    sensor.accel_max = range->accel_max;
    return true;
}

void SettingSync::Unconfirmed::written(const Write& write, std::optional<double> newest_block)
{
    open.append({write, newest_block, 0});
}

void SettingSync::Unconfirmed::request_sent()
{
    ++requests_sent;
    for (Open& pending : open)
        if (pending.request == 0)
            pending.request = requests_sent;
}

SettingSync::Unconfirmed::Reached SettingSync::Unconfirmed::request_answered()
{
    Reached reached;
    // An answer with no request awaiting it is none of ours.
    if (requests_answered == requests_sent)
        return reached;
    ++requests_answered;
    for (qsizetype i = 0; i < open.size();) {
        if (open[i].request != 0 && open[i].request <= requests_answered) {
            if (reached.writes.isEmpty())
                reached.newest_block = open[i].after;
            reached.writes.append(open[i].write);
            open.removeAt(i);
        } else {
            ++i;
        }
    }
    return reached;
}

void SettingSync::Unconfirmed::shown(const QRegistry::Values& carried)
{
    for (const auto& [address, value] : carried) {
        // The register holds the value of the newest write that carried it, so that write and
        // those of the register before it have been taken.
        qsizetype last = -1;
        for (qsizetype i = 0; i < open.size(); ++i) {
            const Write& write = open[i].write;
            if (write.address == address && write.value == (write.width == 16 ? value : (value & 0xFF)))
                last = i;
        }
        for (qsizetype i = last; i >= 0; --i)
            if (open[i].write.address == address)
                open.removeAt(i);
    }
}

QList<SettingSync::Unconfirmed::Write> SettingSync::Unconfirmed::due(double block_time)
{
    QList<Write> taken;
    for (qsizetype i = 0; i < open.size();) {
        Open& pending = open[i];
        if (!pending.after)
            pending.after = block_time;
        if (block_time - *pending.after > bound_s + stamp_slack_s) {
            // An answer that late is taken as lost, and with it those of the requests before.
            requests_answered = std::max(requests_answered, pending.request);
            taken.append(pending.write);
            open.removeAt(i);
        } else {
            ++i;
        }
    }
    return taken;
}

void SettingSync::Unconfirmed::clear()
{
    open.clear();
}

void SettingSync::Unconfirmed::reset()
{
    open.clear();
    requests_sent = 0;
    requests_answered = 0;
}
