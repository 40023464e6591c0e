#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A directory of its own under the system's temporary directory for one test's files,
// removed with everything in it when the object goes.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelmo-calibration-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch directory");
        root = pattern;
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory()
    {
        leave();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string path(const std::string& name) const { return (root / name).string(); }

    // Makes this the working directory (some writers put their files there) until leave() or
    // the end of the object.
    void enter()
    {
        if (previous.empty())
            previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    void leave()
    {
        if (previous.empty())
            return;
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        previous.clear();
    }

    // Writes the bytes to a new file of that name and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = path(name);
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + p);
        return p;
    }

private:
    std::filesystem::path root;
    std::filesystem::path previous;  // the working directory before enter(); empty when not entered
};
