#pragma once
// Uploads pictures as textures the drawing code can show; a texture lives as long as its
// last handle.

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class Texture {
  public:
    // `release` frees the texture in its store when the last handle goes.
    Texture(std::string name, ImTextureID id, int width, int height, std::function<void()> release);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    ImTextureID id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    std::string name_;
    ImTextureID id_;
    int width_;
    int height_;
    std::function<void()> release_;
};

using TextureHandle = std::shared_ptr<const Texture>;

class TextureUploader {
  public:
    virtual ~TextureUploader() = default;
    // `rgba` holds width * height straight-alpha pixels, rows from top to bottom. The texture
    // is filtered linearly, clamped at its edges and has no mipmaps.
    // Throws std::invalid_argument when the pixel count does not match the size.
    virtual TextureHandle upload(const std::string& name, int width, int height,
                                 std::span<const std::uint8_t> rgba) = 0;
};

// For implementations: throws std::invalid_argument unless `rgba` fits the size.
void check_texture_pixels(int width, int height, std::span<const std::uint8_t> rgba);
