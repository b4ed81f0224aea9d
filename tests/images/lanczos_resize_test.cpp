/*
 * Tests lanczos3_resize on RGBA images stored row by row, with four bytes per pixel. Sizes are
 * checked with constant images, which must come out exactly constant, and the same size must pass
 * the image through. A shape on a transparent background must keep its colour along the filtered
 * edge, and shrinking must let every source pixel contribute.
 */
#include "ui/lanczos_resize.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>

namespace {

// Builds a width by height image of one colour by appending four bytes per pixel.
RgbaImage filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                 std::uint8_t a) {
    RgbaImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, a});
    return image;
}

struct ResizeCase {
    int from_width, from_height, to_width, to_height;
};

void PrintTo(const ResizeCase& size, std::ostream* out) {
    *out << size.from_width << 'x' << size.from_height << " to " << size.to_width << 'x'
         << size.to_height;
}

class ResizeSizeTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeSizeTest, GivesTheAskedSizeAndKeepsAConstantImageConstant) {
    const ResizeCase c = GetParam();
    for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{77}}) {
        // Equality is exact, so any drift, whether from weights not summing to one or from
        // rounding, fails. It is checked for an opaque alpha and for a partly transparent one.
        const RgbaImage resized = lanczos3_resize(
            filled(c.from_width, c.from_height, 200, 31, 97, alpha), c.to_width, c.to_height);
        EXPECT_EQ(resized, filled(c.to_width, c.to_height, 200, 31, 97, alpha))
            << "alpha " << int(alpha);
    }
}

// Mixes small shrinks and enlargements, 1x1 sources and targets, changes along one axis only, and
// the two logo sizes of the picture uses.
INSTANTIATE_TEST_SUITE_P(ShrinkAndEnlarge, ResizeSizeTest,
                         testing::Values(ResizeCase{17, 20, 15, 18}, ResizeCase{9, 9, 15, 15},
                                         ResizeCase{460, 263, 227, 130},
                                         ResizeCase{288, 165, 150, 86}, ResizeCase{1, 1, 5, 3},
                                         ResizeCase{10, 1, 1, 1}, ResizeCase{64, 160, 64, 80},
                                         ResizeCase{3, 7, 12, 7}));

TEST(LanczosResize, SameSizeReturnsTheImageUnchanged) {
    // The random bytes give random alpha too, so any filtering or alpha round trip would likely
    // change some byte; equality therefore means the same size is passed straight through. The
    // fixed seed keeps the bytes the same from run to run.
    RgbaImage image{5, 4, std::vector<std::uint8_t>(5 * 4 * 4)};
    std::mt19937 random(7);
    for (std::uint8_t& byte : image.pixels) byte = static_cast<std::uint8_t>(random());
    EXPECT_EQ(lanczos3_resize(image, 5, 4), image);
}

// Transparent pixels are black; filtered as straight colours they would darken the shape's
// edge, so every pixel that shows at all must keep the shape's colour.
TEST(LanczosResize, EdgesOfAShapeKeepItsColour) {
    // A fully transparent black 12x12 background, with an opaque 6x6 square covering x and y from
    // 3 to 8.
    RgbaImage image = filled(12, 12, 0, 0, 0, 0);
    for (int y = 3; y < 9; ++y) {
        for (int x = 3; x < 9; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * 12 + x) * 4;
            image.pixels[at] = 250;
            image.pixels[at + 1] = 240;
            image.pixels[at + 2] = 230;
            image.pixels[at + 3] = 255;
        }
    }
    // Runs one shrink and one enlargement.
    for (const auto& [width, height] : {std::pair{7, 7}, std::pair{19, 19}}) {
        const RgbaImage resized = lanczos3_resize(image, width, height);
        int partly_transparent = 0;
        for (std::size_t at = 0; at < resized.pixels.size(); at += 4) {
            const std::uint8_t alpha = resized.pixels[at + 3];
            // Fully transparent pixels do not show, so their colour is not checked.
            if (alpha == 0) continue;
            if (alpha < 255) ++partly_transparent;
            // Ringing may brighten an edge pixel; rounding of a faint one may shift it by a few.
            EXPECT_GE(resized.pixels[at], 240) << width << "x" << height << " pixel " << at / 4;
            EXPECT_GE(resized.pixels[at + 1], 230) << width << "x" << height << " pixel " << at / 4;
            EXPECT_GE(resized.pixels[at + 2], 220) << width << "x" << height << " pixel " << at / 4;
        }
        // Without at least one partly transparent pixel, the colour checks would never have
        // reached an edge.
        EXPECT_GT(partly_transparent, 0) << "the edge should be filtered";
    }
}

// Shrinking 8 to 1 widens the filter to all eight pixels; an unwidened one would miss the
// white pixels at both ends.
TEST(LanczosResize, ShrinkingWidensTheFilterOverTheWholeSource) {
    RgbaImage image{8, 1, {}};
    for (int x = 0; x < 8; ++x) {
        const std::uint8_t v = (x == 0 || x == 7) ? 255 : 0;
        image.pixels.insert(image.pixels.end(), {v, v, v, 255});
    }
    const RgbaImage resized = lanczos3_resize(image, 1, 1);
    EXPECT_NEAR(resized.pixels[0], 51, 1);
    // All source pixels are opaque, so the alpha stays 255.
    EXPECT_EQ(resized.pixels[3], 255);
}

}  // namespace
