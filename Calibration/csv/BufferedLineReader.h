#pragma once

#include <cstdlib>
#include <memory>

#include "AsynchronousReader.h"

namespace io {

// Lines of a file, cut in place inside a buffer of three blocks: two blocks are read at
// opening, and for larger files a read-ahead fills the third while the first two are parsed.
class BufferedLineReader
{
public:
    static constexpr int block_len = 1 << 24;

    // Opens the file and reads its first two blocks. Throws error::can_not_open_file.
    explicit BufferedLineReader(const char* path);
    BufferedLineReader(const BufferedLineReader&) = delete;
    BufferedLineReader& operator=(const BufferedLineReader&) = delete;
    // Stops and joins the read-ahead before the buffer goes.
    ~BufferedLineReader();

    // The next line without its line end (and without a final '\r'), NUL-terminated, valid
    // until the next call; null at the end of the file. Throws
    // error::line_length_limit_exceeded for a line of 2^24 bytes or more.
    char* read_line();

    const char* get_truncated_file_name() const { return file_name; }
    // 1-based number of the line last returned.
    int get_file_line() const { return file_line; }

protected:
    detail::AsynchronousReader reader;
    std::unique_ptr<char, void (*)(void*)> buffer{nullptr, &std::free};
    int data_begin = 0;  // first byte not yet returned
    int data_end = 0;    // one past the last valid byte
    char file_name[256] = {};
    int file_line = 0;
};

}  // namespace io
