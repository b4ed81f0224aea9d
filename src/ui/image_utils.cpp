/*
 * Turns embedded pictures into textures for the light or dark look. image_data maps a name to
 * embedded bytes (either the one shared picture or the "_light"/"_dark" variant of a themed one),
 * decode_png decodes them, and fit_to_box scales them with Lanczos-3 to the requested box. The
 * result is uploaded under a name that includes the look. keep_loaded_texture records a successful
 * load in the cache and otherwise leaves the previous texture in place.
 */
#include "ui/image_utils.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ui/embedded_images.hpp"
#include "ui/image_decoder.hpp"
#include "ui/lanczos_resize.hpp"

namespace {

// Names that exist only as "_dark" and "_light" variants; any other name, apart from the shared
// picture, is unknown.
constexpr std::array<std::string_view, 6> THEMED_IMAGES = {"usb",
                                                           "plug",
                                                           "treadgrid_colored_logo",
                                                           "treadgrid_logo",
                                                           "keyboard_button_icon",
                                                           "playground_button_icon"};
constexpr std::string_view ONE_IMAGE_FOR_BOTH_LOOKS = "keyboard_stop_button";

std::optional<std::span<const unsigned char>> image_data(std::string_view name, bool dark) {
    // The shared picture is looked up under its own name, whatever the look.
    if (name == ONE_IMAGE_FOR_BOTH_LOOKS) return find_embedded_image(name);
    if (std::find(THEMED_IMAGES.begin(), THEMED_IMAGES.end(), name) == THEMED_IMAGES.end()) {
        return std::nullopt;
    }
    return find_embedded_image(std::string(name) + (dark ? "_dark" : "_light"));
}

// Cuts toward zero, saturating at both ends; NaN gives 0.
template <typename Float>
std::uint32_t to_unsigned(Float value) {
    // The negated comparison catches NaN as well as zero and negative values.
    if (!(value > 0)) return 0;
    // 4294967296 is 2^32, the first value a uint32 cannot hold.
    if (value >= static_cast<Float>(4294967296.0)) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

struct Size {
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const Size&, const Size&) = default;
};

// The largest size of the image's aspect ratio that fits inside the target.
Size fit_inside(Size image, Size target) {
    // For example, 200x100 into 50x50 gives ratio min(0.25, 0.5) = 0.25, so 50x25. The max with
    // 1.0 keeps each side at least one pixel.
    const double ratio = std::min(static_cast<double>(target.width) / image.width,
                                  static_cast<double>(target.height) / image.height);
    return {to_unsigned(std::max(1.0, std::round(image.width * ratio))),
            to_unsigned(std::max(1.0, std::round(image.height * ratio)))};
}

RgbaImage fit_to_box(RgbaImage image, float width, std::optional<float> height) {
    const float image_width = static_cast<float>(image.width);
    const float image_height = static_cast<float>(image.height);
    const float box_width = width;
    // Without a height, the box keeps the image's aspect ratio; e.g. a 200x100 image at width 50
    // gets height 25.
    const float box_height = height ? *height : image_height * box_width / image_width;

    const Size image_size{static_cast<std::uint32_t>(image.width),
                          static_cast<std::uint32_t>(image.height)};
    // A box whose truncated size equals the image returns the image untouched; e.g. 64.7 wide for
    // a 64-pixel image.
    if (Size{to_unsigned(box_width), to_unsigned(box_height)} == image_size) return image;

    const Size target{to_unsigned(std::max(1.0f, std::round(box_width))),
                      to_unsigned(std::max(1.0f, std::round(box_height)))};
    const Size fitted = fit_inside(image_size, target);
    // The fit can still match the image when the box differs on only one side; e.g. 64x32 into
    // 100x32 gives ratio 1, so no resampling.
    if (fitted == image_size) return image;
    return lanczos3_resize(image, static_cast<int>(fitted.width), static_cast<int>(fitted.height));
}

}  // namespace

std::optional<TextureHandle> load_logo_texture(TextureUploader& textures, bool dark,
                                               std::string_view image_name, float width,
                                               std::optional<float> height) {
    const auto data = image_data(image_name, dark);
    if (!data) return std::nullopt;
    std::optional<RgbaImage> decoded = decode_png(*data);
    if (!decoded) return std::nullopt;

    const RgbaImage image = fit_to_box(std::move(*decoded), width, height);
    // Each look gets its own texture name, so the light and dark uploads do not share a name.
    const std::string texture_name =
        std::string(image_name) + (dark ? "_dark_theme" : "_light_theme");
    return textures.upload(texture_name, image.width, image.height, image.pixels);
}

std::optional<TextureHandle> keep_loaded_texture(ThemeTextureCache& cache, bool dark,
                                                 std::optional<TextureHandle> loaded) {
    // A handle that is present but empty counts as a failed load.
    if (loaded && *loaded) {
        // Only success records the look, so after a failure the cache's look still differs and
        // get_theme_texture loads again next time.
        cache.dark = dark;
        cache.texture = *loaded;
        return loaded;
    }
    if (cache.texture) return cache.texture;
    return std::nullopt;
}
