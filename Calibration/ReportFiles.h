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

}  // namespace report_files
