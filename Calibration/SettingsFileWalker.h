#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// Reads a calibration settings file back into its records by walking the item sizes, as the
// board does, and checks the layout on the way: every record starts with its "snr" item, every
// 's' item ends with its NUL, and the walk ends exactly at the end of the bytes. Bytes that
// fail the walk are no settings file: the window refuses to upload them.
namespace settings_walker {

struct Item
{
    std::string tag;
    std::string data;

    float number() const
    {
        if (tag != "fvm" || data.size() != 4)
            throw std::runtime_error("item " + tag + " is no number");
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= uint32_t(static_cast<unsigned char>(data[std::size_t(k)])) << (8 * k);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

struct Record
{
    std::string name;
    std::vector<Item> items;  // after the "snr" item

    std::vector<float> numbers() const
    {
        std::vector<float> out;
        for (const Item& i : items)
            if (i.tag == "fvm")
                out.push_back(i.number());
        return out;
    }
};

inline std::vector<Record> walk(const std::string& bytes)
{
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        if (at + n > bytes.size())
            throw std::runtime_error("the file ends inside an item at byte " + std::to_string(at));
        const std::string s = bytes.substr(at, n);
        at += n;
        return s;
    };
    auto byte = [&] { return static_cast<unsigned char>(take(1)[0]); };
    const unsigned count = byte() | (unsigned(byte()) << 8);
    std::vector<Record> records;
    for (unsigned r = 0; r < count; ++r) {
        const unsigned items = byte();
        Record record;
        for (unsigned k = 0; k < items; ++k) {
            Item item;
            item.tag = take(3);
            item.data = take(byte());
            if (item.tag[0] == 's' && byte() != 0)
                throw std::runtime_error("item " + item.tag + " lacks its NUL");
            if (k == 0) {
                if (item.tag != "snr")
                    throw std::runtime_error("record " + std::to_string(r) + " does not start with its name");
                record.name = item.data;
            } else {
                record.items.push_back(item);
            }
        }
        records.push_back(record);
    }
    if (at != bytes.size())
        throw std::runtime_error(std::to_string(bytes.size() - at) + " bytes follow the last record");
    return records;
}

// The first record of that name, or null.
inline const Record* find(const std::vector<Record>& records, const std::string& name)
{
    for (const Record& r : records)
        if (r.name == name)
            return &r;
    return nullptr;
}

}  // namespace settings_walker
