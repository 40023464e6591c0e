/*
 * Reads register numbers from cell text, formats them padded for a register width, and derives a
 * width from a sensor type code.
 */
#include "RegisterText.h"

uint32_t RegisterText::parse(const QString& text, bool* ok)
{
    bool parsed = false;
    uint32_t value = text.toUInt(&parsed, 10);
    // Decimal fails on "1F" or "0x10", so base 16 then yields 31 or 16.
    if (!parsed)
        value = text.toUInt(&parsed, 16);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

QString RegisterText::format(uint32_t value, int width, int base)
{
    const unsigned v = value;
    if (width == 16)
        return base == 10 ? QString::asprintf("%5u", v) : QString::asprintf("0x%04X", v);
    return base == 10 ? QString::asprintf("%3u", v) : QString::asprintf("0x%02X", v);
}

int RegisterText::width_for_type(int type)
{
    if (type >= 20 && type <= 24)
        return 16;
    if (type >= 2 && type <= 17)
        return 8;
    return 0;
}
