#pragma once
// The row of buttons at the foot of the sensor table page.

#include <atomic>
#include <optional>

#include "module/config.hpp"
#include "platform/window/texture_uploader.hpp"
#include "platform/window/window.hpp"
#include "ui/playground_modal.hpp"
#include "ui/settings_modal.hpp"

void show_bottom_bar(const FrameContext& frame, const std::optional<TextureHandle>& keyboard_icon,
                     const std::optional<TextureHandle>& stop_icon,
                     std::atomic<bool>& simulation_enabled,
                     const std::optional<TextureHandle>& playground_icon,
                     const TreadGridConfig& config, PlaygroundModal& playground_modal,
                     SettingsModal& settings_modal);

// True when the assigned key texts, lower-cased, include each of "a", "s", "d" and "f".
bool are_required_keys_configured(const TreadGridConfig& config);
