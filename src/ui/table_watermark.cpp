/*
 * Paints the logo as a faint overlay. A missing or empty texture draws nothing, watermark_box
 * places it from the content region's size and the logo's pixel size, and the image goes onto the
 * window's draw list.
 */
#include "ui/table_watermark.hpp"

#include <imgui.h>

#include "ui/table_rules.hpp"

namespace {

// An alpha of 32 out of 255 is about an eighth of full opacity; the white tint leaves the logo's
// colours unchanged.
constexpr ImU32 WATERMARK_TINT = IM_COL32(255, 255, 255, 32);

}  // namespace

void draw_watermark(const std::optional<TextureHandle>& logo) {
    if (!logo || !*logo) return;
    const ImVec2 min = ImGui::GetWindowContentRegionMin();
    const ImVec2 max = ImGui::GetWindowContentRegionMax();
    const auto box =
        watermark_box(max.x - min.x, max.y - min.y, static_cast<float>((*logo)->width()),
                      static_cast<float>((*logo)->height()));
    if (!box) return;
    ImGui::GetWindowDrawList()->AddImage((*logo)->id(), ImVec2(box->min_x, box->min_y),
                                         ImVec2(box->max_x, box->max_y), ImVec2(0, 0), ImVec2(1, 1),
                                         WATERMARK_TINT);
}
