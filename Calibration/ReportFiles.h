#pragma once

#include <mutex>
#include <string>

// The report files that the workers of a run share ("Overall.csv" of a folder, "angles.csv"):
// every append, with the existence check and header, is made under one process-wide lock, and
// each append writes its lines whole.
namespace report_files {

std::mutex& lock();

// Appends text to the file, first writing header when the file did not exist (an empty header
// writes nothing). False when the file cannot be opened or the write fails.
bool append(const std::string& path, const std::string& text, const std::string& header = std::string());

// Replaces the file with text. False when it cannot be opened or the write fails.
bool replace(const std::string& path, const std::string& text);

// The report's line for a file that could not be written.
std::string not_written(const std::string& path);

// A number of a report file in fixed notation: printf's "%.*f" in the C locale, whatever locale
// the process runs in (printf itself writes a decimal comma under a German one, which splits
// the number in two in a file of comma-separated values).
std::string fixed(double value, int decimals);

}  // namespace report_files
