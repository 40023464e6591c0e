#pragma once

#include <mutex>
#include <string>

// The files a calibration run writes (reports, side files, the settings and result files) and
// the report files that its workers share ("Overall.csv" of a folder, "angles.csv"): every
// append, with the existence check and header, is made under one process-wide lock, and each
// append writes its lines whole. A write that fails leaves what the file held before and gives
// the system's reason.
namespace report_files {

std::mutex& lock();

// Appends text to the file, first writing header when the file did not exist or was empty (an
// empty header writes nothing). False when the file cannot be opened or the write fails; the
// file then holds what it held before (a file the call made is removed), and failure (when
// given) the system's reason.
bool append(const std::string& path, const std::string& text, const std::string& header = std::string(),
            std::string* failure = nullptr);

// Replaces the file with text, through a file beside it that takes its place once written
// whole. False when that fails; the file is then as it was, and failure (when given) holds the
// system's reason.
bool replace(const std::string& path, const std::string& text, std::string* failure = nullptr);

// Writes bytes to a file made anew at path (fopen mode "w" or "wb", replacing a file of that
// name). 0 when all of them went out; otherwise the errno of the failure, and a file that was
// opened is removed, so no file is left cut short.
int write_new(const std::string& path, const std::string& bytes, const char* mode);

// The system's text for an errno value, strerror's.
std::string reason(int error);

// The report's line for a file that could not be written, with the reason.
std::string not_written(const std::string& path, const std::string& reason);

// A number of a report file in fixed notation: printf's "%.*f" in the C locale, whatever locale
// the process runs in (printf itself writes a decimal comma under a German one, which splits
// the number in two in a file of comma-separated values).
std::string fixed(double value, int decimals);

}  // namespace report_files
