#pragma once

#include <QString>

#include <cstdint>

// The texts the SD card, current and magnetometer tabs compose from the board's numbers. A null
// QString means "leave the label as it is" (a value outside what the label shows).
class BoardToolTexts
{
public:
    // The card's total from its size in KiB: number with 2 decimals and " MB)", " GB)" or " TB)".
    static QString card_size(uint64_t kib);
    // "Size is ..." of a card file of `bytes` bytes; null above 999999999 bytes.
    static QString file_size(uint32_t bytes, const QString& name);
    // Length of a card recording from its confirmed start (ms of the window's clock; 0: none
    // confirmed) to `now_ms`: seconds in 'g' form with " s", or "(Not available)".
    static QString record_duration(int32_t start_ms, qint64 now_ms);
    // The box shown when a card recording stops; `name` is empty when the board named no file.
    static QString record_report(const QString& name, uint32_t count_data, uint32_t count_int,
                                 uint32_t count_magnet, uint32_t count_packet, const QString& duration);
    // The question before a format, naming what it erases: the `files` the card lists, or
    // (`files` < 0) a card whose files are not known.
    static QString format_question(int files);

    // How a current in nA is shown.
    enum class CurrentRange { Automatic, MilliAmp, MicroAmp };
    // Null for an automatic value above 999999999 nA.
    static QString current(uint32_t nanoamps, CurrentRange range);

    // The data-rate combo's text of a magnetometer rate in Hz ("0.625 Hz", "1000 Hz").
    static QString magnet_rate(double hz);
};
