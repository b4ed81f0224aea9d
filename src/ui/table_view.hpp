#pragma once
// The sensor table page: watermark, the table of plates, the bottom bar and the dialogs.

#include <atomic>
#include <filesystem>

#include "module/config.hpp"
#include "module/treadgrid/sensor_plate.hpp"
#include "platform/desktop/url_opener.hpp"
#include "platform/window/window.hpp"
#include "ui/key_assignment_modal.hpp"
#include "ui/playground_modal.hpp"
#include "ui/settings_modal.hpp"

// Returns true when the settings record changed and must be saved.
bool show_table(const FrameContext& frame, SensorList& sensors,
                KeyAssignmentModal& key_assignment_modal, PlaygroundModal& playground_modal,
                SettingsModal& settings_modal, TreadGridConfig& config,
                const std::filesystem::path& config_path, std::atomic<bool>& simulation_enabled,
                UrlOpener& url_opener);
