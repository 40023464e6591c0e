#pragma once

#include <cstdio>

#include "ByteSourceBase.h"

namespace io {
namespace detail {

// Bytes of a C stream, which it owns and closes.
class OwningStdIOByteSourceBase : public ByteSourceBase
{
public:
    explicit OwningStdIOByteSourceBase(std::FILE* file) : file(file) {}
    OwningStdIOByteSourceBase(const OwningStdIOByteSourceBase&) = delete;
    OwningStdIOByteSourceBase& operator=(const OwningStdIOByteSourceBase&) = delete;

    // One fread; a read error throws error::can_not_read_file (without the file name).
    int fill(char* target, int desired) override;
    ~OwningStdIOByteSourceBase() override;

private:
    std::FILE* file;
};

}  // namespace detail
}  // namespace io
