#pragma once
// The page shown while the table cannot be: logo, what to do next, and its picture.

#include <optional>

#include "platform/window/texture_uploader.hpp"
#include "platform/window/window.hpp"

void show_start_screen(const FrameContext& frame, bool connected, bool plates_known);

// The pictures of one frame of the page; any of them may be missing.
struct StartScreenPictures {
    std::optional<TextureHandle> logo;
    std::optional<TextureHandle> plug;
    std::optional<TextureHandle> usb;
};

// The page with its pictures already fetched, from the top of the current column.
void draw_start_screen(const FrameContext& frame, bool connected, bool plates_known,
                       const StartScreenPictures& pictures);

// The receiver picture while it is missing, otherwise (or without that picture) the plug;
// at the foot of the rest of the column, centred.
void show_status_picture(bool connected, const std::optional<TextureHandle>& usb,
                         const std::optional<TextureHandle>& plug);
