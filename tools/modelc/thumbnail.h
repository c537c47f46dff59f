#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "tools/modelc/lineart.h"
#include "tools/modelc/segment.h"

namespace modelc {

/// The picture uncoloured as the picture strip shows it: white regions, black lines, the
/// page transparent; scaled so its long side is `longSide` px, the lines thickened to at
/// least `lineWidth` px so that they still read in the grid's 50-unit box. CV_8UC4 (BGRA).
cv::Mat pictureThumbnail(const LineArt& art, const cv::Mat& labels, int longSide = 256, double lineWidth = 7.0);

/// The thumbnail of a blank picture: a white canvas with rounded corners and a soft grey
/// border, in the 380 x 300 shape of a blank capture. CV_8UC4 (BGRA).
cv::Mat blankThumbnail(cv::Size size = {256, 202});

/// Regions in distinct colours with their frame numbers and the lines on top, to check a
/// drawing by eye. CV_8UC3 (BGR) at canvas size.
cv::Mat regionPreview(const LineArt& art, const Segmentation& segmentation);

/// Writes a PNG; throws Error naming `picture` on failure.
void writePng(const std::string& path, const cv::Mat& image, const std::string& picture);

} // namespace modelc
