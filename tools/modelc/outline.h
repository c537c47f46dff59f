#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace modelc {

struct OutlineOptions {
    double tolerance = 0.75;   ///< px: how far a simplified outline may stray from the pixel boundary (less for small regions)
    double minEdge = 1.5;      ///< px: corners closer than this are welded (well above Box2D's slop at app scale)
    double minPieceArea = 1.0; ///< px^2: smaller convex pieces are dropped
    int maxCorners = 8;        ///< corners per convex piece (Box2D's polygon limit)
};

/// A convex polygon in canvas pixels (origin top-left, y down), corners clockwise on screen.
using Polygon = std::vector<cv::Point2d>;

/// The outline of one region as convex pieces, and how well they match its pixels.
struct RegionOutline {
    std::vector<Polygon> pieces;
    double pixelArea = 0;    ///< px^2 of the region's pixels
    double outlineArea = 0;  ///< px^2 covered by the pieces
    double iou = 0;          ///< intersection over union of pieces and pixels
};

/// Traces every region of a label map (CV_32SC1; 0 = page, 1..regionCount = regions) into
/// convex pieces. Boundaries between two regions are simplified once and shared, so
/// neighbouring outlines meet without gaps; any overlap left by simplification is cut
/// away from the later region, so no two regions' pieces overlap.
std::vector<RegionOutline> traceOutlines(const cv::Mat& labels, int regionCount, OutlineOptions options = {});

} // namespace modelc
