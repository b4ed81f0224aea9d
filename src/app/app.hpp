#pragma once
// The application object: owns the user interface's copy of the settings and the dialogs,
// injects the queued keys and draws one frame at a time.

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/key_drain.hpp"
#include "app/shared_state.hpp"
#include "module/config.hpp"
#include "module/treadgrid/key_events.hpp"
#include "platform/keys/key_injector.hpp"
#include "platform/desktop/url_opener.hpp"
#include "platform/window/window.hpp"
#include "ui/key_assignment_modal.hpp"
#include "ui/playground_modal.hpp"
#include "ui/settings_modal.hpp"

class TREADgridConnect : public WindowApp {
  public:
    // Throws when the keyboard injector cannot be created where one is required.
    TREADgridConnect(const CreationContext& creation, const SharedState& shared,
                     KeyReceiver key_events, std::filesystem::path config_path);
    // Lets go of every key still held, so none stays down after the program.
    ~TREADgridConnect() override;

    void update(const FrameContext& frame) override;
    // Injects queued keys between frames too, so a step never waits for a frame to be drawn.
    std::optional<Clock::time_point> on_wake_up(Clock::time_point now) override;

  private:
    void drain_key_events(Clock::time_point now);
    // True when simulation is off; everything queued is dropped and every held key let go.
    bool silence_while_simulation_off();
    void retry_missing_injector(Clock::time_point now);
    void show_central_content(const FrameContext& frame, SensorList& sensors);

    SharedSensors sensors_;
    std::shared_ptr<std::atomic<bool>> connected_;
    KeyAssignmentModal key_assignment_modal_;
    std::filesystem::path config_path_;
    // After config_path_, from which it is loaded in the initialiser list: a default-built
    // record would detect the system's language for nothing at every start.
    TreadGridConfig config_;
    std::set<std::string> processed_live_ids_;
    std::shared_ptr<std::atomic<bool>> simulation_enabled_;
    std::shared_ptr<std::atomic<bool>> keys_reassigned_;
    KeyReceiver key_events_;
    std::function<void()> on_layout_change_;
    std::unique_ptr<KeyInjector> key_injector_;
    // What the floor's plates carry, as of the last frame.
    std::vector<char32_t> floor_characters_;
    KeyDrain key_drain_;
    SettingsModal settings_modal_;
    PlaygroundModal playground_modal_;
    bool table_visible_ = false;
};

// The texts of the look in use: light on dark, dark on light.
void apply_text_colors(bool dark);
