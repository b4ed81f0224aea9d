#pragma once
// Embedded pictures as textures for the current light or dark look, fitted to a box, with one
// cache per picture use so that decoding and uploading happen only when the look changes.

#include <optional>
#include <string_view>

#include "platform/window/texture_uploader.hpp"

// The named picture for the look, fitted to the box (height derived from the width when not
// given) and uploaded as "<name>_light_theme" / "<name>_dark_theme"; none when the name is
// unknown or the data cannot be decoded.
std::optional<TextureHandle> load_logo_texture(TextureUploader& textures, bool dark,
                                               std::string_view image_name, float width,
                                               std::optional<float> height);

struct ThemeTextureCache {
    std::optional<bool> dark;  // the look the held texture was made for; none while empty
    TextureHandle texture;
};

// The part of get_theme_texture after a load: the load is kept when it gave a texture, else the
// other look's texture stays and is returned.
std::optional<TextureHandle> keep_loaded_texture(ThemeTextureCache& cache, bool dark,
                                                 std::optional<TextureHandle> loaded);

// The cached texture while the look is unchanged, else a fresh load; a failed load keeps
// returning the other look's texture and is tried again at the next call. The loader is a
// template parameter so that a frame that loads nothing builds no callable object to erase.
template <typename Loader>
std::optional<TextureHandle> get_theme_texture(ThemeTextureCache& cache, bool dark,
                                               Loader&& loader) {
    if (cache.texture && cache.dark == dark) return cache.texture;
    return keep_loaded_texture(cache, dark, loader());
}
