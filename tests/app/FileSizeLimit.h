#pragma once

// Test support: a disk that takes no more bytes, for the process while it lives. Files still
// open and are made, but every write that would make a file larger than `bytes` fails
// ("File too large"), as a write to a full disk fails; the signal that would end the process
// at such a write is ignored meanwhile.

#include <csignal>

#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes = 0)
    {
        previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        held = ::getrlimit(RLIMIT_FSIZE, &previous) == 0;
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        held = held && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (held)
            ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool held = false;

private:
    rlimit previous{};
    void (*previous_handler)(int) = nullptr;
};
