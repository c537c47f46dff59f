#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace modelc {

/// A line drawing at canvas size as ink coverage: 0 where the page shows, 255 where a
/// line covers the pixel fully, antialiased values in between.
struct LineArt {
    cv::Mat ink; ///< CV_8UC1, canvas size
};

/// Renders an SVG file (librsvg) or reads a PNG/JPEG file at `canvas` size and turns it
/// into ink coverage: the image is composited on white and its darkness taken, the
/// paper's shade counting as no ink. An SVG is scaled into the canvas; a bitmap must
/// already have the canvas size. Throws Error.
LineArt loadLineArt(const std::string& path, cv::Size canvas, const std::string& picture);

/// Ink coverage of an 8-bit BGR, BGRA or grey image composited on white.
LineArt lineArtFromImage(const cv::Mat& image);

} // namespace modelc
