/*
 * Builds the settings image in memory by appending bytes. add_record opens a record with an item
 * count of 0 and its name item; add_item, which the other adders go through, appends an item and
 * raises that count. last_record ties them together, so a record has to be opened before numbers
 * or text are added.
 */
#include "SettingsBlob.h"

#include <cmath>
#include <cstring>

// The two count bytes come first, so no record starts at offset 0 and last_record can use 0 for
// none.
SettingsBlob::SettingsBlob() : image{0, 0} {}

uint16_t SettingsBlob::record_count() const
{
    return static_cast<uint16_t>(image[0] | (image[1] << 8));
}

bool SettingsBlob::add_record(const char* name)
{
    const uint16_t count = record_count();
    const std::size_t length = std::strlen(name);
    if (count == 0xFFFF || length > longest_text)
        return false;
    last_record = image.size();
    image.push_back(0);
    add_item("snr", std::string(name, length));
    const uint16_t next = static_cast<uint16_t>(count + 1);
    image[0] = static_cast<uint8_t>(next & 0xFF);
    image[1] = static_cast<uint8_t>(next >> 8);
    return true;
}

bool SettingsBlob::add_item(const char (&tag)[4], const std::string& data)
{
    const bool text = tag[0] == 's';
    // At 0xFF one more item would wrap the 8-bit count to 0.
    if (last_record == 0 || image[last_record] == 0xFF || data.size() > (text ? longest_text : longest_data))
        return false;
    image.insert(image.end(), tag, tag + 3);
    image.push_back(static_cast<uint8_t>(data.size()));
    image.insert(image.end(), data.begin(), data.end());
    if (text)
        image.push_back(0);
    ++image[last_record];
    return true;
}

bool SettingsBlob::add_number(double value)
{
    const float f = static_cast<float>(value);
    // Checked after narrowing: 1e39 is finite as a double but not as a float.
    if (!std::isfinite(f))
        finite = false;
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    std::string data(4, '\0');
    // Lowest byte first on every host: 1.0 becomes 00 00 80 3F.
    for (int k = 0; k < 4; ++k)
        data[std::size_t(k)] = static_cast<char>((bits >> (8 * k)) & 0xFF);
    return add_item("fvm", data);
}

bool SettingsBlob::add_text(const std::string& text)
{
    return add_item("svm", text);
}

bool SettingsBlob::add_unit()
{
    return add_item("sdr", "degree Celsius");
}
