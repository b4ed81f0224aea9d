#pragma once
// A texture store for tests: keeps what was uploaded and which textures are still alive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/texture_uploader.hpp"

struct UploadedTexture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool alive = true;  // false once the last handle is gone
};

class FakeTextureUploader final : public TextureUploader {
  public:
    TextureHandle upload(const std::string& name, int width, int height,
                         std::span<const std::uint8_t> rgba) override;

    // Every upload so far, in order; the id of upload i is i + 1.
    const std::vector<UploadedTexture>& uploads() const { return *uploads_; }
    int alive_count() const;

  private:
    // Shared with the handles, which may outlive this store.
    std::shared_ptr<std::vector<UploadedTexture>> uploads_ =
        std::make_shared<std::vector<UploadedTexture>>();
};
