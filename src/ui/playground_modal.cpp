/*
 * Draws the playground dialog as a fixed-size frame over a painted backdrop: a centred heading and
 * texts, an indented feature list, then Cancel and OK buttons. show returns true only in the frame
 * in which OK is clicked. Either button closes the dialog, but open is cleared only after the
 * window has ended, so the frame that saw the click still finishes drawing.
 */
#include "ui/playground_modal.hpp"

#include <imgui.h>

#include "module/i18n.hpp"
#include "ui/dialog_frame.hpp"

namespace {

const ImVec2 CONTENT_SIZE{300, 450};
const ImVec2 BUTTON_SIZE{100, 32};

}  // namespace

bool PlaygroundModal::show(const FrameContext& frame) {
    // A closed dialog draws nothing and never reports a confirmation.
    if (!open) return false;
    bool close_requested = false;
    bool confirmed = false;

    const ScreenArea screen = screen_area();
    paint_backdrop(PLAYGROUND_BACKDROP_ID, screen);
    begin_dialog_frame(PLAYGROUND_WINDOW_ID, screen, CONTENT_SIZE);
    const float left = ImGui::GetCursorPosX();

    add_space(16);
    show_centered_heading(frame, translate(TextKey::PlaygroundTitle));
    add_space(24);
    show_centered_text(translate(TextKey::RedirectingToPlayground));
    add_space(16);
    show_centered_text(translate(TextKey::DiscoverGames));
    add_space(16);
    show_centered_text(translate(TextKey::HereYouCan));
    add_space(8);
    // The feature list is indented 20 points from the content's left edge; wrap position 0 makes
    // it wrap at the window's right edge instead of being centred.
    ImGui::SetCursorPosX(left + 20);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(translate(TextKey::InteractiveGames));
    ImGui::PopTextWrapPos();
    add_space(24);
    show_centered_text(translate(TextKey::BrowserWillOpen));
    add_space(32);

    ImGui::SetCursorPosX(left + 20);
    if (ImGui::Button(translate(TextKey::Cancel), BUTTON_SIZE)) close_requested = true;
    ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x + 16);
    // OK both confirms and closes; Cancel only closes.
    if (ImGui::Button(translate(TextKey::Ok), BUTTON_SIZE)) {
        confirmed = true;
        close_requested = true;
    }
    add_space(16);
    ImGui::End();

    if (close_requested) open = false;
    return confirmed;
}
