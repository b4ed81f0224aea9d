/*
 * Tests the picture pipeline. load_logo_texture finds an embedded picture by name and look,
 * decodes it, fits it to a box and uploads it through a texture uploader, while get_theme_texture
 * keeps one such texture cached for the current look. A FakeTextureUploader records every upload
 * with its name, size and pixels, and whether the texture is still alive, so tests can count
 * uploads and see when a texture is freed. Expected pixels come from decoding the embedded picture
 * directly.
 */
#include "ui/image_utils.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "support/fake_texture_uploader.hpp"
#include "ui/embedded_images.hpp"
#include "ui/image_decoder.hpp"

namespace {

// One use of a picture: the box it is asked to fit, and the texture size that must come out of it.
// The 230 by 130 box giving 227x130 shows the ratio being kept, and the rows without a height get
// one derived from the picture, such as 86 for width 150. The two looks of one picture may differ
// in size, as with 17 and 18 for the playground icon.
struct PictureUse {
    std::string_view image;
    float width;
    std::optional<float> height;
    bool dark;
    int texture_width;
    int texture_height;
};

// gtest calls this to print a failing parameter instead of its raw bytes.
void PrintTo(const PictureUse& use, std::ostream* out) {
    *out << use.image << (use.dark ? " dark" : " light") << " at width " << use.width;
}

// Every use the screens make of a picture, in both looks.
constexpr PictureUse PICTURE_USES[] = {
    {"usb", 64, 160, false, 64, 160},
    {"usb", 64, 160, true, 64, 160},
    {"plug", 80, 131, false, 80, 131},
    {"plug", 80, 131, true, 80, 131},
    {"treadgrid_colored_logo", 230, 130, false, 227, 130},
    {"treadgrid_colored_logo", 230, 130, true, 227, 130},
    {"treadgrid_logo", 150, std::nullopt, false, 150, 86},
    {"treadgrid_logo", 150, std::nullopt, true, 150, 86},
    {"playground_button_icon", 15, std::nullopt, false, 15, 17},
    {"playground_button_icon", 15, std::nullopt, true, 15, 18},
    {"keyboard_button_icon", 15, std::nullopt, false, 15, 18},
    {"keyboard_button_icon", 15, std::nullopt, true, 15, 18},
    {"keyboard_stop_button", 15, std::nullopt, false, 15, 15},
    {"keyboard_stop_button", 15, std::nullopt, true, 15, 15},
};

class PictureUseTest : public testing::TestWithParam<PictureUse> {};

// Gives each instance a readable name such as usb_dark; image and look together are unique in the
// table, so no two instances share a name.
std::string picture_use_name(const testing::TestParamInfo<PictureUse>& info) {
    return std::string(info.param.image) + (info.param.dark ? "_dark" : "_light");
}

// Exactly one upload happens per call, named after the image plus _light_theme or _dark_theme, and
// the returned handle reports the same name and size as that upload.
TEST_P(PictureUseTest, UploadsTheFittedPictureUnderItsThemeName) {
    const PictureUse use = GetParam();
    FakeTextureUploader textures;
    const auto texture = load_logo_texture(textures, use.dark, use.image, use.width, use.height);
    ASSERT_TRUE(texture.has_value());
    ASSERT_EQ(textures.uploads().size(), 1u);
    const UploadedTexture& upload = textures.uploads()[0];
    const std::string name = std::string(use.image) + (use.dark ? "_dark_theme" : "_light_theme");
    EXPECT_EQ(upload.name, name);
    EXPECT_EQ(upload.width, use.texture_width);
    EXPECT_EQ(upload.height, use.texture_height);
    EXPECT_EQ((*texture)->name(), name);
    EXPECT_EQ((*texture)->width(), use.texture_width);
    EXPECT_EQ((*texture)->height(), use.texture_height);
}

INSTANTIATE_TEST_SUITE_P(EveryUse, PictureUseTest, testing::ValuesIn(PICTURE_USES),
                         picture_use_name);

// value() throws when the name is not embedded or does not decode, which fails the calling test.
RgbaImage decoded(std::string_view embedded_name) {
    return decode_png(find_embedded_image(embedded_name).value()).value();
}

TEST(LoadLogoTexture, PictureAskedForAtItsOwnSizeIsUploadedAsDecoded) {
    // Each box equals the picture's own size, so the uploaded bytes must equal the decoded ones,
    // with no resampling.
    for (const auto& [image, width, height] :
         {std::tuple{"usb", 64.0f, 160.0f}, std::tuple{"plug", 80.0f, 131.0f}}) {
        FakeTextureUploader textures;
        ASSERT_TRUE(load_logo_texture(textures, true, image, width, height));
        EXPECT_EQ(textures.uploads()[0].rgba, decoded(std::string(image) + "_dark").pixels)
            << image;
    }
}

// The fractional parts of a box are cut away before comparing with the image.
TEST(LoadLogoTexture, BoxJustAboveTheImageSizeStillCountsAsEqual) {
    FakeTextureUploader textures;
    // 64.9 and 160.9 are cut to 64 and 160, the picture's own size, so the upload is the picture
    // unresampled.
    ASSERT_TRUE(load_logo_texture(textures, false, "usb", 64.9f, 160.9f));
    EXPECT_EQ(textures.uploads()[0].width, 64);
    EXPECT_EQ(textures.uploads()[0].rgba, decoded("usb_light").pixels);
}

TEST(LoadLogoTexture, LightAndDarkComeFromTheirOwnPictures) {
    FakeTextureUploader textures;
    ASSERT_TRUE(load_logo_texture(textures, false, "plug", 80, 131));
    ASSERT_TRUE(load_logo_texture(textures, true, "plug", 80, 131));
    EXPECT_EQ(textures.uploads()[0].rgba, decoded("plug_light").pixels);
    EXPECT_EQ(textures.uploads()[1].rgba, decoded("plug_dark").pixels);
}

// The stop button is embedded once, without a look suffix, and both looks upload identical pixels
// from it.
TEST(LoadLogoTexture, StopButtonIsOnePictureForBothLooks) {
    FakeTextureUploader textures;
    ASSERT_TRUE(load_logo_texture(textures, false, "keyboard_stop_button", 9, std::nullopt));
    ASSERT_TRUE(load_logo_texture(textures, true, "keyboard_stop_button", 9, std::nullopt));
    EXPECT_EQ(textures.uploads()[0].rgba, decoded("keyboard_stop_button").pixels);
    EXPECT_EQ(textures.uploads()[1].rgba, textures.uploads()[0].rgba);
}

TEST(LoadLogoTexture, NameOutsideTheTableGivesNone) {
    // Matching is exact and case-sensitive: embedded names with their look suffix, other names
    // outside the table, a trailing space and the empty string are all refused, and nothing is
    // uploaded.
    for (std::string_view name : {"", "USB", "usb_light", "usb_dark", "window_icon", "logo",
                                  "keyboard_stop_button_light", "plug "}) {
        for (bool dark : {false, true}) {
            FakeTextureUploader textures;
            EXPECT_FALSE(load_logo_texture(textures, dark, name, 64, 160).has_value())
                << '"' << name << '"';
            EXPECT_TRUE(textures.uploads().empty());
        }
    }
}

TEST(DecodePng, OtherFormatsAndBrokenDataGiveNone) {
    const auto png = find_embedded_image("usb_light").value();
    // Holds the first half of a valid PNG.
    const std::vector<unsigned char> truncated(png.begin(), png.begin() + png.size() / 2);
    // A binary PPM of one pixel: the header P6, a size of 1 by 1 and a maximum of 255, then three
    // colour bytes.
    const std::string ppm = "P6\n1 1\n255\n\xff\x10\x20";
    const std::span<const unsigned char> ppm_bytes(
        reinterpret_cast<const unsigned char*>(ppm.data()), ppm.size());

    EXPECT_FALSE(decode_png(truncated).has_value());
    EXPECT_FALSE(decode_png({}).has_value());
    // Shows the data is a readable image, so decode_png refusing it below comes from the format
    // rule and not from broken bytes.
    ASSERT_TRUE(decode_image(ppm_bytes).has_value()) << "the decoder reads PPM";
    EXPECT_FALSE(decode_png(ppm_bytes).has_value());
}

// An owning loader, so a fixture can hand one out and a test can keep it across calls.
using TextureLoader = std::function<std::optional<TextureHandle>()>;

class ThemeCacheTest : public testing::Test {
  protected:
    // A loader of the USB picture that counts its calls and fails while `fail_dark` is set
    // for the dark look.
    TextureLoader usb_loader(const bool& dark) {
        // The lambda captures dark by reference, so a test changes the look by assigning to the
        // variable the loader was built from; that variable must outlive the loader.
        return [this, &dark]() -> std::optional<TextureHandle> {
            ++loads;
            if (dark && fail_dark) return std::nullopt;
            return load_logo_texture(textures, dark, "usb", 64, 160);
        };
    }

    FakeTextureUploader textures;
    ThemeTextureCache cache;
    // Counts loader calls, which shows whether the cache reused its texture.
    int loads = 0;
    bool fail_dark = false;
};

TEST_F(ThemeCacheTest, SecondCallInTheSameLookLoadsNothing) {
    bool dark = false;
    const TextureLoader loader = usb_loader(dark);
    const auto first = get_theme_texture(cache, dark, loader);
    const auto second = get_theme_texture(cache, dark, loader);
    ASSERT_TRUE(first && second);
    // Both calls return the same handle, and the loader ran only once.
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(textures.uploads().size(), 1u);
}

TEST_F(ThemeCacheTest, LookSwitchReloadsOnceAndFreesTheOldTextureWhenNoFrameHoldsIt) {
    bool dark = false;
    const TextureLoader loader = usb_loader(dark);
    std::optional<TextureHandle> held = get_theme_texture(cache, dark, loader);

    dark = true;
    EXPECT_EQ(get_theme_texture(cache, dark, loader).value()->name(), "usb_dark_theme");
    // The cache has let go of the light texture, but the copy in held keeps it alive until it is
    // reset.
    EXPECT_TRUE(textures.uploads()[0].alive) << "this frame still holds the light texture";
    held.reset();
    EXPECT_FALSE(textures.uploads()[0].alive);

    // The same look again is served from the cache, so loads stays at 2.
    get_theme_texture(cache, dark, loader);
    EXPECT_EQ(loads, 2);

    dark = false;
    // The cache holds only one look, so going back to light loads again. The dark texture, now
    // held by nobody, is freed, which leaves one texture alive.
    const auto light_again = get_theme_texture(cache, dark, loader);
    EXPECT_EQ((*light_again)->name(), "usb_light_theme");
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(textures.alive_count(), 1);
}

TEST_F(ThemeCacheTest, FailedLoadKeepsTheOtherLooksTextureAndTriesAgain) {
    bool dark = false;
    const TextureLoader loader = usb_loader(dark);
    const TextureHandle light = get_theme_texture(cache, dark, loader).value();

    dark = true;
    fail_dark = true;
    // Each failed dark load returns the light texture still in the cache and keeps cache.dark
    // false, so the next call tries again: 1 light load plus 3 tries makes 4.
    for (int call = 0; call < 3; ++call) {
        const auto texture = get_theme_texture(cache, dark, loader);
        ASSERT_TRUE(texture);
        EXPECT_EQ(*texture, light);
    }
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(cache.dark, false);

    fail_dark = false;
    // Once loading works, the dark texture replaces the light one, for 5 loads in all.
    EXPECT_EQ(get_theme_texture(cache, dark, loader).value()->name(), "usb_dark_theme");
    EXPECT_EQ(loads, 5);
}

TEST_F(ThemeCacheTest, UnknownNameGivesNoneEveryTimeAndLeavesTheCacheEmpty) {
    const TextureLoader loader = [this]() {
        ++loads;
        return load_logo_texture(textures, false, "usb_light", 64, 160);
    };
    for (int call = 0; call < 3; ++call) {
        // A failed load with an empty cache gives none, and the loader runs on every call.
        EXPECT_FALSE(get_theme_texture(cache, false, loader).has_value());
    }
    EXPECT_EQ(loads, 3);
    EXPECT_FALSE(cache.dark.has_value());
    EXPECT_EQ(cache.texture, nullptr);
    EXPECT_TRUE(textures.uploads().empty());
}

}  // namespace
