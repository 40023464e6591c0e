#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "QRegistry.h"
#include "QSensors.h"

// Keeps a sensor object's settings, sample rate, decimation and delta flag at what the
// sensor really runs: digital sensors from the board's register values and the rate code of
// the sample blocks, analog sensors from the pin states and rate of each sample block. Used
// by the board object's handlers.
//
// An option is only ever chosen from the setting's own option list: a rule that points past
// the list (a rate code the family does not offer, a setting without options) leaves the
// setting as it was.
class SettingSync
{
public:
    // A register's value by address; null when it has none to give.
    using RegisterSource = std::function<std::optional<uint16_t>(uint16_t)>;

    // What one message of the board shows of what the sensor runs at.
    struct Shown
    {
        // The registers a values message carries: the board's answer to a write of the host,
        // or its report at the registry update rate. Null: the message carries none.
        RegisterSource registers;
        // The rate code of a sample block, or, with a values message, of the newest block.
        std::optional<uint16_t> block_rate_code;
        // An analog family's sample block: its status byte (the pins) and its rate in Hz.
        std::optional<uint8_t> block_pins;
        int block_rate = 0;
    };
    // How the live samples are scaled: m/s2 or g per code; or not here at all (a record file,
    // whose raw codes its view scales).
    enum class Scaling { ms2, g, none };

    // The one rule of what the sensor's samples are taken at. A setting takes effect where the
    // board's stream shows it: at the message that shows it, in the order the messages arrive,
    // so every sample after that message is taken at it and none before. What the host sends
    // changes none of it: a register write takes effect at the board's answer, a rate command at
    // the first block that carries the new rate, a pin at the first block that holds it.
    //
    // What the message shows selects the options of the settings it holds (what the tree
    // shows), the sample rate, decimation and delta flag their rules give, and, where it shows
    // the accelerometer range, that range's scale (in the unit of `scaling`) and limits. A rule
    // whose register or rate code the message does not show leaves what it gives as it is.
    // True when the range's scale or limits changed.
    static bool follow_board(QSensors& sensor, const Shown& shown, bool drdy_rate_in_use, Scaling scaling);

    // The register writes of the host that the board has not shown yet. The board may answer a
    // write with a values message of the register, carrying the value written; nothing says it
    // must, and once the map is built it reports no values at all. A board takes a write when
    // it gets it, and answers the requests it gets in the order it gets them: a request the
    // board always answers, sent right behind the writes, comes back at the point of the
    // board's stream where the writes reached it, however long the link and however busy the
    // window. Every sample block before that answer left the board before it took them (the
    // newest of them may have left between the write and the request: it is in doubt), every
    // block after it is taken at them.
    //
    // A write neither shown nor followed by that answer (a request or its answer lost) is
    // taken as shown where the board's stream has run `bound_s` of board time past the newest
    // block before the write: the samples from there on are taken at it. Board time, not the
    // host's clock, which a busy window leaves behind the board.
    class Unconfirmed
    {
    public:
        static constexpr double bound_s = 0.5;
        // Stamps count 10 us ticks: a block stamped at the bound, give or take the rounding
        // of its seconds, is within it.
        static constexpr double stamp_slack_s = 1e-6;

        struct Write
        {
            uint16_t address = 0;
            uint16_t value = 0;
            int width = 8;
        };

        // A write sent after the block stamped `newest_block` (none: no block seen yet, so
        // the stretch starts at the first block that comes).
        void written(const Write& write, std::optional<double> newest_block);
        // A request the board answers in order was sent; the writes sent since the last one
        // are behind it.
        void request_sent();
        // The board answered the oldest request still unanswered: the writes sent before it,
        // oldest first, no longer open, and the stamp of the newest block that had arrived when
        // the oldest of them was sent (none: no block had).
        struct Reached
        {
            QList<Write> writes;
            std::optional<double> newest_block;
        };
        Reached request_answered();
        // A values message: the newest open write of a register whose value it carries is
        // answered, and the writes of that register before it with it. A report the board sent
        // before it took a write carries the value before and answers nothing.
        void shown(const QRegistry::Values& carried);
        // Before the block stamped `block_time` is taken: the writes whose stretch that block
        // has run past, oldest first, no longer open. Empty when none is due. The requests
        // sent before them are taken as lost.
        QList<Write> due(double block_time);
        // The open writes are forgotten (another sensor object); the requests still count.
        void clear();
        // Nothing is open or awaited (the link starts anew).
        void reset();

    private:
        struct Open
        {
            Write write;
            std::optional<double> after;  // stamp of the newest block before the write
            uint64_t request = 0;         // number of the request behind it; 0: none yet
        };
        QList<Open> open;
        uint64_t requests_sent = 0;
        uint64_t requests_answered = 0;  // or given up as lost
    };

    // An option text such as "800", "12.5" or "3.906" as a rate in Hz: a decimal number in
    // the C locale, blanks around it allowed. Null when the text is not such a number or lies
    // outside the signed 32-bit range.
    static std::optional<double> rate_of_text(const QString& text);

    // Number of options that have a text, a value and a mask.
    static int option_count(const QSensors::Setting_t& setting);

    // The last option whose masked register bits equal its value; false (index unchanged)
    // when none does.
    static bool select_last_match(QSensors::Setting_t& setting, uint16_t register_value);
    // The same with the first matching option.
    static bool select_first_match(QSensors::Setting_t& setting, uint16_t bits);

private:
    // Bits 1 << slot of the settings that what was shown selected an option of.
    using Slots = uint32_t;
    // The settings and rates from register values and a block rate code, as a values message
    // or a block shows them.
    static Slots derive(QSensors& sensor, const RegisterSource& register_value,
                        std::optional<uint16_t> block_rate_code, bool drdy_rate_in_use);
    // An analog family's block: the settings from its status byte, the rate setting from its
    // rate in Hz.
    static Slots from_sample_block(QSensors& sensor, uint8_t status, int block_rate);
    // The first (or last) option whose text is the rate `hz`; false when none is.
    static bool select_rate_option(QSensors::Setting_t& setting, double hz, bool last);
    // The rate of the current option; unchanged (false) when the index names no option.
    static bool take_rate_of_current(QSensors& sensor, const QSensors::Setting_t& setting);
};
