/*
 * Uploads RGBA pixels as OpenGL textures and wraps each in a shared Texture. Its release deletes
 * the GL texture only while the uploader's shared alive flag is still true.
 */
#include "platform/window/texture_uploader_gl.hpp"

#include <SDL_opengl.h>

#include <cstdint>

GlTextureUploader::GlTextureUploader() : context_alive_(std::make_shared<bool>(true)) {}

GlTextureUploader::~GlTextureUploader() { *context_alive_ = false; }

TextureHandle GlTextureUploader::upload(const std::string& name, int width, int height,
                                        std::span<const std::uint8_t> rgba) {
    check_texture_pixels(width, height, rgba);
    ++uploads_;

    GLint previous_texture = 0;
    // The caller's binding is saved here and restored after the upload, so its GL state is left as
    // it was.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Rows are read tightly packed, without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The renderer blends with straight alpha, so the pixels go up as they are.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));

    // Each release holds its own copy of the flag, so the flag outlives the uploader. The
    // destructor then sets it to false and later releases skip the delete.
    auto alive = context_alive_;
    return std::make_shared<const Texture>(
        name, reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), width, height,
        [alive, texture] {
            if (*alive) glDeleteTextures(1, &texture);
        });
}
