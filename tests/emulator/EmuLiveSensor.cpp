#include "EmuLiveSensor.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CalibrationRecordingGenerator.h"
#include "EmuBoard.h"
#include "EmuChannelMap.h"
#include "EmuInterruptStreamService.h"
#include "EmuMagnetService.h"
#include "EmuMagnetStreamService.h"
#include "EmuRegisterFileService.h"
#include "EmuStreamService.h"
#include "EmuSystemService.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "SettingSync.h"

namespace {

constexpr auto look_period = std::chrono::milliseconds(50);
// The interrupt lines are sampled at a steady pace of their own, enough to see them change.
constexpr double interrupt_hz = 20;

bool is_analog(int type)
{
    return type >= 27 && type <= 33;
}

// The TVA80x power mode, bits 0-3.
constexpr uint16_t tva80x_mode_register = 0x26;
// The TVA73x(D) output rate, bits 0-3: the index of the rate in the family's list of eleven,
// for the data-ready output and the board timer alike.
constexpr uint16_t tva73x_rate_register = 0x28;
constexpr int tva73x_rate_count = 11;

// The board magnetometer's codes: 6842 per gauss at 4 gauss, fewer at the wider ranges, and
// 8 per degC.
constexpr double magnet_codes_per_gauss = 6842;
constexpr double magnet_codes_per_degree = 8;

int16_t to_word(double code)
{
    return int16_t(std::clamp(std::round(code), -32768.0, 32767.0));
}

}  // namespace

// What the streams' sources share with the service: the board thread reads it while it sends
// (the board's mutex held), the service changes it under the same mutex.
struct EmuLiveSensor::Body
{
    Signal signal = Signal::Bench;
    EmuMotion motion;
    int type = 0;
    int model_code = 0;
    bool probed = false;
    QPayload::Scales scales;
    EmuChannelMap maps[2];  // for 16- and 32-bit words
    // The running sample stream: its first sample's index and board time, and its rate.
    int first_sample = 0;
    double start_s = 0;
    double rate = 1;

    static double normal(uint64_t sample, int channel)
    {
        return CalibrationRecordingGenerator::standard_normal((sample << 8) ^ uint64_t(channel) ^ 0x3C6EF372FE94F82Bull);
    }

    QList<int32_t> codes(int sample, int bits)
    {
        const EmuChannelMap& map = maps[bits == 32 ? 1 : 0];
        if (signal == Signal::Ramp || map.empty()) {
            QList<int32_t> ramp;
            for (int c = 0; c < EmuStreamService::channel_count(type); ++c)
                ramp << EmuStreamService::ramp_code(type, sample, c, bits);
            return ramp;
        }
        const EmuMotion::Reading r = motion.at(start_s + (sample - first_sample) / rate);
        EmuChannelMap::Values v;
        for (int k = 0; k < 3; ++k) {
            v.accel[k] = component(r.accel, k);
            v.gyro[k] = component(r.rate, k);
            v.angular_accel[k] = component(r.angular_accel, k);
        }
        v.temperature = r.temperature;
        return map.codes(v, [sample](int c) { return normal(uint64_t(sample), c); });
    }

    EmuMagnetStreamService::Sample field(int index, uint64_t ticks, uint8_t range_index)
    {
        if (signal == Signal::Ramp)
            return EmuMagnetStreamService::sample(index);
        const EmuMotion::Reading r = motion.at(double(ticks) * 1e-5);
        const double per_gauss = magnet_codes_per_gauss / (range_index + 1);
        const uint64_t key = (uint64_t(index) << 8) ^ 0xA54FF53A5F1D36F1ull;
        EmuMagnetStreamService::Sample s;
        s.x = to_word(r.field.x * per_gauss + 2 * normal(key, 0));
        s.y = to_word(r.field.y * per_gauss + 2 * normal(key, 1));
        s.z = to_word(r.field.z * per_gauss + 2 * normal(key, 2));
        s.temperature = to_word(r.temperature * magnet_codes_per_degree);
        return s;
    }
};

EmuLiveSensor::EmuLiveSensor(EmuBoard& owner)
    : EmuService(owner)
    , interrupts(owner.add_service<EmuInterruptStreamService>())
    , magnet(owner.add_service<EmuMagnetStreamService>())
    , body(std::make_shared<Body>())
{
    install_sources();
}

void EmuLiveSensor::install_sources()
{
    EmuBoard* owner = &board;
    magnet.set_source([b = body, owner](int index, uint64_t ticks) {
        return b->field(index, ticks, owner->magnet().configuration().range_index);
    });
}

EmuLiveSensor::~EmuLiveSensor() = default;

QList<EmuService::Request> EmuLiveSensor::requests() const
{
    return {{'S', 'D'}, {'S', 'W'}, {'S', 'S'}, {'S', 'P'}};
}

void EmuLiveSensor::handle(const EmuFrame& request)
{
    // The services take (and answer) what they always take; the sensor then runs at it.
    if (request.sub == 'W') {
        board.register_file().handle(request);
    } else if (request.sub != 'D') {
        board.stream().handle(request);
    } else if (fitted && fitted->type == 16 && !request.payload.isEmpty()) {
        const auto byte = uint8_t(request.payload[0]);
        const QList<uint16_t>& timer_rates = fitted->sample_rate_setting.values;
        if (byte < timer_rates.size())
            timer_rate = timer_rates[byte];
        else
            i2s_rate = (int(byte) + 1) * 1000;
    }
    // Before streaming, the first look starts the stream at what the sensor holds then.
    if (fitted && streaming)
        follow_settings(Clock::now());
}

void EmuLiveSensor::follow_timer_option()
{
    if (!fitted || fitted->type != 7)
        return;
    const std::optional<uint16_t> value = board.register_file().value(tva73x_rate_register);
    if (!value)
        return;
    const int option = *value & 0x0F;
    // A field past the list names no timer option: the timer keeps the one before.
    if (option < tva73x_rate_count)
        board.stream().set_rate_code(uint16_t(tva73x_rate_count - 1 - option));
}

void EmuLiveSensor::follow_tva80x_clock()
{
    if (!fitted || fitted->type != 16)
        return;
    const int mode = board.register_file().value(tva80x_mode_register).value_or(0) & 0x0F;
    // Standby, Heart Sound, Ultra and Very Low Power: the board timer.
    if (mode < 4 || !i2s_rate) {
        board.stream().set_rate_code(timer_rate);
        return;
    }
    const int factor = mode == 4 || mode == 6 || mode == 7 ? 4 : mode == 8 || mode == 10 || mode == 11 ? 2 : 1;
    board.stream().set_rate_code(uint16_t(std::max(0, *i2s_rate / factor / 1000 - 1)));
}

bool EmuLiveSensor::fit(const QString& family, const QString& model)
{
    const SensorCatalogue::Entry* entry = SensorCatalogue::find(family);
    if (!entry || !entry->can_build())
        return false;
    std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
    if (!sensor)
        return false;
    Fitted part;
    part.type = sensor->type;
    part.samples_per_block = std::max<int>(1, sensor->samples_per_packet);
    part.interrupt_mask = sensor->interrupt_mask;
    part.default_rate = sensor->default_sample_rate;
    part.sample_rate_setting = sensor->settings[QSensors::slot_sample_rate];
    part.data_rate_setting = sensor->settings[QSensors::slot_data_rate];

    sensor->select_model(family, model);

    std::lock_guard lock(board.mutex());
    fitted = part;
    part_object.reset(sensor.release());
    body->type = part.type;
    body->model_code = part_object->model_code;
    body->probed = false;
    follow_scales();
    streaming = false;
    // The board's ADC starts at the family's default rate, in its steps of 1 kHz. A TVA80x
    // starts in Standby on its board timer at the default rate, one of the timer's options, and
    // its blocks carry that rate in Hz: no I2S rate it offers samples at 1 kHz. What I2S rate a
    // board starts with is not known here: the lowest the part offers keeps the stream light,
    // and the blocks' rate code tells the host.
    timer_rate = uint16_t(part.default_rate);
    i2s_rate.reset();
    if (!part.data_rate_setting.options.isEmpty())
        if (const std::optional<double> hz = SettingSync::rate_of_text(part.data_rate_setting.options.last());
            hz && *hz > 0)
            i2s_rate = int(*hz);
    if (is_analog(part.type))
        board.stream().set_rate_code(uint16_t(std::max(0, int(part.default_rate) / 1000 - 1)));
    else if (part.type == 16)
        board.stream().set_rate_code(timer_rate);
    board.reschedule();
    return true;
}

double EmuLiveSensor::rate_of(const Fitted& part, const std::function<std::optional<uint16_t>(uint16_t)>& value_of,
                              uint16_t adc_rate_code)
{
    const auto divided = [&](uint16_t address, int clock) -> double {
        const std::optional<uint16_t> value = value_of(address);
        return value ? double(clock / (int(*value) + 1)) : part.default_rate;
    };
    switch (part.type) {
    case 12:
        return 500;
    case 15:
        return 48000;
    case 16:
        return adc_rate_code > 124 ? adc_rate_code : (adc_rate_code + 1) * 1000.0;
    case 20:
    case 21:
    case 23:
        return divided(0x64, 2000);
    case 22:
        return divided(0x3A, 8000);
    case 24:
        return 2000;
    default:
        break;
    }
    if (is_analog(part.type))
        return (adc_rate_code + 1) * 1000.0;
    const QSensors::Setting_t& source =
        part.type == 7 && !part.data_rate_setting.options.isEmpty() ? part.data_rate_setting : part.sample_rate_setting;
    if (part.type == 13)
        return source.options.isEmpty() ? part.default_rate
                                        : SettingSync::rate_of_text(source.options.first()).value_or(part.default_rate);
    QSensors::Setting_t setting = source;
    const std::optional<uint16_t> value = value_of(setting.address);
    if (!value || !SettingSync::select_last_match(setting, *value) || setting.index >= setting.options.size())
        return part.default_rate;
    const double rate = SettingSync::rate_of_text(setting.options[setting.index]).value_or(0.0);
    return rate > 0 ? rate : part.default_rate;
}

EmuService::Clock::time_point EmuLiveSensor::next_tick() const
{
    if (!fitted)
        return Clock::time_point::max();
    return last_look + look_period;
}

uint64_t EmuLiveSensor::board_ticks(Clock::time_point now) const
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now - power_on).count() / 10);
}

double EmuLiveSensor::board_seconds(Clock::time_point now) const
{
    return double(board_ticks(now)) * 1e-5;
}

void EmuLiveSensor::follow_scales()
{
    if (!part_object)
        return;
    const QSensors& sn = *part_object;
    QPayload::Scales scales = QPayload::Scales::of(sn);
    // The range the registers hold (an analog family's: the pins) sets the accelerometer's
    // scale, as the program reads it.
    QSensors::Setting_t range = sn.settings[QSensors::slot_accel_range];
    const bool held = is_analog(sn.type) ? SettingSync::select_first_match(range, board.stream().pins())
                      : [&] {
                            const std::optional<uint16_t> value = board.register_file().value(range.address);
                            return value && SettingSync::select_last_match(range, *value);
                        }();
    if (!sn.accel_ranges.isEmpty() && held && range.index < sn.accel_ranges.size() && sn.accel_ranges[range.index])
        scales.accel = sn.accel_ranges[range.index]->accel_scale;
    Body& b = *body;
    if (b.probed && scales == b.scales)
        return;
    b.scales = scales;
    b.maps[0] = EmuChannelMap::probe(b.type, 16, b.model_code, scales);
    b.maps[1] = EmuChannelMap::probe(b.type, 32, b.model_code, scales);
    b.probed = true;
}

void EmuLiveSensor::set_signal(Signal signal)
{
    std::lock_guard lock(board.mutex());
    Body& b = *body;
    b.signal = signal;
    const double now = board_seconds(Clock::now());
    switch (signal) {
    case Signal::Turning:
        b.motion.set_turning();
        break;
    case Signal::Calibration:
        b.motion.set_calibration(b.motion.temperature(), b.motion.initial_rest());
        break;
    default:
        b.motion.set_bench();
        break;
    }
    b.motion.restart(now);
}

EmuLiveSensor::Signal EmuLiveSensor::signal() const
{
    std::lock_guard lock(board.mutex());
    return body->signal;
}

void EmuLiveSensor::set_calibration(double temperature, double initial_rest)
{
    std::lock_guard lock(board.mutex());
    body->signal = Signal::Calibration;
    body->motion.set_calibration(temperature, initial_rest);
    body->motion.restart(board_seconds(Clock::now()));
}

double EmuLiveSensor::round_duration() const
{
    std::lock_guard lock(board.mutex());
    return body->motion.round_duration();
}

double EmuLiveSensor::motion_start() const
{
    std::lock_guard lock(board.mutex());
    return body->motion.start();
}

int EmuLiveSensor::round_now() const
{
    std::lock_guard lock(board.mutex());
    return body->motion.round_at(board_seconds(Clock::now()));
}

void EmuLiveSensor::tick(Clock::time_point now)
{
    last_look = now;
    // In its boot loader the board runs no sensor: the streams end, and start again from the
    // normal firmware's restart.
    if (board.system().mode() == 1) {
        if (streaming) {
            board.stream().stop();
            interrupts.stop();
            magnet.stop();
            streaming = false;
            streamed_magnet_rate = 0;
        }
        return;
    }
    // A board streams from power-on; waiting for the host keeps an unread terminal from
    // piling up output.
    if (!streaming && board.host_frame_count() == 0)
        return;
    const Fitted& part = *fitted;
    const bool started = streaming;
    follow_settings(now);

    if (!started && part.interrupt_mask != 0 && !is_analog(part.type)) {
        EmuPacedStream::Pace pace;
        pace.rate_hz = interrupt_hz;
        pace.start_ticks = board_ticks(now);
        interrupts.start(pace);
    }

    const EmuMagnetService::Configuration config = board.magnet().configuration();
    const double magnet_hz = config.enabled ? QTXB::magnet_rate_from_code(config.rate_code) : 0;
    if (magnet_hz != streamed_magnet_rate || !started) {
        if (magnet_hz > 0) {
            EmuPacedStream::Pace pace;
            pace.rate_hz = magnet_hz;
            pace.start_ticks = board_ticks(now);
            magnet.start(pace);
        } else {
            magnet.stop();
        }
        streamed_magnet_rate = magnet_hz;
    }
}

void EmuLiveSensor::follow_settings(Clock::time_point now)
{
    const Fitted& part = *fitted;
    EmuStreamService& stream = board.stream();
    follow_tva80x_clock();
    follow_timer_option();
    const double rate = rate_of(
        part, [this](uint16_t address) { return board.register_file().value(address); }, stream.rate_code());
    follow_scales();
    if (streaming && rate == streamed_rate)
        return;
    EmuStreamService::Stream s;
    s.type = part.type;
    s.rate_hz = rate / double(part.samples_per_block);
    s.samples = part.type == 16 ? part.samples_per_block : 0;
    s.start_ticks = streaming ? continued_ticks(rate) : board_ticks(now);
    if (streaming)
        first_block += stream.samples_sent();
    s.first_index = first_block;
    s.rate_code = stream.rate_code();
    s.status = stream.pins();
    Body& b = *body;
    b.first_sample = EmuStreamService::sample_index(s, 0, 0);
    b.start_s = double(s.start_ticks) * 1e-5;
    b.rate = rate;
    s.codes = [held = body](int sample, int bits) { return held->codes(sample, bits); };
    stream.start(s);
    running = s;
    streamed_rate = rate;
    streamed_rate_since = b.start_s;
    streaming = true;
}

uint64_t EmuLiveSensor::continued_ticks(double rate) const
{
    const int sent = board.stream().samples_sent();
    if (sent == 0)
        return running.start_ticks;
    const int n = EmuStreamService::block_samples(running);
    const double old_period = 1e5 / streamed_rate;
    const double new_period = 1e5 / rate;
    const double stamp = double(EmuStreamService::block_ticks(running, sent - 1));
    // The analog blocks are stamped with their last sample, the others with their first.
    const bool stamps_last = is_analog(running.type);
    const double first_sample = (stamps_last ? stamp : stamp + (n - 1) * old_period) + old_period;
    return uint64_t(std::llround(stamps_last ? first_sample + (n - 1) * new_period : first_sample));
}

double EmuLiveSensor::sample_rate() const
{
    std::lock_guard lock(board.mutex());
    return streaming ? streamed_rate : 0;
}

double EmuLiveSensor::sample_rate_since() const
{
    std::lock_guard lock(board.mutex());
    return streaming ? streamed_rate_since : 0;
}

double EmuLiveSensor::accel_scale() const
{
    std::lock_guard lock(board.mutex());
    return body->probed ? body->scales.accel : 0;
}

double EmuLiveSensor::magnet_rate() const
{
    std::lock_guard lock(board.mutex());
    return streaming ? streamed_magnet_rate : 0;
}

double EmuLiveSensor::interrupt_rate() const
{
    return interrupts.running() ? interrupt_hz : 0;
}
