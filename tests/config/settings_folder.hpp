/*
 * Test fixture that gives each test its own temporary folder, a settings path inside it and an
 * English locale. It also has helpers to write and read raw file bytes and to list the folder.
 */
#pragma once
// A fresh temporary folder per test, with helpers to put real settings files into it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "module/config.hpp"
#include "support/file_text.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_directory.hpp"

// Lets the test framework print records in failure messages; thresholds go through int so that a
// uint8_t prints as a number rather than a character.
inline void PrintTo(const TreadGridConfig& config, std::ostream* out) {
    *out << "{thresholds:";
    for (const auto& [id, value] : config.thresholds) *out << " " << id << "=" << int(value);
    *out << "; key_assignments:";
    for (const auto& [id, key] : config.key_assignments) *out << " " << id << "=\"" << key << "\"";
    *out << "; language: " << language_json_name(config.language) << "}";
}

class SettingsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = create_temporary_directory("treadgrid-");
        settings = folder / "treadgrid_config.json";
        // The defaults take English from here, so a file read as German never looks like them.
        environment.set("LANG", "en_US.UTF-8");
        // LC_ALL is unset because, when set, it takes precedence over LANG.
        environment.set("LC_ALL", std::nullopt);
    }
    // Removes the folder along with everything the test left in it.
    void TearDown() override { std::filesystem::remove_all(folder); }

    static void write(const std::filesystem::path& path, const std::string& bytes) {
        // Binary mode writes the bytes unchanged, with no newline translation.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::filesystem::path& path) { return read_text(path); }
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified, so the names are sorted before they are compared with
        // fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedEnvironment environment;
    std::filesystem::path folder;
    std::filesystem::path settings;
};
