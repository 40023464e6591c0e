/*
 * Serves a file line by line out of one buffer without copying lines out. The constructor fills
 * the first two blocks itself and starts the read-ahead only if both came back full. read_line
 * then cuts lines in those two blocks and, once the next line starts in the second, slides the
 * data down and takes in the third.
 */
#include "BufferedLineReader.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OwningStdIOByteSourceBase.h"
#include "error/can_not_open_file.h"
#include "error/copy_cut.h"
#include "error/line_length_limit_exceeded.h"
#include "error/with_file_name.h"

namespace io {

namespace {

// The three blocks of one reader. On Linux they are aligned for transparent huge pages: a
// fresh buffer of 48 MiB in small pages costs some twelve thousand page faults as the first
// reads fill it, which cost more than the parsing of the file.
char* allocate_buffer(std::size_t size)
{
    // Both branches give memory that std::free releases, which is the deleter of buffer.
    void* p = nullptr;
#if defined(__linux__)
    if (posix_memalign(&p, std::size_t(1) << 21, size) != 0)
        throw std::bad_alloc();
    madvise(p, size, MADV_HUGEPAGE);
#else
    p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
#endif
    return static_cast<char*>(p);
}

}  // namespace

BufferedLineReader::BufferedLineReader(const char* path)
{
    error::copy_cut(file_name, path);

    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        error::can_not_open_file e;
        e.set_errno(errno);
        e.set_file_name(file_name);
        throw e;
    }
    // The reader buffers for itself: no second copy through the stream.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::unique_ptr<ByteSourceBase> source(new detail::OwningStdIOByteSourceBase(file));

    buffer.reset(allocate_buffer(std::size_t(3) * block_len));
    try {
        data_end = source->fill(buffer.get(), 2 * block_len);
    } catch (error::with_file_name& e) {
        e.set_file_name(file_name);
        throw;
    }
    if (data_end >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0)
        data_begin = 3;

    // A short first fill means the whole file is already here, so no read-ahead is started.
    if (data_end == 2 * block_len) {
        reader.init(std::move(source));
        reader.request(buffer.get() + 2 * block_len, block_len);
    }
}

BufferedLineReader::~BufferedLineReader()
{
    // Members are destroyed in reverse order of declaration, buffer before reader, so the
    // read-ahead must end here.
    reader.stop();
}

char* BufferedLineReader::read_line()
{
    if (data_begin == data_end)
        return nullptr;
    // Counted before the length check, so that its error names the refused line.
    ++file_line;

    assert(data_begin < data_end);
    assert(data_end <= block_len*2);

    // With data_begin at block_len + 10, the slide leaves it at 10. Every search thus starts in
    // the first block and has at least a full block after it, unless the file ends sooner.
    if (data_begin >= block_len) {
        std::memcpy(buffer.get(), buffer.get() + block_len, block_len);
        data_begin -= block_len;
        data_end -= block_len;
        if (reader.is_valid()) {
            try {
                data_end += reader.collect();
            } catch (error::with_file_name& e) {
                e.set_file_name(file_name);
                throw;
            }
            // This copy must come before the request, which gives the third block away to be
            // overwritten.
            std::memcpy(buffer.get() + block_len, buffer.get() + 2 * block_len, block_len);
            reader.request(buffer.get() + 2 * block_len, block_len);
        }
    }

    char* const data = buffer.get();
    char* const begin = data + data_begin;
    char* const found = static_cast<char*>(std::memchr(begin, '\n', static_cast<std::size_t>(data_end - data_begin)));
    const int line_end = found ? static_cast<int>(found - data) : data_end;

    // Past this check, a line without '\n' ends inside the second block, so the terminator written
    // below cannot touch the third.
    if (line_end - data_begin >= block_len) {
        error::line_length_limit_exceeded e;
        e.set_file_name(file_name);
        e.set_file_line(file_line);
        throw e;
    }

    if (found) {
        *found = '\0';
    } else {
        // The last line may lack '\n'. For a file holding "ab", data_end goes from 2 to 3,
        // data_begin follows to 3, and the next call returns null.
        data[data_end] = '\0';
        ++data_end;
    }
    if (line_end > data_begin && data[line_end - 1] == '\r')
        data[line_end - 1] = '\0';

    data_begin = line_end + 1;
    return begin;
}

}  // namespace io
