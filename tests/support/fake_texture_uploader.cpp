/*
 * Records each upload in a vector shared with the handles it returns. Each handle's release
 * callback marks its own entry as no longer alive, so alive_count tells how many handles are still
 * held. Ids are the index plus one.
 */
#include "support/fake_texture_uploader.hpp"

#include <algorithm>

TextureHandle FakeTextureUploader::upload(const std::string& name, int width, int height,
                                          std::span<const std::uint8_t> rgba) {
    check_texture_pixels(width, height, rgba);
    uploads_->push_back(UploadedTexture{name, width, height, {rgba.begin(), rgba.end()}, true});
    // Entries are never removed, so this index stays valid for the release callback.
    const std::size_t index = uploads_->size() - 1;
    return std::make_shared<const Texture>(
        name, reinterpret_cast<ImTextureID>(index + 1), width, height,
        [uploads = uploads_, index] { (*uploads)[index].alive = false; });
}

int FakeTextureUploader::alive_count() const {
    return static_cast<int>(std::count_if(uploads_->begin(), uploads_->end(),
                                          [](const UploadedTexture& t) { return t.alive; }));
}
