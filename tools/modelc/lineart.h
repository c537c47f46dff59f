#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace modelc {

/// A line drawing at canvas size as ink coverage: 0 where the page shows, 255 where a
/// line covers the pixel fully, antialiased values in between.
struct LineArt {
    cv::Mat ink;   ///< CV_8UC1, canvas size: every line drawn, as the line-art frame shows it
    cv::Mat walls; ///< the lines that bound regions: `ink` without the detail lines; empty when there are none

    /// The ink regions are found in.
    const cv::Mat& regionInk() const { return walls.empty() ? ink : walls; }
};

/// SVG elements of this class are detail lines: drawn in the line art, ignored when
/// regions are found.
inline constexpr const char* kDetailClass = "detail";

/// Renders an SVG file (librsvg) or reads a PNG/JPEG file at `canvas` size and turns it
/// into ink coverage: the image is composited on white and its darkness taken, the
/// paper's shade counting as no ink. An SVG is scaled into the canvas; a bitmap must
/// already have the canvas size. An SVG's detail lines (class "detail") are left out of
/// `walls`. Throws Error.
LineArt loadLineArt(const std::string& path, cv::Size canvas, const std::string& picture);

/// Ink coverage of an 8-bit BGR, BGRA or grey image composited on white.
LineArt lineArtFromImage(const cv::Mat& image);

} // namespace modelc
