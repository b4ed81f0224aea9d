/*
 * Lays out and draws the sensor table for one frame. build_table builds the rows, decides the
 * height and whether the body scrolls, measures the widest text of each column that has texts, and
 * derives the five fixed widths from those. It then opens an ImGui table with row stripes and a
 * frozen header row and hands off to show_table_header and show_table_rows. Colours and cell
 * padding are pushed around the table and popped in matching counts, while the header colour is
 * written into the global style and stays set after the table.
 */
#include "ui/table_layout.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cfloat>
#include <set>
#include <string>

#include "module/i18n.hpp"
#include "text/utf8.hpp"
#include "ui/dialog_frame.hpp"
#include "ui/table_cells.hpp"
#include "ui/table_rows.hpp"
#include "ui/table_rules.hpp"

namespace {

constexpr ImU32 NO_COLOR = IM_COL32(0, 0, 0, 0);

// The ## ids give every column an id with no visible label; show_table_header draws the heading
// texts itself.
constexpr std::array<const char*, COLUMN_COUNT> COLUMN_IDS{"##id", "##activity", "##threshold",
                                                           "##key", "##action"};

std::array<const char*, COLUMN_COUNT> headings() {
    // The action column has no heading; column_widths gives it whatever is left of the table.
    return {translate(TextKey::Id), translate(TextKey::Activity), translate(TextKey::Threshold),
            translate(TextKey::Key), ""};
}

float heading_width(const FrameContext& frame, const char* text) {
    ImFont* font = heading_font(frame);
    // Measured with the heading font at its own size, the font the headings are drawn in.
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text).x;
}

float text_width(const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }

// The slider and the buttons fill what their column gives them, so only texts set the widths.
// Every row counts; activity and key texts take few values, so each value is measured once.
std::array<float, COLUMN_COUNT - 1> widest_cells(const FrameContext& frame,
                                                 const std::vector<TableRow>& rows,
                                                 const SensorList& sensors) {
    const auto texts = headings();
    std::array<float, COLUMN_COUNT - 1> widest{};
    for (std::size_t column = 0; column < widest.size(); ++column) {
        widest[column] = heading_width(frame, texts[column]);
    }
    // Bits 0 to 100 are enough: the highest reading, 255, gives 128 / 128, which is 100 percent.
    std::bitset<101> percents;
    std::set<char32_t> keys;
    std::string id_text;
    for (const TableRow& row : rows) {
        // One buffer is reused for the id text of every row.
        id_text.assign(row.receiver_id).append(" ").append(row.module_id);
        widest[0] = std::max(widest[0], text_width(id_text));
        if (row.live_index) percents.set(activity_percent(sensors.at(*row.live_index)));
        keys.insert(row.key);
    }
    // The bar's frame padding on both sides is added to each measured activity text.
    const float bar_padding = ImGui::GetStyle().FramePadding.x * 2;
    for (int percent = 0; percent <= 100; ++percent) {
        if (percents[percent]) {
            widest[1] = std::max(widest[1], text_width(activity_text(percent)) + bar_padding);
        }
    }
    // Each distinct key is encoded to UTF-8 and measured once.
    for (const char32_t key : keys) widest[3] = std::max(widest[3], text_width(utf8_encode(key)));
    return widest;
}

}  // namespace

ImU32 stripe_color(bool dark) {
    // ImGui blends straight alpha: white at alpha a lifts a background b by (255 - b) * a / 255,
    // so the light look's 240 needs 17 times the alpha of the dark look's 15.
    return dark ? IM_COL32(255, 255, 255, 5) : IM_COL32(255, 255, 255, 85);
}

float build_table(const FrameContext& frame, ImVec2 area, SensorList& sensors,
                  TreadGridConfig& config, bool& changed,
                  KeyAssignmentModal& key_assignment_modal) {
    ImGuiStyle& style = ImGui::GetStyle();
    // Shared on purpose: the language menu's chosen entry takes the same colour.
    style.Colors[ImGuiCol_Header] = to_imgui_color(SELECTION_FILL);

    const std::vector<TableRow> rows = table_rows(sensors, config);
    // Rows are never lower than a framed widget, so the slider and button fit; the header is never
    // lower than the heading font.
    const float row_height = std::max(ROW_HEIGHT, ImGui::GetFrameHeight());
    const float header_height = std::max(HEADER_HEIGHT, heading_font(frame)->FontSize);
    const float height = table_height(header_height, row_height, rows.size(), area.y);
    // Example: header 28 and 10 rows of 24 need 268; with 200 available, table_height gives 28 +
    // max(172, 200) = 228, which is below 268, so the body scrolls and the scrollbar's width is
    // taken from the columns.
    const bool scrolls = header_height + row_height * static_cast<float>(rows.size()) > height;
    const float column_space = area.x - (scrolls ? style.ScrollbarSize : 0.0f);
    // Twice the cell padding is the spacing column_widths reserves between each pair of
    // neighbouring columns.
    const auto widths =
        column_widths(widest_cells(frame, rows, sensors), column_space, style.CellPadding.x * 2);

    ImGui::PushStyleColor(ImGuiCol_TableRowBg, stripe_color(frame.dark));
    // Alternate rows and the header get no fill, so only every second row is striped.
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, NO_COLOR);
    ImGui::PushStyleColor(ImGuiCol_TableHeaderBg, NO_COLOR);
    // Rows take their exact height; the cells centre their contents themselves.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(style.CellPadding.x, 0));
    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_NoSavedSettings;
    // With ScrollY and this outer height the body scrolls inside the table; when BeginTable
    // returns false nothing is submitted, but the style pushed above is still popped below.
    if (ImGui::BeginTable("sensor_table", static_cast<int>(COLUMN_COUNT), flags,
                          ImVec2(area.x, height))) {
        // Freezes the first row, the header, so it stays on top while the body scrolls.
        ImGui::TableSetupScrollFreeze(0, 1);
        for (std::size_t column = 0; column < COLUMN_COUNT; ++column) {
            ImGui::TableSetupColumn(
                COLUMN_IDS[column],
                ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize |
                    ImGuiTableColumnFlags_NoReorder | ImGuiTableColumnFlags_NoHide,
                widths[column]);
        }
        show_table_header(frame, header_height);
        show_table_rows(frame, rows, row_height, sensors, config, changed, key_assignment_modal);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // Pops the three colours pushed before BeginTable; the header colour written into the style
    // stays.
    ImGui::PopStyleColor(3);
    return height;
}

void show_table_header(const FrameContext& frame, float header_height) {
    // Marked as a header row, whose background has been cleared to NO_COLOR above.
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, header_height);
    ImFont* font = heading_font(frame);
    const auto texts = headings();
    for (std::size_t column = 0; column < COLUMN_COUNT; ++column) {
        ImGui::TableSetColumnIndex(static_cast<int>(column));
        // Centres the heading font in the header row. Example: a 20-point font in a 28-point
        // header moves down (28 - 20) / 2 = 4 points.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (header_height - font->FontSize) * 0.5f);
        ImGui::PushFont(font);
        ImGui::TextUnformatted(texts[column]);
        ImGui::PopFont();
    }
}
