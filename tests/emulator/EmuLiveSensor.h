#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "EmuMotion.h"
#include "EmuService.h"
#include "EmuStreamService.h"
#include "QSensors.h"

class EmuInterruptStreamService;
class EmuMagnetStreamService;

// The fitted sensor as a board runs it on its own, for the emulator run by hand: once the host
// has sent its first frame, the board streams the sensor's sample blocks at the rate the
// sensor's registers (digital families) or the ADC rate code (analog families) say, the
// interrupt lines of a family that has them, and the magnetometer's samples at its configured
// rate while it is enabled.
//
// What the host sends that changes the sample stream (a register write, the ADC rate and pins,
// a TVA80x's rate commands) the board applies, and answers where its services do, as it takes
// it; from that point of its stream on the sensor runs at it: every block sent after that
// point (after the answer, where there is one) is taken at the new range and rate, none
// before. A new rate restarts the stream with the sensor's clock running on: its first sample
// comes one sample period of the old rate after the last one sent.
// Every 50 ms the board also looks again at what changed on the board itself (and at the
// magnetometer's rate and enable) and follows it the same way.
//
// A TVA73x(D) runs its board timer at the option its output-rate field holds (both its rate
// choices write the field), and every block carries the timer's rate code of that option,
// 10 - field: "4000" is code 10, "3.906" code 0.
//
// A TVA80x keeps two rates, both taken by 'S','D': a byte below the number of its board-timer
// options picks that option for the board timer, which starts at the family's default rate;
// any other byte c sets the I2S data rate to (c + 1) x 1000 Hz, which starts at the part's
// lowest data rate (the last its list offers). The power mode the registers hold picks
// the clock: in Standby, Heart Sound, Ultra and Very Low Power the board timer paces the
// samples and the blocks carry its rate in Hz (above 124) as their rate code; in the low-power,
// reduced-bandwidth and high-performance modes the I2S clock paces them, the sensor sampling a
// quarter, a half or all of the data rate, and the blocks carry that sample rate as a code in
// steps of 1 kHz.
class EmuLiveSensor : public EmuService
{
public:
    explicit EmuLiveSensor(EmuBoard& board);
    ~EmuLiveSensor() override;

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;
    Clock::time_point next_tick() const override;
    void tick(Clock::time_point now) override;

    // The family and model the board reports; false for a family the program's catalogue
    // does not build. Sets the ADC rate code of an analog family to its default rate.
    bool fit(const QString& family, const QString& model);

    // What the samples carry. Bench (the default): a sensor at rest on a bench (EmuMotion);
    // Turning: turning slowly; Calibration: rounds of the calibration's static positions (see
    // set_calibration()); Ramp: the stream services' known ramps, sample after sample.
    // The motions reach the host in the codes that decode, at the range the registers hold,
    // to the motion's values, with a noise of two codes; the magnetometer reads the earth's
    // field turned with the body.
    enum class Signal { Bench, Turning, Calibration, Ramp };
    void set_signal(Signal signal);
    Signal signal() const;
    // Calibration rounds at `temperature` degC, each beginning with `initial_rest` seconds at
    // rest; the first round begins now.
    void set_calibration(double temperature, double initial_rest = EmuMotion::default_initial_rest);
    // Length of one round of the motion (s; 0 at rest), and the board time (s) the first round
    // began at.
    double round_duration() const;
    double motion_start() const;
    // The round of the motion under way now (-1 at rest or before the first).
    int round_now() const;

    // Rates being streamed, in samples per second (0: not streaming).
    double sample_rate() const;
    // Board time (s) of the first block streamed at sample_rate(): every block stamped earlier
    // went out at the rate before (0: not streaming).
    double sample_rate_since() const;
    double magnet_rate() const;
    // The acceleration scale the codes going out now decode with: the one of the range the
    // registers held at the last look (0 before a part is fitted).
    double accel_scale() const;
    double interrupt_rate() const;

    // The sample rate a family's sensor runs at for register values and an ADC rate code;
    // null when the rule needs a register the sensor lacks. `value_of` gives a register's value.
    struct Fitted
    {
        int type = 0;
        int samples_per_block = 1;
        uint8_t interrupt_mask = 0;
        double default_rate = 0;
        QSensors::Setting_t sample_rate_setting;
        QSensors::Setting_t data_rate_setting;
    };
    static double rate_of(const Fitted& fitted, const std::function<std::optional<uint16_t>(uint16_t)>& value_of,
                          uint16_t adc_rate_code);

private:
    struct Body;
    // The sensor runs at what the registers, the pins and the rate commands now hold: the
    // codes follow the range, and a new rate restarts the sample stream at `now`.
    void follow_settings(Clock::time_point now);
    // Board time (units of 10 us) of block 0 of a stream at `rate` samples per second that
    // takes over from the running one, the sensor's clock running on.
    uint64_t continued_ticks(double rate) const;
    uint64_t board_ticks(Clock::time_point now) const;
    // Board time in seconds.
    double board_seconds(Clock::time_point now) const;
    // The scales the program decodes with at the range the registers hold; the channel
    // maps follow them.
    void follow_scales();
    void install_sources();
    // A TVA73x(D): the rate code of the timer option its output-rate field names.
    void follow_timer_option();
    // A TVA80x: the rate code of the clock the power mode the registers hold now runs on.
    void follow_tva80x_clock();

    std::optional<Fitted> fitted;
    std::unique_ptr<QSensors> part_object;  // the program's object of the fitted part
    EmuInterruptStreamService& interrupts;
    EmuMagnetStreamService& magnet;
    std::shared_ptr<Body> body;
    Clock::time_point power_on = Clock::now();
    Clock::time_point last_look{};
    bool streaming = false;
    EmuStreamService::Stream running;  // the sample stream last started
    double streamed_rate = 0;
    double streamed_rate_since = 0;
    double streamed_magnet_rate = 0;
    int first_block = 0;  // ramp index of the running sample stream's first block
    // The TVA80x board timer's rate (Hz) and I2S data rate (Hz; none for a part without data
    // rates), as the host last chose them.
    uint16_t timer_rate = 0;
    std::optional<int> i2s_rate;
};
