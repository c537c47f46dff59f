#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace modelc {

/// Places rectangles of the given sizes into a sheet without rotation (MaxRects, several
/// heuristics and orders tried). `padding` px are kept free between neighbours, not at the
/// sheet edges. Returns each rectangle's top-left corner, in input order, or nothing when
/// no tried packing fits.
std::optional<std::vector<cv::Point>> packRects(const std::vector<cv::Size>& sizes, cv::Size sheet, int padding);

} // namespace modelc
