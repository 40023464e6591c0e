#include "EmuLiveSensor.h"

#include <mutex>

#include "EmuBoard.h"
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

}  // namespace

EmuLiveSensor::EmuLiveSensor(EmuBoard& owner)
    : EmuService(owner)
    , interrupts(owner.add_service<EmuInterruptStreamService>())
    , magnet(owner.add_service<EmuMagnetStreamService>())
{
}

EmuLiveSensor::~EmuLiveSensor() = default;

QList<EmuService::Request> EmuLiveSensor::requests() const
{
    return {};
}

void EmuLiveSensor::handle(const EmuFrame&) {}

bool EmuLiveSensor::fit(const QString& family, const QString& model)
{
    const SensorCatalogue::Entry* entry = SensorCatalogue::find(family);
    if (!entry || !entry->can_build())
        return false;
    const std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
    if (!sensor)
        return false;
    Fitted part;
    part.type = sensor->type;
    part.samples_per_block = std::max<int>(1, sensor->samples_per_packet);
    part.interrupt_mask = sensor->interrupt_mask;
    part.default_rate = sensor->default_sample_rate;
    part.sample_rate_setting = sensor->settings[QSensors::slot_sample_rate];
    part.data_rate_setting = sensor->settings[QSensors::slot_data_rate];

    std::lock_guard lock(board.mutex());
    fitted = part;
    streaming = false;
    // The board's ADC starts at the family's default rate, in its steps of 1 kHz.
    if (is_analog(part.type) || part.type == 16)
        board.stream().set_rate_code(uint16_t(std::max(0, int(part.default_rate) / 1000 - 1)));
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
    EmuStreamService& stream = board.stream();

    const double rate = rate_of(
        part, [this](uint16_t address) { return board.register_file().value(address); }, stream.rate_code());
    if (!streaming || rate != streamed_rate) {
        if (streaming)
            first_block += stream.samples_sent();
        EmuStreamService::Stream s;
        s.type = part.type;
        s.rate_hz = rate / double(part.samples_per_block);
        s.start_ticks = board_ticks(now);
        s.first_index = first_block;
        s.rate_code = stream.rate_code();
        s.status = stream.pins();
        s.samples = part.type == 16 ? part.samples_per_block : 0;
        stream.start(s);
        streamed_rate = rate;
    }

    if (!streaming && part.interrupt_mask != 0 && !is_analog(part.type)) {
        EmuPacedStream::Pace pace;
        pace.rate_hz = interrupt_hz;
        pace.start_ticks = board_ticks(now);
        interrupts.start(pace);
    }

    const EmuMagnetService::Configuration config = board.magnet().configuration();
    const double magnet_hz = config.enabled ? QTXB::magnet_rate_from_code(config.rate_code) : 0;
    if (magnet_hz != streamed_magnet_rate || !streaming) {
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
    streaming = true;
}

double EmuLiveSensor::sample_rate() const
{
    std::lock_guard lock(board.mutex());
    return streaming ? streamed_rate : 0;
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
