// Stands in for the sensor table page until its own source lands, so that the program links
// and the end-to-end benchmark can run: the page then shows nothing.

#include "ui/table_view.hpp"

bool show_table(const FrameContext&, SensorList&, KeyAssignmentModal&, PlaygroundModal&,
                SettingsModal&, TreadGridConfig&, const std::filesystem::path&, std::atomic<bool>&,
                UrlOpener&) {
    return false;
}
