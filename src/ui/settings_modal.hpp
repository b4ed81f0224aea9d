#pragma once
// The settings dialog: the language of the user interface.

#include <filesystem>

#include "module/config.hpp"
#include "module/i18n.hpp"
#include "platform/window/window.hpp"

struct SettingsModal {
    bool open = false;
    Language selected_language = Language::German;

    // Draws the dialog while open; a language change is applied and saved at once.
    void show(const FrameContext& frame, TreadGridConfig& config,
              const std::filesystem::path& config_path);
};
