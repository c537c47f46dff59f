#pragma once

#include <vector>

#include <polyclipping/clipper.hpp>

namespace modelc {

/// Cuts an area into convex polygons of 3 to `maxCorners` corners that tile it without
/// overlap. `area` is any set of closed paths, filled where the winding count is positive;
/// holes are allowed. The pieces use only the area's corners and the points where cuts
/// through holes meet its edges. Each piece has positive signed area (clockwise on a
/// y-down screen).
std::vector<ClipperLib::Path> convexPieces(const ClipperLib::Paths& area, int maxCorners = 8);

/// Triangulates a simple polygon without holes by ear clipping and merges neighbouring
/// pieces while they stay convex and have at most `maxCorners` corners (Hertel-Mehlhorn).
std::vector<ClipperLib::Path> convexPartition(const ClipperLib::Path& polygon, int maxCorners = 8);

} // namespace modelc
