#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

// A new, empty directory under the system's temporary folder whose name starts with prefix.
inline std::filesystem::path create_temporary_directory(const std::string& prefix) {
#ifdef _WIN32
    // MinGW has no mkdtemp; create_directory reports a name that is taken.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("no temporary directory could be created");
#else
    std::string pattern = std::filesystem::temp_directory_path() / (prefix + "XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
#endif
}

class TemporaryDirectory {
  public:
    TemporaryDirectory() : path_(create_temporary_directory("treadgrid.")) {}
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
