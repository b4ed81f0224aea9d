#pragma once
// The record the saving tests save and the content the file held before.

#include <string>

#include "config/settings_folder.hpp"
#include "module/config.hpp"

using Saving = SettingsFolder;

inline const TreadGridConfig RECORD{{{"0AB3_0042", 200}}, {{"0AB3_0042", "s"}}, Language::English};
inline const std::string OLD_CONTENT =
    R"({"thresholds": {}, "key_assignments": {}, "language": "German"})";
