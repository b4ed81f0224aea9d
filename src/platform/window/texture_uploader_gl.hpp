#pragma once
// Uploads textures into the OpenGL context current on the user-interface thread.

#include <cstdint>
#include <memory>

#include "platform/window/texture_uploader.hpp"

class GlTextureUploader final : public TextureUploader {
  public:
    GlTextureUploader();
    // Destroy before the context: handles still held afterwards free nothing.
    ~GlTextureUploader() override;
    GlTextureUploader(const GlTextureUploader&) = delete;
    GlTextureUploader& operator=(const GlTextureUploader&) = delete;

    TextureHandle upload(const std::string& name, int width, int height,
                         std::span<const std::uint8_t> rgba) override;
    // Grows with every upload; a freed texture's id may come back holding another picture.
    std::uint64_t uploads() const { return uploads_; }

  private:
    std::shared_ptr<bool> context_alive_;
    std::uint64_t uploads_ = 0;
};
