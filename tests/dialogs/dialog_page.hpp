#pragma once
// The table page beneath the dialogs, as the window shows it, with one button that tells
// whether a click reached the page; and the language every test starts in.

#include <imgui.h>

#include <cfloat>
#include <optional>
#include <string_view>
#include <vector>

#include "module/i18n.hpp"
#include "support/headless_imgui.hpp"

// The page is a full-window panel that never rises over the dialogs, whatever is clicked.
inline void begin_page() {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("page", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
}

// Lies outside every dialog's box in an 800 x 600 window.
struct PageProbe {
    int clicks = 0;

    void draw() {
        begin_page();
        ImGui::SetCursorScreenPos({20, 20});
        if (ImGui::Button("probe", {60, 30})) ++clicks;
        ImGui::End();
    }
    static ImVec2 center() { return {50, 35}; }
};

// German for the test, whatever the test before left behind.
class ScopedLanguage {
  public:
    explicit ScopedLanguage(Language language = Language::German) : saved_(CURRENT_LANGUAGE) {
        CURRENT_LANGUAGE = language;
    }
    ~ScopedLanguage() { CURRENT_LANGUAGE = saved_; }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

  private:
    Language saved_;
};

// Every drawn label equal to `label`, in drawing order. Two labels on one line whose gap
// happens to measure whole blanks come back from the harness as one run; such a run is split
// here, and the label's box is measured inside it.
inline std::vector<DrawnText> find_labels(const HeadlessImGui& ui, std::string_view label) {
    std::vector<DrawnText> found;
    for (const DrawnText& run : ui.drawn_texts()) {
        const std::string_view text = run.text;
        for (std::size_t at = text.find(label); at != std::string_view::npos;
             at = text.find(label, at + 1)) {
            const std::size_t end = at + label.size();
            if ((at > 0 && text[at - 1] != ' ') || (end < text.size() && text[end] != ' ')) {
                continue;
            }
            const float size = run.rect.height();
            const auto width = [&](std::size_t from, std::size_t to) {
                return run.font
                    ->CalcTextSizeA(size, FLT_MAX, 0, text.data() + from, text.data() + to)
                    .x;
            };
            DrawnText piece = run;
            piece.text = label;
            piece.rect.min.x = run.rect.min.x + width(0, at);
            piece.rect.max.x = piece.rect.min.x + width(at, end);
            found.push_back(piece);
        }
    }
    return found;
}

inline std::optional<DrawnText> find_label(const HeadlessImGui& ui, std::string_view label) {
    std::vector<DrawnText> found = find_labels(ui, label);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// A popup's entry rather than the box it drops from.
inline std::optional<DrawnText> find_last_label(const HeadlessImGui& ui, std::string_view label) {
    std::vector<DrawnText> found = find_labels(ui, label);
    if (found.empty()) return std::nullopt;
    return found.back();
}
