/*
 * Checks every embedded picture by name: each must be found, decode with stb_image to the listed
 * width and height, report four channels stored in the file itself, and begin with a PNG header
 * giving 8-bit RGBA without interlacing. A parameterised suite runs both checks once per row of
 * the table and names each test after its picture. A separate test makes sure a lookup matches
 * whole names only.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "ui/embedded_images.hpp"

namespace {

// One row of the table: the lookup name and the pixel size the decoded picture must have.
struct ExpectedImage {
    std::string_view name;
    int width;
    int height;
};

// Lets the test framework print a parameter as its name alone in failure messages.
void PrintTo(const ExpectedImage& image, std::ostream* out) { *out << image.name; }

constexpr ExpectedImage EXPECTED_IMAGES[] = {
    {"usb_light", 64, 160},
    {"usb_dark", 64, 160},
    {"plug_light", 80, 131},
    {"plug_dark", 80, 131},
    {"treadgrid_colored_logo_light", 460, 263},
    {"treadgrid_colored_logo_dark", 460, 263},
    {"treadgrid_logo_light", 288, 165},
    {"treadgrid_logo_dark", 288, 165},
    {"keyboard_button_icon_light", 17, 20},
    {"keyboard_button_icon_dark", 17, 20},
    {"keyboard_stop_button", 9, 9},
    {"playground_button_icon_light", 24, 27},
    {"playground_button_icon_dark", 24, 28},
    {"window_icon", 256, 256},
};

class EmbeddedImageTest : public testing::TestWithParam<ExpectedImage> {};

// Test names are built from the picture names, so these must stay unique and be valid test
// identifiers.
std::string image_test_name(const testing::TestParamInfo<ExpectedImage>& info) {
    return std::string(info.param.name);
}

TEST_P(EmbeddedImageTest, DecodesToItsSizeWithFourChannels) {
    const ExpectedImage& expected = GetParam();
    const auto data = find_embedded_image(expected.name);
    ASSERT_TRUE(data.has_value());

    int width = 0;
    int height = 0;
    int channels = 0;
    // Asking for 4 channels makes the output RGBA, but channels still receives the count stored in
    // the file, which the last check tests.
    stbi_uc* pixels = stbi_load_from_memory(data->data(), static_cast<int>(data->size()), &width,
                                            &height, &channels, 4);
    // stb_image returns null on failure and the reason is printed; the buffer is freed at once,
    // since only the reported sizes are checked.
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    stbi_image_free(pixels);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_EQ(channels, 4);
}

// The header chunk says what the decoder does not: 8 bits per channel, RGBA, not interlaced.
TEST_P(EmbeddedImageTest, IsEightBitRgbaNotInterlaced) {
    const auto data = find_embedded_image(GetParam().name);
    ASSERT_TRUE(data.has_value());
    // Makes sure every byte index read below, up to 28, lies inside the data.
    ASSERT_GE(data->size(), 33u);
    constexpr unsigned char SIGNATURE_AND_HEADER[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                                      0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (std::size_t i = 0; i < sizeof SIGNATURE_AND_HEADER; ++i) {
        ASSERT_EQ((*data)[i], SIGNATURE_AND_HEADER[i]) << "byte " << i;
    }
    EXPECT_EQ((*data)[24], 8) << "bit depth";
    EXPECT_EQ((*data)[25], 6) << "colour type (6 is RGBA)";
    EXPECT_EQ((*data)[28], 0) << "interlace method";
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, EmbeddedImageTest, testing::ValuesIn(EXPECTED_IMAGES),
                         image_test_name);

// Near misses must all find nothing: an empty name, a prefix, a wrong case, an extension, a
// trailing space, or a light/dark suffix on a name that has none.
TEST(FindEmbeddedImage, NamesMatchExactly) {
    for (std::string_view name :
         {"", "usb", "USB_light", "usb_light.png", "keyboard_stop_button_light",
          "keyboard_stop_button_dark", "window_icon_dark", "usb_light "}) {
        EXPECT_FALSE(find_embedded_image(name).has_value()) << '"' << name << '"';
    }
}

}  // namespace
