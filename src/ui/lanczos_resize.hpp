#pragma once
// Lanczos3 resampling of pictures, for fitting them to the boxes the screens draw them in.

#include "ui/rgba_image.hpp"

// The image resampled to width x height (each at least 1) with a separable windowed sinc of
// three lobes; the image itself when the size is unchanged.
RgbaImage lanczos3_resize(const RgbaImage& image, int width, int height);
