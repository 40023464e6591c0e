#pragma once

#include <QString>

#include <cstdint>

// The numbers of the register map's cells: how a typed or saved number is read, and how a
// value is shown in the register width and display base of the moment.
class RegisterText
{
public:
    // Unsigned 32-bit number of a text: decimal first, then hexadecimal with an optional "0x";
    // surrounding blanks are ignored, so "10" is ten in either display base. 0 with *ok false
    // when it reads neither way.
    static uint32_t parse(const QString& text, bool* ok);

    // "0x%02X" or "%3d" for 8-bit registers, "0x%04X" or "%5d" for 16-bit ones (base 16 or 10).
    static QString format(uint32_t value, int width, int base);

    // Register width of a sensor type code: 16 for 20..24, 8 for 2..17, 0 (no rows) otherwise.
    static int width_for_type(int type);
};
