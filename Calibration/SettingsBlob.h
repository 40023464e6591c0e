#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The image of a calibration settings file under construction: a little-endian 16-bit record
// count, then the records back to back. A record is an 8-bit item count and its items; an item
// is a three-letter tag, an 8-bit data length n, n data bytes and, for tags beginning with 's',
// a NUL. Items always go to the last record.
class SettingsBlob
{
public:
    // Most data an item can hold: its whole size (4 + n, plus the NUL of 's' tags) stays
    // below 256.
    static constexpr std::size_t longest_text = 250;
    static constexpr std::size_t longest_data = 251;

    SettingsBlob();

    // A record holding one "snr" item with the name. False (image unchanged) when the image
    // already holds 65535 records or the name does not fit an item.
    bool add_record(const char* name);
    // An "fvm" item with value as float32.
    bool add_number(double value);
    // An "svm" item with the text bytes.
    bool add_text(const std::string& text);
    // The "sdr" item "degree Celsius".
    bool add_unit();
    // Any item. False (image unchanged) when there is no record yet, the record already holds
    // 255 items or the data does not fit.
    bool add_item(const char (&tag)[4], const std::string& data);

    uint16_t record_count() const;
    const std::vector<uint8_t>& bytes() const { return image; }
    // Whether every number added so far was finite.
    bool all_finite() const { return finite; }

private:
    std::vector<uint8_t> image;
    std::size_t last_record = 0;  // offset of the last record's item count; 0 = none
    bool finite = true;
};
