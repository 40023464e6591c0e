#include "ReportFiles.h"

#include <charconv>
#include <cstdio>

namespace {

bool write_and_close(std::FILE* f, const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // A full disk may only show when the buffer goes out.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace

namespace report_files {

std::mutex& lock()
{
    static std::mutex shared;
    return shared;
}

bool append(const std::string& path, const std::string& text, const std::string& header)
{
    std::lock_guard<std::mutex> guard(lock());
    bool exists = false;
    if (std::FILE* probe = std::fopen(path.c_str(), "r")) {
        exists = true;
        std::fclose(probe);
    }
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        return false;
    return write_and_close(f, exists ? text : header + text);
}

bool replace(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    return write_and_close(f, text);
}

std::string not_written(const std::string& path)
{
    return "Report file " + path + " could not be written\n";
}

std::string fixed(double value, int decimals)
{
    // Room for the 309 digits of the largest double, its sign, point and decimals.
    char text[400];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

}  // namespace report_files
