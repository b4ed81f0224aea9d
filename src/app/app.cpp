#include "app/app.hpp"

#include <imgui.h>

#include <chrono>
#include <stdexcept>

#include "app/floor_characters.hpp"
#include "app/live_plate_merge.hpp"
#include "module/i18n.hpp"
#include "module/treadgrid/plate_merge.hpp"
#include "ui/start_screen.hpp"
#include "ui/table_view.hpp"

namespace {

std::unique_ptr<KeyInjector> create_required_injector(std::function<void()> on_layout_change) {
    try {
        return create_key_injector(std::move(on_layout_change));
    } catch (const std::exception&) {
        if (key_injector_may_be_missing()) return nullptr;
        throw;
    }
}

}  // namespace

void apply_text_colors(bool dark) {
    const ImVec4 text = dark ? ImVec4(248 / 255.f, 248 / 255.f, 248 / 255.f, 1.f)
                             : ImVec4(30 / 255.f, 30 / 255.f, 30 / 255.f, 1.f);
    ImGui::GetStyle().Colors[ImGuiCol_Text] = text;
}

TREADgridConnect::TREADgridConnect(const CreationContext& creation, const SharedState& shared,
                                   KeyReceiver key_events, std::filesystem::path config_path)
    : sensors_(shared.sensors),
      connected_(shared.connected),
      config_path_(std::move(config_path)),
      config_(TreadGridConfig::load_or_default(config_path_)),
      simulation_enabled_(shared.simulation_enabled),
      keys_reassigned_(shared.keys_reassigned),
      key_events_(std::move(key_events)),
      key_drain_(std::chrono::steady_clock::now()) {
    *shared.context_slot->lock() = creation.repaint;
    CURRENT_LANGUAGE = config_.language;
    // A key event must not wait for a frame: each one wakes the event loop, which drains.
    key_events_.set_on_send([wake_up = creation.wake_up] { wake_up.request_wake_up(); });
    // A layout change while nothing else happens must still reach keep_ready soon.
    on_layout_change_ = [wake_up = creation.wake_up] { wake_up.request_wake_up(); };
    key_injector_ = create_required_injector(on_layout_change_);
    key_drain_ = KeyDrain(std::chrono::steady_clock::now());
}

TREADgridConnect::~TREADgridConnect() {
    if (key_injector_) key_injector_->release_all();
}

void TREADgridConnect::update(const FrameContext& frame) {
    apply_text_colors(frame.dark);
    // Events this drain leaves queued were seen by on_wake_up, which asked for its next call,
    // or arrived later and woke the loop themselves.
    drain_key_events(std::chrono::steady_clock::now());
    {
        auto sensors = sensors_->lock();
        if (merge_live_plates(*sensors, config_, processed_live_ids_)) {
            config_.auto_save(config_path_);
        }
        table_visible_ = is_table_visible(connected_->load(), *sensors, config_);

        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->WorkPos);
        ImGui::SetNextWindowSize(viewport->WorkSize);
        // The window is cleared in the panel's background colour, so the panel paints none: a
        // second fill of the whole window doubled the cost of a frame in software rendering.
        constexpr ImGuiWindowFlags central_panel =
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
            ImGuiWindowFlags_NoBackground;
        ImGui::Begin("central_panel", nullptr, central_panel);
        show_central_content(frame, *sensors);
        ImGui::End();
        floor_characters_ = floor_characters(*sensors);
        // The reader moves the step to the plate's new key at its next turn, not at the
        // plate's next frame; the key state is the reader's alone.
        if (has_step_under_old_key(*sensors)) keys_reassigned_->store(true);
    }
    // In the frame of the switch, not at the next drain.
    silence_while_simulation_off();
    // Not under the plate list's lock: making a character ready may wait for the X server.
    if (key_injector_) key_injector_->keep_ready(floor_characters_);
}

std::optional<WindowApp::Clock::time_point> TREADgridConnect::on_wake_up(Clock::time_point now) {
    std::optional<Clock::time_point> next;
    if (!silence_while_simulation_off()) {
        retry_missing_injector(now);
        next = key_drain_.drain_waiting(now, key_events_, key_injector_.get());
    }
    // After the keys, so that a step never waits for characters made ready for later ones.
    if (key_injector_) key_injector_->keep_ready(floor_characters_);
    return next;
}

void TREADgridConnect::drain_key_events(Clock::time_point now) {
    if (silence_while_simulation_off()) return;
    retry_missing_injector(now);
    key_drain_.drain(now, key_events_, key_injector_.get());
}

bool TREADgridConnect::silence_while_simulation_off() {
    if (simulation_enabled_->load()) return false;
    KeyDrain::silence(key_events_, key_injector_.get());
    return true;
}

void TREADgridConnect::retry_missing_injector(Clock::time_point now) {
    if (key_injector_ || now - key_drain_.last_key_poll() < KEY_POLL_INTERVAL) return;
    try {
        key_injector_ = create_key_injector(on_layout_change_);
    } catch (const std::exception&) {
    }
}

void TREADgridConnect::show_central_content(const FrameContext& frame, SensorList& sensors) {
    if (table_visible_) {
        if (show_table(frame, sensors, key_assignment_modal_, playground_modal_, settings_modal_,
                       config_, config_path_, *simulation_enabled_, default_url_opener())) {
            config_.auto_save(config_path_);
        }
        return;
    }
    show_start_screen(frame, connected_->load(), plates_known(sensors, config_));
}
