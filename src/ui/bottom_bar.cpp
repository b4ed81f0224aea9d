/*
 * Draws the bottom row of the sensor table page: an optional simulation toggle, an optional
 * playground button, then Settings and Help, laid out from the right edge leftwards in that order.
 * Icon buttons are built only when their textures are present, and the sizes of all buttons decide
 * one shared row height. RightToLeftRow then positions each button just before it is drawn, so
 * every place call has to come before its draw. The toggle flips the shared atomic flag, the
 * playground button opens its dialog only once the required keys are assigned, and Settings opens
 * its dialog starting from the current language.
 */
#include "ui/bottom_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

#include "module/i18n.hpp"

namespace {

// Points left free below the row, at the bottom of the content region.
constexpr float BOTTOM_SPACE = 30;
constexpr float TOGGLE_ICON_BOX = 10;
constexpr float PLAYGROUND_ICON_BOX = 15;
// Text colour of the toggle while the simulation runs, so the Stop label stands out.
constexpr ImU32 SIMULATION_ON_TEXT = IM_COL32(255, 115, 115, 255);

// Scales uniformly so that the longer side fills `side`; e.g. a 64x32 texture into 10 gives scale
// min(10/64, 10/32) = 0.15625, so 10x5. A texture with no positive size gives 0x0, which avoids
// dividing by zero.
ImVec2 fit_into_square(const Texture& texture, float side) {
    if (texture.width() <= 0 || texture.height() <= 0) return {0, 0};
    const float width = static_cast<float>(texture.width());
    const float height = static_cast<float>(texture.height());
    const float scale = std::min(side / width, side / height);
    return {width * scale, height * scale};
}

// The size ImGui::Button gives a text-only button (label plus frame padding on both sides); it is
// used both for the row height and for placement, so it has to agree with what Button draws.
ImVec2 plain_button_size(const char* text) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 label = ImGui::CalcTextSize(text);
    return {label.x + 2 * style.FramePadding.x, label.y + 2 * style.FramePadding.y};
}

// `id` is a hidden "##" identifier, so the button keeps its identity while the translated `text`
// changes with the language.
struct IconButton {
    const char* id;
    const char* text;
    ImTextureID icon;
    ImVec2 icon_size;

    // Horizontally: padding, icon, inner spacing, label, padding; vertically: the taller of icon
    // and label plus padding above and below.
    ImVec2 size() const {
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImVec2 label = ImGui::CalcTextSize(text);
        return {style.FramePadding.x + icon_size.x + style.ItemInnerSpacing.x + label.x +
                    style.FramePadding.x,
                std::max(icon_size.y, label.y) + 2 * style.FramePadding.y};
    }

    // Drawn like ImGui's own buttons, which cannot show a picture beside their text.
    bool draw() const {
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImVec2 box = size();
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const ImVec2 max{min.x + box.x, min.y + box.y};
        // The invisible button claims the box for input; the following IsItemActive and
        // IsItemHovered refer to it, so the painting has to come after this call.
        const bool clicked = ImGui::InvisibleButton(id, box);
        // Pressed wins over hovered, which wins over the resting colour.
        const ImGuiCol fill = ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                              : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                       : ImGuiCol_Button;
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        painter.AddRectFilled(min, max, ImGui::GetColorU32(fill), style.FrameRounding);
        if (style.FrameBorderSize > 0) {
            painter.AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding, 0,
                            style.FrameBorderSize);
        }
        // The icon sits at the left padding, centred in the box's height.
        const ImVec2 icon_min{min.x + style.FramePadding.x, min.y + (box.y - icon_size.y) * 0.5f};
        // A white tint draws the texture's own colours unchanged.
        painter.AddImage(icon, icon_min, {icon_min.x + icon_size.x, icon_min.y + icon_size.y},
                         {0, 0}, {1, 1}, ImGui::GetColorU32(IM_COL32_WHITE));
        const ImVec2 label = ImGui::CalcTextSize(text);
        // The label follows the icon after the inner spacing. It takes the current text colour, so
        // the caller's pushed colour and any disabled dimming apply to it.
        painter.AddText(
            {icon_min.x + icon_size.x + style.ItemInnerSpacing.x, min.y + (box.y - label.y) * 0.5f},
            ImGui::GetColorU32(ImGuiCol_Text), text);
        return clicked;
    }
};

// Places items from the right edge leftwards, each centred in the row's height.
class RightToLeftRow {
  public:
    RightToLeftRow(float right, float top, float height)
        : right_(right), top_(top), height_(height) {}

    // Puts the item's right edge at the current right edge, centred in the row's height, then
    // moves the edge left by the item's width plus the style's item spacing.
    void place(ImVec2 size) {
        ImGui::SetCursorScreenPos({right_ - size.x, top_ + (height_ - size.y) * 0.5f});
        right_ -= size.x + ImGui::GetStyle().ItemSpacing.x;
    }

  private:
    float right_;
    float top_;
    float height_;
};

// With "###", ImGui identifies the button by `id` alone, so a language change does not change the
// button's identity.
std::string with_fixed_id(const char* text, const char* id) {
    return std::string(text) + "###" + id;
}

}  // namespace

void show_bottom_bar(const FrameContext& /*frame*/,
                     const std::optional<TextureHandle>& keyboard_icon,
                     const std::optional<TextureHandle>& stop_icon,
                     std::atomic<bool>& simulation_enabled,
                     const std::optional<TextureHandle>& playground_icon,
                     const TreadGridConfig& config, PlaygroundModal& playground_modal,
                     SettingsModal& settings_modal) {
    // One snapshot of the flag drives the icon, the label, the text colour and the click, so a
    // click always stores the opposite of what was shown, even if another thread changed the flag
    // in between.
    const bool on = simulation_enabled.load();
    std::optional<IconButton> toggle;
    // The toggle needs both icons; if either is absent or empty, no toggle is shown at all.
    if (keyboard_icon && *keyboard_icon && stop_icon && *stop_icon) {
        const Texture& icon = on ? **stop_icon : **keyboard_icon;
        toggle = IconButton{"##simulation_toggle",
                            translate(on ? TextKey::StopSimulation : TextKey::StartSimulation),
                            icon.id(), fit_into_square(icon, TOGGLE_ICON_BOX)};
    }
    std::optional<IconButton> playground;
    if (playground_icon && *playground_icon) {
        playground =
            IconButton{"##playground", translate(TextKey::Playground), (*playground_icon)->id(),
                       fit_into_square(**playground_icon, PLAYGROUND_ICON_BOX)};
    }
    const char* settings_text = translate(TextKey::Settings);
    const char* help_text = translate(TextKey::Help);

    // The row is as tall as its tallest button, so all buttons share one vertical centre.
    float row_height = std::max(plain_button_size(settings_text).y, plain_button_size(help_text).y);
    if (toggle) row_height = std::max(row_height, toggle->size().y);
    if (playground) row_height = std::max(row_height, playground->size().y);

    // The bar fills the rest of the page below the table, its row just above a bottom space.
    const ImVec2 region_min = ImGui::GetCursorScreenPos();
    const ImVec2 region_size = ImGui::GetContentRegionAvail();
    // The row's top is placed so its bottom lies BOTTOM_SPACE above the region's bottom; e.g.
    // region top 100, height 500, row 24 gives 100 + 500 - 30 - 24 = 546.
    RightToLeftRow row(region_min.x + region_size.x,
                       region_min.y + region_size.y - BOTTOM_SPACE - row_height, row_height);

    if (toggle) {
        row.place(toggle->size());
        // The push happens only when on, and the pop below matches it under the same condition.
        if (on) ImGui::PushStyleColor(ImGuiCol_Text, SIMULATION_ON_TEXT);
        const bool clicked = toggle->draw();
        if (on) ImGui::PopStyleColor();
        if (clicked) simulation_enabled.store(!on);
    }

    if (playground) {
        const bool enabled = are_required_keys_configured(config);
        row.place(playground->size());
        // While disabled, the button ignores clicks and is drawn dimmed.
        ImGui::BeginDisabled(!enabled);
        if (playground->draw()) playground_modal.open = true;
        ImGui::EndDisabled();
        // The last item is draw()'s invisible button, since draw adds nothing after it but
        // draw-list shapes. AllowWhenDisabled is needed because a disabled item otherwise reports
        // no hover.
        if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            ImGui::SetTooltip("%s", translate(TextKey::ConfigureKeysFirst));
        }
    }

    const std::string settings_label = with_fixed_id(settings_text, "settings");
    row.place(plain_button_size(settings_text));
    if (ImGui::Button(settings_label.c_str())) {
        settings_modal.open = true;
        // The dialog's selection starts at the language in use.
        settings_modal.selected_language = CURRENT_LANGUAGE;
    }

    const std::string help_label = with_fixed_id(help_text, "help");
    row.place(plain_button_size(help_text));
    // The Help button's click is not acted on here.
    ImGui::Button(help_label.c_str());
}

// Only assignments whose text is one byte long are considered, so multi-byte characters never
// count. Each flag stays set once found, so duplicates do no harm. For example, {"A", "s", "d"}
// sets the first three flags, leaves "f" missing, and gives false.
bool are_required_keys_configured(const TreadGridConfig& config) {
    // Under the full Unicode mapping only "A" lower-cases to "a" (likewise s, d and f), and no
    // longer text lower-cases to a single character, so lower-casing ASCII decides alike.
    std::array<bool, 4> found{};
    constexpr std::array<char, 4> REQUIRED{'a', 's', 'd', 'f'};
    for (const auto& [id, text] : config.key_assignments) {
        if (text.size() != 1) continue;
        // Folds only ASCII capitals; every other byte is compared as it is.
        const char c =
            text[0] >= 'A' && text[0] <= 'Z' ? static_cast<char>(text[0] - 'A' + 'a') : text[0];
        for (std::size_t i = 0; i < REQUIRED.size(); ++i) found[i] = found[i] || c == REQUIRED[i];
    }
    return std::all_of(found.begin(), found.end(), [](bool f) { return f; });
}
