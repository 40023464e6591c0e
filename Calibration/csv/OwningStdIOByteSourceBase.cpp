/*
 * Reads blocks from a C stream that stays open until the source is destroyed.
 */
#include "OwningStdIOByteSourceBase.h"

#include <cerrno>

#include "error/can_not_read_file.h"

namespace io {
namespace detail {

int OwningStdIOByteSourceBase::fill(char* target, int desired)
{
    errno = 0;
    const std::size_t got = std::fread(target, 1, static_cast<std::size_t>(desired), file);
    // A short count alone is the end of the file; only ferror makes it a failure.
    if (got < static_cast<std::size_t>(desired) && std::ferror(file)) {
        error::can_not_read_file e;
        e.set_errno(errno);
        throw e;
    }
    return static_cast<int>(got);
}

OwningStdIOByteSourceBase::~OwningStdIOByteSourceBase()
{
    std::fclose(file);
}

}  // namespace detail
}  // namespace io
