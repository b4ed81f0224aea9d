#pragma once
// A fingerprint of one frame's drawing, so that a frame that looks like the one on screen need
// not be drawn again.

#include <imgui.h>

#include <cstdint>

struct DrawSignature {
    std::uint64_t hash = 0;
    std::uint64_t bytes = 0;  // how much was fingerprinted
    bool operator==(const DrawSignature&) const = default;
};

// Covers the display, every vertex, index and command, and the background colour. Texture ids
// can be reused for new pictures, so `texture_uploads` (a count that grows with every upload)
// is part of it.
DrawSignature sign_draw(const ImDrawData& draw_data, std::uint64_t texture_uploads);
