#pragma once
// The filled rectangles of one colour that the last frame drew, as ImGui emits them: four
// corners of one colour, in drawing order.

#include <imgui.h>

#include <vector>

struct FilledRect {
    ImVec2 min;
    ImVec2 max;
    ImVec2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
};

inline std::vector<FilledRect> filled_rects(ImU32 color) {
    std::vector<FilledRect> rects;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list) {
        const ImDrawList& draw = *data->CmdLists[list];
        for (int i = 0; i + 3 < draw.VtxBuffer.Size; ++i) {
            const ImDrawVert* v = &draw.VtxBuffer[i];
            const bool quad = v[0].col == color && v[1].col == color && v[2].col == color &&
                              v[3].col == color && v[0].pos.y == v[1].pos.y &&
                              v[2].pos.y == v[3].pos.y && v[0].pos.x == v[3].pos.x &&
                              v[1].pos.x == v[2].pos.x;
            if (quad) {
                rects.push_back({v[0].pos, v[2].pos});
                i += 3;
            }
        }
    }
    return rects;
}
