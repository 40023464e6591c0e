/*
 * Converts a rate text to the board's code; unreadable text gives 255.
 */
#include "BoardRateCode.h"

uint8_t BoardRateCode::of_text(const QString& text)
{
    bool ok = false;
    int hz = text.toInt(&ok, 10);
    if (!ok)
        hz = 0;
    return static_cast<uint8_t>((hz / 1000 - 1) & 0xFF);
}
