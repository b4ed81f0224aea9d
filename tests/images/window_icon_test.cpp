/*
 * Checks the window icon decoder: the embedded image yields 256 by 256 pixels of four bytes each,
 * a format is told by its bytes, and truncated, garbage or empty data yield no icon at all.
 */
#include "ui/window_icon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/embedded_images.hpp"

namespace {

TEST(WindowIcon, EmbeddedIconDecodesToRgbaAtItsOwnSize) {
    const auto icon = decode_window_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->height, 256);
    EXPECT_EQ(icon->rgba.size(), 256u * 256u * 4u);
}

TEST(WindowIcon, FormatIsRecognisedFromTheData) {
    using namespace std::string_literals;
    // A 2 by 1 binary PPM: each three-byte pixel gains an opaque alpha, so ff 10 20 becomes ff 10
    // 20 ff and the black pixel becomes 0 0 0 ff.
    const std::string ppm = "P6\n2 1\n255\n\xff\x10\x20\x00\x00\x00"s;
    const auto icon = decode_window_icon(std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(ppm.data()), ppm.size()));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 2);
    EXPECT_EQ(icon->height, 1);
    EXPECT_EQ(icon->rgba, (std::vector<std::uint8_t>{0xff, 0x10, 0x20, 0xff, 0, 0, 0, 0xff}));
}

TEST(WindowIcon, DataThatDoesNotDecodeGivesNoIcon) {
    const auto png = find_embedded_image("window_icon").value();
    const std::vector<unsigned char> truncated(png.begin(), png.begin() + 100);
    const std::vector<unsigned char> garbage(64, 0x5a);
    EXPECT_FALSE(decode_window_icon(truncated).has_value());
    EXPECT_FALSE(decode_window_icon(garbage).has_value());
    EXPECT_FALSE(decode_window_icon({}).has_value());
}

}  // namespace
