#pragma once

// The clocks and the memory figure every benchmark prints. Plain C++, so that the calibration
// benchmarks, which link no Qt, use them too.

#include <ctime>
#include <fstream>
#include <string>

// CPU seconds of the process (default) or of the calling thread.
inline double cpu_seconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double thread_cpu_seconds()
{
    return cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
}

// A memory figure of /proc/self/status ("VmHWM:", "VmRSS:") in MiB (Linux; 0 elsewhere).
inline double status_mib(const char* wanted)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Peak resident memory since the start or the last reset_peak(), in MiB (Linux; 0 elsewhere).
inline double peak_mib()
{
    return status_mib("VmHWM:");
}

// Resident memory now, in MiB (Linux; 0 elsewhere).
inline double resident_mib()
{
    return status_mib("VmRSS:");
}

// Starts the peak resident set anew from the current one (Linux; ignored elsewhere).
inline void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
