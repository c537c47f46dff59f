#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/modelc/frame.h"
#include "tools/modelc/outline.h"

namespace modelc {

/// How the drawing a child sees is cut into areas, and what counts as covered.
struct CoverageOptions {
    int paperBelow = 128; ///< ink (0-255) below which a pixel is paper to a flood fill: half coverage
    int clearBelow = 32;  ///< ink below which a paper pixel is clear of every line's soft edge
    int opaqueFrom = 128; ///< alpha (0-255) from which a region frame covers a pixel
    int minArea = 0;      ///< closed areas smaller than this (px) are specks nobody sees; 0: the speck size of the canvas
};

/// What can be wrong between one closed area of paper and the region frames over it.
enum class CoverageFault {
    Dead,       ///< part of the area is under no region frame: it stays white whatever the child does
    Split,      ///< the area lies under two region frames: one closed area takes two taps and shows a seam
    Spill,      ///< a region frame reaches into another region's area or onto the page outside the picture
    Overlap,    ///< two region frames cover the same paper, so their colours mix
    Unhittable, ///< a tap deep inside the area does not reach the region whose frame covers it
};

/// One fault, found at one place.
struct CoverageProblem {
    CoverageFault fault;
    cv::Point at;              ///< a canvas pixel where it shows
    int pixels = 0;            ///< paper pixels concerned
    int frame = 0;             ///< the region frame that covers the area (0: none, or the page)
    int other = 0;             ///< the second frame concerned (Split, Spill, Overlap, Unhittable; 0: none or the page)
};

struct CoverageReport {
    int areas = 0; ///< closed areas of paper checked
    std::vector<CoverageProblem> problems;
};

/// Cuts the drawing as shown (`ink`, every line) into the closed areas of paper a flood
/// fill finds (4-connected, so paper meeting only across a diagonal stays apart), then
/// checks each against what the app shows and hit-tests: the region frames as packed in
/// `sheet` (BGRA, alpha covers; `frames` in frame order, the line-art frame last, which is
/// not looked at) and each region's convex `fixtures` (canvas px, origin top-left).
/// Every closed area must lie under exactly one region frame, no frame may reach into
/// another area or onto the page (the paper touching the canvas border, unless
/// `outside`), and a tap at the area's deepest point must hit that frame's region.
/// Independent of how the regions were found, so it catches faults of any step before.
CoverageReport checkCoverage(const cv::Mat& ink, bool outside, const cv::Mat& sheet, const std::vector<Frame>& frames,
                             const std::vector<std::vector<Polygon>>& fixtures, CoverageOptions options = {});

/// One line for a problem, naming frames as `<id>_<two digits>`, and what to do about it.
std::string describeProblem(const CoverageProblem& problem, const std::string& id);

} // namespace modelc

// Why: regions are found in the drawing without its detail lines, at a stricter paper
// threshold, and their frames are grown under the lines, trimmed and packed; each step is
// sound on its own, yet the child only sees the line art over the frames. A detail line
// that closes a shape off on the page, a gap between lines that the eye reads as shut, a
// highlight the walls enclose but no region holds, a frame misplaced by the packer: each
// leaves white paper no tap colours, or colour across a line. Checking the result the way
// a flood fill would see it catches all of them at once.
//
//   const CoverageReport coverage = checkCoverage(art.ink, sidecar.outside, model.sheet, model.frames, model.fixtures);
//   for (const CoverageProblem& p : coverage.problems) std::cerr << describeProblem(p, model.id) << "\n";
