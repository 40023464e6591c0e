#include "ReportFiles.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// Appending without following a link and without waiting on a FIFO needs the system's own
// open; standard C++ has no such open. The rest is standard C++.
#if defined(__unix__) || defined(__APPLE__)
#define TRELMO_POSIX_FILES 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool failed(std::string* failure, const std::string& why)
{
    if (failure)
        *failure = why;
    return false;
}

// strerror_r comes in two forms: the XSI one returns a status and fills the buffer, the GNU one
// returns the text (the buffer or a text of its own). One of these serves, the other is unused.
[[maybe_unused]] const char* error_text(int status, const char* buffer)
{
    return status == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* error_text(const char* text, const char*)
{
    return text;
}

// The system's text for an errno value, as strerror gives it; strerror itself may hand every
// thread one shared buffer, and the run's workers report at the same time.
std::string reason(int error)
{
    if (error == 0)
        error = EIO;  // a failure that set none
    char buffer[256] = {};
#if defined(_WIN32)
    if (strerror_s(buffer, sizeof buffer, error) == 0)
        return buffer;
#else
    if (const char* text = error_text(strerror_r(error, buffer, sizeof buffer), buffer); text && *text)
        return text;
#endif
    return "error " + std::to_string(error);
}

// What stands at the name in place of a regular file; empty for a regular file, for nothing at
// all, and where the system cannot tell (the open that follows then gives its reason). A link
// is told as a link, whatever it leads to: it is not followed.
std::string in_the_way(const std::string& path)
{
    std::error_code ignored;
    switch (std::filesystem::symlink_status(path, ignored).type()) {
    case std::filesystem::file_type::symlink:
        return "it is a symbolic link, not a regular file";
    case std::filesystem::file_type::directory:
        return "it is a folder, not a regular file";
    case std::filesystem::file_type::fifo:
        return "it is a FIFO, not a regular file";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return "it is a device, not a regular file";
    case std::filesystem::file_type::socket:
        return "it is a socket, not a regular file";
    default:
        return std::string();
    }
}

// Why an open of path failed: what stands there, if that is why, else the system's reason.
std::string open_failure(const std::string& path, int error)
{
    const std::string why = in_the_way(path);
    return why.empty() ? reason(error) : why;
}

// Writes bytes and closes the file; 0, or the errno of the first failure.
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

// A file made for the caller alone beside path, under a name nothing held: it is created
// exclusively, so a name that anything holds, a link or a FIFO included, is never opened. The
// name ends in a number, so no list of ".csv" or ".bin" files shows it. Null with the errno
// when none can be made.
std::FILE* fresh_file_beside(const std::string& path, std::string& name, int& error)
{
    static std::atomic<uint64_t> made{0};
    static const uint64_t start =
        uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ uint64_t(uintptr_t(&made));
    for (int attempt = 0; attempt < 64; ++attempt) {
        const uint64_t n = start + made.fetch_add(1) * 0x9E3779B97F4A7C15ull;
        char digits[17];
        const std::to_chars_result end = std::to_chars(digits, digits + 16, n, 16);
        name = path + "." + std::string(digits, end.ptr);
        errno = 0;
        if (std::FILE* f = std::fopen(name.c_str(), "wbx"))
            return f;
        error = errno != 0 ? errno : EIO;
        if (error != EEXIST)
            return nullptr;
    }
    return nullptr;
}

#ifdef TRELMO_POSIX_FILES

// Appends to the regular file at path, made when missing. The open follows no link and does
// not wait on a FIFO; what opens is looked at before anything is written.
bool append_to(const std::string& path, const std::string& text, const std::string& header, std::string* failure)
{
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    const bool made = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return failed(failure, open_failure(path, errno));
    struct stat opened{};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(failure, reason(error));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        const std::string why = in_the_way(path);
        return failed(failure, why.empty() ? std::string("it is not a regular file") : why);
    }
    const off_t before = opened.st_size;
    const std::string bytes = before > 0 ? text : header + text;
    int error = 0;
    for (std::size_t written = 0; written < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = EIO;
    }
    // What went out of a failed append is taken back, so the file keeps its lines and gains no
    // part of one; a file made for it goes.
    if (error != 0 && !made) {
        // Where even that fails, the write's own reason is the one to give.
        [[maybe_unused]] const int taken_back = ::ftruncate(fd, before);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return true;
    if (made)
        ::unlink(path.c_str());
    return failed(failure, reason(error));
}

#else

// Without the system's own open: what stands at the name is looked at first, then the file is
// opened. Something put at the name between the two is not seen.
bool append_to(const std::string& path, const std::string& text, const std::string& header, std::string* failure)
{
    if (const std::string why = in_the_way(path); !why.empty())
        return failed(failure, why);
    std::error_code ignored;
    const bool existed = std::filesystem::exists(path, ignored);
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        return failed(failure, open_failure(path, errno));
    long before = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        before = std::ftell(f);
    if (before < 0) {
        const int error = errno;
        std::fclose(f);
        return failed(failure, reason(error));
    }
    const int error = write_and_close(f, before > 0 ? text : header + text);
    if (error == 0)
        return true;
    if (existed)
        std::filesystem::resize_file(path, std::uintmax_t(before), ignored);
    else
        std::filesystem::remove(path, ignored);
    return failed(failure, reason(error));
}

#endif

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
    return append_to(path, text, header, failure);
}

bool replace(const std::string& path, const std::string& bytes, std::string* failure)
{
    // A link at the name would be replaced rather than followed; like anything else that is
    // no regular file, it is named and left as it is.
    if (const std::string why = in_the_way(path); !why.empty())
        return failed(failure, why);
    std::string part;
    int error = 0;
    std::FILE* f = fresh_file_beside(path, part, error);
    if (!f)
        return failed(failure, reason(error));
    error = write_and_close(f, bytes);
    if (error == 0) {
        errno = 0;
        if (std::rename(part.c_str(), path.c_str()) != 0)
            error = errno != 0 ? errno : EIO;
    }
    if (error == 0)
        return true;
    std::remove(part.c_str());
    return failed(failure, open_failure(path, error));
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
