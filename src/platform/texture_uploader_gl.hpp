#pragma once
// Uploads textures into the OpenGL context current on the user-interface thread.

#include <memory>

#include "platform/texture_uploader.hpp"

class GlTextureUploader final : public TextureUploader {
  public:
    GlTextureUploader();
    // Destroy before the context: handles still held afterwards free nothing.
    ~GlTextureUploader() override;
    GlTextureUploader(const GlTextureUploader&) = delete;
    GlTextureUploader& operator=(const GlTextureUploader&) = delete;

    TextureHandle upload(const std::string& name, int width, int height,
                         std::span<const std::uint8_t> rgba) override;

  private:
    std::shared_ptr<bool> context_alive_;
};
