/*
 * Resizes RGBA images with a separable Lanczos-3 filter. It premultiplies alpha, runs a horizontal
 * pass and then a vertical pass in float, and converts back to straight 8-bit RGBA. Each pass uses
 * precomputed, normalised weights per target sample and is skipped on an axis whose size does not
 * change. lanczos3_resize throws std::invalid_argument for sizes below 1x1 or a pixel buffer that
 * does not match the image size.
 */
#include "ui/lanczos_resize.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double LOBES = 3.0;
constexpr int CHANNELS = 4;

// sinc(x)·sinc(x/3), zero from three samples away. Near zero the formula would be 0/0, so the
// limit 1 is returned; at x = 1, sin(π) makes the weight 0.
double lanczos3(double x) {
    x = std::fabs(x);
    if (x >= LOBES) return 0.0;
    if (x < 1e-9) return 1.0;
    const double pi_x = std::numbers::pi * x;
    return LOBES * std::sin(pi_x) * std::sin(pi_x / LOBES) / (pi_x * pi_x);
}

// The source samples one target sample is made of, and their normalised weights.
struct Contribution {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Contribution> contributions(int source_size, int target_size) {
    // For example, source 100 and target 50 give scale 2, filter_scale 2 and support 6. Target 0
    // then has centre 1 and reads sources 0 through 6, cut off at the left edge.
    const double scale = static_cast<double>(source_size) / target_size;
    // Shrinking widens the filter so that every source sample still counts.
    const double filter_scale = std::max(scale, 1.0);
    const double support = LOBES * filter_scale;

    std::vector<Contribution> result(static_cast<std::size_t>(target_size));
    for (int target = 0; target < target_size; ++target) {
        // The +0.5 maps pixel centres, not pixel edges, between the two grids.
        const double center = (target + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(center - support)));
        const int end = std::min(source_size, static_cast<int>(std::ceil(center + support)));
        Contribution& contribution = result[static_cast<std::size_t>(target)];
        contribution.first = first;
        double sum = 0.0;
        std::vector<double> weights;
        for (int source = first; source < end; ++source) {
            // Dividing by filter_scale stretches the kernel when shrinking.
            const double weight = lanczos3((source + 0.5 - center) / filter_scale);
            weights.push_back(weight);
            sum += weight;
        }
        contribution.weights.reserve(weights.size());
        for (double weight : weights) {
            // Normalising to a sum of 1 keeps a flat colour flat, even where the edge clips the
            // kernel; a zero sum gives all-zero weights.
            contribution.weights.push_back(static_cast<float>(sum != 0.0 ? weight / sum : 0.0));
        }
    }
    return result;
}

// Filtering straight colours would pull the black of transparent pixels into the edges, so
// the passes run on colours premultiplied by alpha.
std::vector<float> premultiplied(const RgbaImage& image) {
    std::vector<float> out(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); i += CHANNELS) {
        // Colours are scaled by the alpha fraction while alpha stays in 0..255, so all four
        // channels share the 0..255 range.
        const float alpha = image.pixels[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) out[i + c] = image.pixels[i + c] * alpha;
        out[i + 3] = image.pixels[i + 3];
    }
    return out;
}

std::uint8_t to_byte(float value) {
    // Clamps first, because the negative lobes can overshoot, then rounds half up.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

std::vector<std::uint8_t> straight(const std::vector<float>& pixels) {
    std::vector<std::uint8_t> out(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); i += CHANNELS) {
        const float alpha = std::clamp(pixels[i + 3], 0.0f, 255.0f);
        out[i + 3] = to_byte(alpha);
        if (out[i + 3] == 0) continue;  // no colour to recover; transparent black as decoded
        // Undoes the premultiplication; e.g. colour 64 at alpha 128 gives 64 * 255 / 128 = 127.5,
        // stored as 128.
        for (int c = 0; c < 3; ++c) out[i + c] = to_byte(pixels[i + c] * 255.0f / alpha);
    }
    return out;
}

// One pass along x (step 1) or y (step row length) of a row-major buffer.
std::vector<float> resample_rows(const std::vector<float>& source, int source_width, int height,
                                 int target_width) {
    // Each output row is built only from the same source row.
    const std::vector<Contribution> columns = contributions(source_width, target_width);
    std::vector<float> out(static_cast<std::size_t>(target_width) * height * CHANNELS);
    for (int y = 0; y < height; ++y) {
        const float* row = source.data() + static_cast<std::size_t>(y) * source_width * CHANNELS;
        float* target = out.data() + static_cast<std::size_t>(y) * target_width * CHANNELS;
        for (int x = 0; x < target_width; ++x) {
            const Contribution& contribution = columns[static_cast<std::size_t>(x)];
            float sum[CHANNELS] = {};
            for (std::size_t k = 0; k < contribution.weights.size(); ++k) {
                const float* pixel = row + (contribution.first + k) * CHANNELS;
                for (int c = 0; c < CHANNELS; ++c) sum[c] += pixel[c] * contribution.weights[k];
            }
            std::copy(sum, sum + CHANNELS, target + static_cast<std::size_t>(x) * CHANNELS);
        }
    }
    return out;
}

std::vector<float> resample_columns(const std::vector<float>& source, int width, int source_height,
                                    int target_height) {
    const std::vector<Contribution> rows = contributions(source_height, target_height);
    const std::size_t stride = static_cast<std::size_t>(width) * CHANNELS;
    // The output starts at zero because each target row is accumulated with += from several
    // weighted source rows.
    std::vector<float> out(stride * target_height);
    for (int y = 0; y < target_height; ++y) {
        const Contribution& contribution = rows[static_cast<std::size_t>(y)];
        float* target = out.data() + y * stride;
        for (std::size_t k = 0; k < contribution.weights.size(); ++k) {
            const float* row = source.data() + (contribution.first + k) * stride;
            const float weight = contribution.weights[k];
            for (std::size_t i = 0; i < stride; ++i) target[i] += row[i] * weight;
        }
    }
    return out;
}

}  // namespace

RgbaImage lanczos3_resize(const RgbaImage& image, int width, int height) {
    // Checks that both sizes are at least 1x1 and that the buffer holds exactly width * height * 4
    // bytes.
    if (width < 1 || height < 1 || image.width < 1 || image.height < 1 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * CHANNELS) {
        throw std::invalid_argument(
            "lanczos3_resize: sizes must be at least 1x1 and fit the pixels");
    }
    // The same size returns a copy without filtering.
    if (width == image.width && height == image.height) return image;

    std::vector<float> pixels = premultiplied(image);
    // The horizontal pass runs first, so the vertical pass below receives buffers that are already
    // `width` wide.
    if (width != image.width) pixels = resample_rows(pixels, image.width, image.height, width);
    if (height != image.height) pixels = resample_columns(pixels, width, image.height, height);
    return RgbaImage{width, height, straight(pixels)};
}
