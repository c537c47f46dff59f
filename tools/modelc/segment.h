#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/modelc/lineart.h"
#include "tools/modelc/sidecar.h"

namespace modelc {

struct SegmentOptions {
    int lightBelow = 96;    ///< ink coverage (0-255) below which a pixel is open paper (3/8 of a pixel)
    int minRegionArea = 0;  ///< light areas smaller than this (px) are specks; 0 picks 1/10000 of the canvas, at least 24
    bool checkSidecar = true; ///< false: number what is there, ignoring points that clash and a wrong region count
};

/// Light areas smaller than this (px) are specks: `minRegionArea` when set, else 1/10000 of
/// the canvas and at least 24 px.
int speckArea(cv::Size canvas, int minRegionArea = 0);

/// One region of a picture.
struct Region {
    int frame = 0;          ///< frame number, 1 to regions
    cv::Point seed;         ///< topmost, then leftmost pixel of its light area (orders unlisted regions)
    cv::Point inside;       ///< the pixel deepest inside its light area
    int lightArea = 0;      ///< px of open paper in the region
    int area = 0;           ///< px of the region including its share of the lines
    cv::Rect bounds;        ///< bounds of the region including its share of the lines
};

/// The picture cut into regions that tile the figure: every pixel belongs to one region or
/// to the page. Lines and specks are shared out to the nearest region.
struct Segmentation {
    cv::Mat labels;               ///< CV_32SC1 at canvas size: 0 = page, k = region with frame number k
    std::vector<Region> regions;  ///< regions[k - 1] has frame number k
};

/// Finds the regions of a drawing and numbers them by the sidecar. Throws Error naming
/// `picture` when a sidecar point is not in a region, two points share one region (an open
/// line), or the number of regions differs from the sidecar's.
Segmentation segment(const LineArt& art, const Sidecar& sidecar, const std::string& picture,
                     SegmentOptions options = {});

} // namespace modelc
