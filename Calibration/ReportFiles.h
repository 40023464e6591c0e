#pragma once

#include <mutex>
#include <string>

// The files a calibration run writes (reports, side files, the settings and result files) and
// the report files that its workers share ("Overall.csv" of a folder, "angles.csv"): every
// append, with the existence check and header, is made under one process-wide lock, and each
// append writes its lines whole.
//
// Every writer returns true when the whole text went out. Otherwise it returns false, the file
// holds what it held before, and failure (when given) says why: the system's reason, or what
// stands at the name in place of a regular file. Nothing is written through a symbolic link,
// and nothing that is not a regular file is opened: the open of a FIFO waits for a reader, for
// ever when none comes, and a device is no report file. The system's reasons are taken in a
// way that is safe on the run's worker threads.
namespace report_files {

std::mutex& lock();

// Appends text to the file, first writing header when the file did not exist or was empty (an
// empty header writes nothing). A file the call made is removed again when the write fails.
bool append(const std::string& path, const std::string& text, const std::string& header = std::string(),
            std::string* failure = nullptr);

// Puts bytes at path in place of what the name held: they are written whole to a file of a
// fresh name beside it, made for the call alone, which then takes the name. So no file is ever
// left cut short under the name, whether the text is a report or a settings file.
bool replace(const std::string& path, const std::string& bytes, std::string* failure = nullptr);

// The report's line for a file that could not be written, with the reason.
std::string not_written(const std::string& path, const std::string& reason);

// A number of a report file in fixed notation: printf's "%.*f" in the C locale, whatever locale
// the process runs in (printf itself writes a decimal comma under a German one, which splits
// the number in two in a file of comma-separated values).
std::string fixed(double value, int decimals);

}  // namespace report_files
