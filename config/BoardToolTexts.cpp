/*
 * Builds the texts shown for a board's SD card, its recordings and its measured current. The
 * functions keep no state: each picks a unit or a wording from its arguments and returns the
 * finished string. Card sizes step by 1024, while file sizes and currents step by 1000.
 */
#include "BoardToolTexts.h"

// The result ends in a closing bracket but has no opening one, so the text it is appended to must
// supply that. 1536 KiB gives "1.50 MB)".
QString BoardToolTexts::card_size(uint64_t kib)
{
    if (kib < 1048576)
        return QString::number(double(kib) / 1024, 'f', 2) + QStringLiteral(" MB)");
    if (kib <= 1073741823)
        return QString::number(double(kib) / 1048576, 'f', 2) + QStringLiteral(" GB)");
    return QString::number(double(kib) / 1073741824, 'f', 2) + QStringLiteral(" TB)");
}

// 1500 bytes give "Size is 1.50 KBytes" and then the name in brackets. From 1000000000 bytes on
// the result is empty, without even the name.
QString BoardToolTexts::file_size(uint32_t bytes, const QString& name)
{
    const QString tail = QStringLiteral(" (") + name + QLatin1Char(')');
    if (bytes < 1000)
        return QStringLiteral("Size is ") + QString::number(bytes) + QStringLiteral(" Bytes") + tail;
    if (bytes <= 999999)
        return QStringLiteral("Size is ") + QString::number(double(bytes) / 1000, 'f', 2) + QStringLiteral(" KBytes") +
               tail;
    if (bytes <= 999999999)
        return QStringLiteral("Size is ") + QString::number(double(bytes) / 1000000, 'f', 2) +
               QStringLiteral(" MBytes") + tail;
    return QString();
}

QString BoardToolTexts::record_duration(int32_t start_ms, qint64 now_ms)
{
    // A start of 0 stands for no known start, not for a time.
    if (start_ms == 0)
        return QStringLiteral("(Not available)");
    // The subtraction is done in 64 bits. Six significant digits, not decimals: 12345 ms gives
    // "12.345 s", 1234567 ms gives "1234.57 s".
    return QString::number(double(now_ms - start_ms) / 1000, 'g', 6) + QStringLiteral(" s");
}

// The duration is a finished text and goes in unchanged, so "(Not available)" from record_duration
// fits as well.
QString BoardToolTexts::record_report(const QString& name, uint32_t count_data, uint32_t count_int,
                                      uint32_t count_magnet, uint32_t count_packet, const QString& duration)
{
    const QString line_end = QStringLiteral("\r\n");
    // The name comes with the board's start report; a board that named none is not quoted as
    // if it had named an empty one.
    const QString head = name.isEmpty() ? QStringLiteral("Record stoped. The board did not name the file.")
                                        : QStringLiteral("File \"") + name + QStringLiteral("\" record stoped.");
    return head + line_end +
           QString::number(count_data) + QStringLiteral(" data sample recorded.") + line_end +
           QString::number(count_int) + QStringLiteral(" interrupt sample recorded.") + line_end +
           QString::number(count_magnet) + QStringLiteral(" magnet sample recorded.") + line_end +
           QString::number(count_packet) + QStringLiteral(" packet recorded.") + line_end +
           QStringLiteral("File duration is ") + duration;
}

QString BoardToolTexts::format_question(int files)
{
    QString what;
    // A negative count means unknown, which is kept apart from a card that lists no files.
    if (files < 0)
        what = QStringLiteral("The SD card's files are not known; formatting erases whatever it holds.");
    else if (files == 0)
        what = QStringLiteral("The SD card lists no files; formatting erases whatever it holds.");
    else if (files == 1)
        what = QStringLiteral("The SD card holds 1 file; formatting erases it.");
    else
        what = QStringLiteral("The SD card holds %1 files; formatting erases them all.").arg(files);
    return what + QStringLiteral(" Format the card?");
}

// Automatic picks the unit by size with two decimals; the fixed ranges keep their unit at any size
// with three. 2500000 nA reads "2.50 mA" in Automatic, "2.500 mA" in MilliAmp and "2500.000 uA" in
// MicroAmp.
QString BoardToolTexts::current(uint32_t nanoamps, CurrentRange range)
{
    const double c = nanoamps;
    switch (range) {
    case CurrentRange::Automatic:
        if (nanoamps <= 999)
            return QString::number(c, 'f', 2) + QStringLiteral(" nA");
        if (nanoamps <= 999999)
            return QString::number(c / 1000, 'f', 2) + QStringLiteral(" uA");
        if (nanoamps <= 999999999)
            return QString::number(c / 1000000, 'f', 2) + QStringLiteral(" mA");
        // One ampere or more has no automatic unit and gives an empty string; the fixed ranges
        // still show it.
        return QString();
    case CurrentRange::MilliAmp:
        return QString::number(c / 1000000, 'f', 3) + QStringLiteral(" mA");
    case CurrentRange::MicroAmp:
        break;
    }
    // MicroAmp arrives here by its break, and so would a value outside the enumerators, so every
    // path returns a string.
    return QString::number(c / 1000, 'f', 3) + QStringLiteral(" uA");
}

QString BoardToolTexts::magnet_rate(double hz)
{
    // Trailing zeros are dropped: 100 reads "100 Hz" and 12.5 reads "12.5 Hz".
    return QString::number(hz, 'g', 6) + QStringLiteral(" Hz");
}
