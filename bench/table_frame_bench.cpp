#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/live_plate_merge.hpp"
#include "module/treadgrid/plate_merge.hpp"
#include "support/headless_imgui.hpp"
#include "text/utf8.hpp"
#include "ui/table_view.hpp"

namespace {

class NoBrowser final : public UrlOpener {
  public:
    bool open(const std::string&) override { return true; }
};

// A floor as the program holds it once every plate seen has been merged: plates with the
// receiver's ids and automatic keys, each with its key and threshold in the settings. With
// `offline_every`, every such plate has not been seen since the start: it is still offline.
struct Floor {
    SensorList sensors;
    TreadGridConfig config;
    std::set<std::string> processed_live_ids;

    Floor(int plates, int offline_every) {
        for (int i = 0; i < plates; ++i) {
            SensorPlate plate;
            char module[9];
            std::snprintf(module, sizeof module, "%04X", static_cast<unsigned>(i + 2) & 0xFFFF);
            plate.receiver_id = "0001";
            plate.module_id = module;
            plate.keys.fill(choose_automatic_key(sensors));
            plate.thresholds.fill(DEFAULT_THRESHOLD);
            plate.values.fill(50);
            plate.is_live = offline_every == 0 || i % offline_every != offline_every - 1;
            config.key_assignments[plate.plate_id()] = utf8_encode(plate.keys[0]);
            config.thresholds[plate.plate_id()] = DEFAULT_THRESHOLD;
            if (plate.is_live) processed_live_ids.insert(plate.plate_id());
            sensors.push_back(std::move(plate));
        }
    }

    // Readings that move but stay below the thresholds, one plate a frame, as a streaming floor's.
    void stream(std::size_t frame) {
        SensorPlate& plate = sensors[frame % sensors.size()];
        if (!plate.is_live) return;
        for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
            plate.values[field] = static_cast<std::uint8_t>((frame * 7 + field * 13) % 150);
        }
    }
};

// One frame of the table page in an 800 x 600 window, as the user-interface thread builds it
// while it holds the plate list: the merge with the settings and the page, between the toolkit's
// new frame and its draw data.
void table_frames(benchmark::State& state, int offline_every) {
    Floor floor(static_cast<int>(state.range(0)), offline_every);
    HeadlessImGui ui;
    KeyAssignmentModal key_assignment_modal;
    PlaygroundModal playground_modal;
    SettingsModal settings_modal;
    std::atomic<bool> simulation_enabled = true;
    const std::filesystem::path config_path = "unused_treadgrid_config.json";
    NoBrowser browser;
    std::size_t frames = 0;
    const HeadlessImGui::Body body = [&](const FrameContext& frame) {
        floor.stream(frames++);
        if (merge_live_plates(floor.sensors, floor.config, floor.processed_live_ids)) {
            state.SkipWithError("the merge found a new plate");
        }
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("central_panel", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        benchmark::DoNotOptimize(show_table(frame, floor.sensors, key_assignment_modal,
                                            playground_modal, settings_modal, floor.config,
                                            config_path, simulation_enabled, browser));
        ImGui::End();
    };
    ui.frames(2, body);  // the first frames load the page's pictures
    for (auto _ : state) ui.frame(body);
}

void BM_TableFrame(benchmark::State& state) { table_frames(state, 0); }
BENCHMARK(BM_TableFrame)->Arg(20)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same with every tenth plate offline, as after a start with some plates not yet stepped on.
void BM_TableFrameTenthOffline(benchmark::State& state) { table_frames(state, 10); }
BENCHMARK(BM_TableFrameTenthOffline)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
