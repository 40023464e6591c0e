#include "ReportFiles.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Writes bytes and closes the file; 0, or the errno of the first failure (EIO for one that
// set none).
int write_and_close(std::FILE* f, const std::string& bytes)
{
    errno = 0;
    int error = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        error = errno != 0 ? errno : EIO;
    errno = 0;
    // A full disk may only show when the buffer goes out.
    if (std::fclose(f) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    return error;
}

bool failed(std::string* failure, int error)
{
    if (failure)
        *failure = report_files::reason(error);
    return false;
}

}  // namespace

namespace report_files {

std::mutex& lock()
{
    static std::mutex shared;
    return shared;
}

bool append(const std::string& path, const std::string& text, const std::string& header, std::string* failure)
{
    std::lock_guard<std::mutex> guard(lock());
    std::error_code ignored;
    const bool existed = std::filesystem::exists(path, ignored);
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        return failed(failure, errno);
    long before = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        before = std::ftell(f);
    if (before < 0) {
        const int error = errno;
        std::fclose(f);
        return failed(failure, error);
    }
    const int error = write_and_close(f, before > 0 ? text : header + text);
    if (error == 0)
        return true;
    // What went out of a failed append is taken back, so the file keeps its lines and gains no
    // part of one; a file made for it goes.
    if (existed)
        std::filesystem::resize_file(path, std::uintmax_t(before), ignored);
    else
        std::filesystem::remove(path, ignored);
    return failed(failure, error);
}

bool replace(const std::string& path, const std::string& text, std::string* failure)
{
    // The file keeps what it holds until its new text is written whole.
    const std::string part = path + ".part";
    int error = write_new(part, text, "w");
    if (error == 0 && std::rename(part.c_str(), path.c_str()) != 0) {
        error = errno;
        std::remove(part.c_str());
    }
    return error == 0 || failed(failure, error);
}

int write_new(const std::string& path, const std::string& bytes, const char* mode)
{
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return errno;
    const int error = write_and_close(f, bytes);
    if (error != 0)
        std::remove(path.c_str());
    return error;
}

std::string reason(int error)
{
    return std::strerror(error);
}

std::string not_written(const std::string& path, const std::string& reason)
{
    return "Report file " + path + " could not be written: " + reason + "\n";
}

std::string fixed(double value, int decimals)
{
    // Room for the 309 digits of the largest double, its sign, point and decimals.
    char text[400];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

}  // namespace report_files
