/*
 * Hashes one frame's ImGui draw data into a 64-bit value and a byte count, so that the window can
 * tell whether a new frame would look the same as the last one drawn. Fingerprint folds its input
 * in 8-byte words through a multiply-and-shift mix. sign_draw feeds it, in a fixed order, the
 * texture-upload counter, the display geometry, the background colour and each draw list's
 * vertices, indices and commands.
 */
#include "platform/window/window_draw_signature.hpp"

#include <cstring>

namespace {

class Fingerprint {
  public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t offset = 0;
        // Whole 8-byte words are copied with memcpy, which avoids unaligned loads; for 13 bytes,
        // one word is mixed here and 5 bytes are left over.
        for (; offset + 8 <= size; offset += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + offset, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        if (offset < size) std::memcpy(&tail, bytes + offset, size - offset);
        // The leftover count is folded into the top byte, so inputs that differ only by trailing
        // zero bytes still hash apart. An empty add still mixes once.
        mix(tail ^ (static_cast<std::uint64_t>(size - offset) << 56));
        signature_.bytes += size;
    }
    template <typename T>
    void add_value(const T& value) {
        add(&value, sizeof value);
    }
    DrawSignature result() const { return signature_; }

  private:
    void mix(std::uint64_t word) {
        std::uint64_t h = (signature_.hash ^ word) * 0x9E3779B97F4A7C15ull;
        signature_.hash = h ^ (h >> 29);
    }
    DrawSignature signature_{0xCBF29CE484222325ull, 0};
};

}  // namespace

DrawSignature sign_draw(const ImDrawData& draw_data, std::uint64_t texture_uploads) {
    Fingerprint print;
    print.add_value(texture_uploads);
    print.add_value(draw_data.DisplayPos);
    print.add_value(draw_data.DisplaySize);
    print.add_value(draw_data.FramebufferScale);
    print.add_value(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]);
    // Each buffer's element count is hashed before its contents, so the same bytes split
    // differently between buffers give another signature.
    for (int list = 0; list < draw_data.CmdListsCount; ++list) {
        const ImDrawList& draw_list = *draw_data.CmdLists[list];
        print.add_value(draw_list.VtxBuffer.Size);
        print.add(draw_list.VtxBuffer.Data, draw_list.VtxBuffer.size_in_bytes());
        print.add_value(draw_list.IdxBuffer.Size);
        print.add(draw_list.IdxBuffer.Data, draw_list.IdxBuffer.size_in_bytes());
        for (const ImDrawCmd& command : draw_list.CmdBuffer) {
            print.add_value(command.ClipRect);
            print.add_value(command.TextureId);
            print.add_value(command.VtxOffset);
            print.add_value(command.IdxOffset);
            print.add_value(command.ElemCount);
            print.add_value(command.UserCallback);
            print.add_value(command.UserCallbackData);
        }
    }
    return print.result();
}
