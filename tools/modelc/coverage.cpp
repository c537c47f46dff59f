/*
 * Compares paper, frames and tap shapes by drawing them all as label images the size of the
 * canvas. checkCoverage labels each pixel with its paper area, the frame shown there and the
 * region hit there, then one scan gathers the first two into a tally per area, from which the
 * faults are judged. Frames and regions share one numbering, index plus one with 0 for none, so
 * fixtures must come in the same order as frames. describeProblem words one fault at a time and
 * relies on which number checkCoverage put in frame and which in other.
 */
#include "tools/modelc/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "tools/modelc/segment.h"

namespace modelc {

namespace {

// Counted pixels of one kind, with the first place they were seen.
struct Tally {
    int pixels = 0;
    cv::Point at{-1, -1};

    // Only the first call sets the place, so it depends on scan order: in a row-by-row scan it is
    // the topmost pixel, leftmost in its row.
    void add(cv::Point p) {
        if (pixels++ == 0) at = p;
    }
};

struct Area {
    bool page = false;
    int clear = 0;                 // clear paper pixels
    Tally uncovered;               // clear paper under no frame
    std::map<int, Tally> covering; // frame -> clear paper under it
    cv::Point deepest{-1, -1};
    // Below any real distance, so the first pixel scanned always replaces it and sets deepest.
    float depth = -1.0f;
};

// An id too long for the buffer is cut short by snprintf, not written past its end.
std::string frameName(const std::string& id, int frame) {
    char name[48];
    std::snprintf(name, sizeof name, "%s_%02d", id.c_str(), frame);
    return name;
}

std::string pointText(cv::Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

} // namespace

CoverageReport checkCoverage(const cv::Mat& ink, bool outside, const cv::Mat& sheet, const std::vector<Frame>& frames,
                             const std::vector<std::vector<Polygon>>& fixtures, CoverageOptions options) {
    CV_Assert(ink.type() == CV_8UC1 && sheet.type() == CV_8UC4 && !frames.empty());
    const cv::Size canvas = ink.size();
    const cv::Rect whole{{0, 0}, canvas};
    const int regionFrames = int(frames.size()) - 1;
    CoverageReport report;

    const cv::Mat paper = ink < options.paperBelow;
    const cv::Mat clear = ink < options.clearBelow;
    cv::Mat areaOf, stats, centroids;
    // Label 0 is everything that is not paper, which is why the loops over areas start at 1.
    const int areaCount = cv::connectedComponentsWithStats(paper, areaOf, stats, centroids, 4, CV_32S);

    // What the app shows: every region frame's opaque pixels at their place on the canvas.
    cv::Mat owner(canvas, CV_32SC1, cv::Scalar(0));
    std::map<std::pair<int, int>, Tally> overlaps;
    std::map<int, Tally> offCanvas;
    for (int f = 0; f < regionFrames; ++f) {
        const Frame& frame = frames[std::size_t(f)];
        const cv::Mat image = sheet(frame.sheetRect & cv::Rect({0, 0}, sheet.size()));
        for (int y = 0; y < image.rows; ++y) {
            const cv::Vec4b* row = image.ptr<cv::Vec4b>(y);
            for (int x = 0; x < image.cols; ++x) {
                if (row[x][3] < options.opaqueFrom) continue;
                const cv::Point p = frame.source + cv::Point(x, y);
                if (!whole.contains(p)) {
                    // Clamped so that the reported place is a canvas pixel: on a canvas 100 wide,
                    // x = 103 is reported as 99.
                    offCanvas[f + 1].add({std::clamp(p.x, 0, canvas.width - 1), std::clamp(p.y, 0, canvas.height - 1)});
                    continue;
                }
                int& shown = owner.at<int>(p);
                // Frames reach under the lines by design; only paper shows where two meet.
                if (shown != 0 && clear.at<uint8_t>(p)) overlaps[{shown, f + 1}].add(p);
                shown = f + 1;
            }
        }
    }

    // What a tap hits: each region's convex pieces, drawn at 1/16 px.
    cv::Mat hit(canvas, CV_32SC1, cv::Scalar(0));
    for (std::size_t region = 0; region < fixtures.size(); ++region) {
        for (const Polygon& piece : fixtures[region]) {
            std::vector<cv::Point> corners;
            // Fixed point with 4 fractional bits, matching the shift passed to fillConvexPoly:
            // 10.5 becomes 168. Where pieces of two regions overlap, the later region wins.
            for (const cv::Point2d& c : piece) corners.emplace_back(int(std::lround(c.x * 16)), int(std::lround(c.y * 16)));
            cv::fillConvexPoly(hit, corners, cv::Scalar(int(region) + 1), cv::LINE_8, 4);
        }
    }

    std::vector<Area> areas(std::size_t(std::max(areaCount, 1)));
    const int minArea = speckArea(canvas, options.minArea);
    for (int a = 1; a < areaCount; ++a) {
        const cv::Rect box{stats.at<int>(a, cv::CC_STAT_LEFT), stats.at<int>(a, cv::CC_STAT_TOP),
                           stats.at<int>(a, cv::CC_STAT_WIDTH), stats.at<int>(a, cv::CC_STAT_HEIGHT)};
        // With outside set, no area is the page, and paper touching the border is checked like any
        // closed area.
        areas[std::size_t(a)].page =
            !outside && (box.x == 0 || box.y == 0 || box.br().x == canvas.width || box.br().y == canvas.height);
    }
    cv::Mat depth;
    // Distance runs to the nearest non-paper pixel. The canvas border does not count as an edge,
    // so the deepest point of an area touching it may lie on the border itself.
    cv::distanceTransform(paper, depth, cv::DIST_L2, cv::DIST_MASK_3);
    for (int y = 0; y < canvas.height; ++y) {
        const int* areaRow = areaOf.ptr<int>(y);
        const int* ownerRow = owner.ptr<int>(y);
        const uint8_t* clearRow = clear.ptr<uint8_t>(y);
        const float* depthRow = depth.ptr<float>(y);
        for (int x = 0; x < canvas.width; ++x) {
            if (areaRow[x] <= 0) continue;
            Area& area = areas[std::size_t(areaRow[x])];
            if (depthRow[x] > area.depth) {
                area.depth = depthRow[x];
                area.deepest = {x, y};
            }
            // Soft-edge pixels may still be the deepest point, but count neither as covered nor as
            // uncovered.
            if (!clearRow[x]) continue;
            ++area.clear;
            if (ownerRow[x] == 0) area.uncovered.add({x, y});
            else area.covering[ownerRow[x]].add({x, y});
        }
    }

    std::map<int, Tally> onPage;
    for (int a = 1; a < areaCount; ++a) {
        const Area& area = areas[std::size_t(a)];
        if (area.page) {
            // Pooled per frame, so a frame reaching into several page areas gives one problem with
            // the summed pixels.
            for (const auto& [frame, tally] : area.covering) {
                onPage[frame].pixels += tally.pixels;
                if (onPage[frame].at.x < 0) onPage[frame].at = tally.at;
            }
            continue;
        }
        if (stats.at<int>(a, cv::CC_STAT_AREA) < minArea || area.clear == 0) continue;
        ++report.areas;
        // The main frame covers the most clear paper. On a tie the lower number stays, as the map
        // is sorted and the test is strict; 0 means no frame covers any.
        int main = 0, mainPixels = 0;
        for (const auto& [frame, tally] : area.covering) {
            if (tally.pixels > mainPixels) std::tie(main, mainPixels) = std::pair(frame, tally.pixels);
        }
        if (area.uncovered.pixels > 0) {
            report.problems.push_back({CoverageFault::Dead, area.uncovered.at, area.uncovered.pixels, main, 0});
        }
        for (const auto& [frame, tally] : area.covering) {
            if (frame == main) continue;
            // A frame holding a real share of the area means the area is two regions to the
            // model; a sliver at its edge is a frame reaching too far.
            const bool split = tally.pixels * 10 >= area.clear;
            // With 500 clear pixels, a second frame covering 50 is a split and one covering 49 a
            // spill. A split names the main frame first, a spill the intruding one, as
            // describeProblem expects.
            report.problems.push_back({split ? CoverageFault::Split : CoverageFault::Spill, tally.at, tally.pixels,
                                       split ? main : frame, split ? frame : main});
        }
        // An area under no frame has no region to expect, and is already reported as Dead.
        if (main != 0) {
            const int tapped = hit.at<int>(area.deepest);
            if (tapped != main) report.problems.push_back({CoverageFault::Unhittable, area.deepest, area.clear, main, tapped});
        }
    }
    for (const auto& [frame, tally] : onPage) {
        report.problems.push_back({CoverageFault::Spill, tally.at, tally.pixels, frame, 0});
    }
    // Kept apart from onPage, so a frame that does both is reported twice.
    for (const auto& [frame, tally] : offCanvas) {
        report.problems.push_back({CoverageFault::Spill, tally.at, tally.pixels, frame, 0});
    }
    for (const auto& [pair, tally] : overlaps) {
        report.problems.push_back({CoverageFault::Overlap, tally.at, tally.pixels, pair.first, pair.second});
    }
    return report;
}

std::string describeProblem(const CoverageProblem& problem, const std::string& id) {
    const std::string at = pointText(problem.at);
    const std::string pixels = std::to_string(problem.pixels) + " px";
    const std::string frame = frameName(id, problem.frame);
    // Left empty for 0, which the Spill and Unhittable texts test for themselves to choose another
    // wording.
    const std::string other = problem.other ? frameName(id, problem.other) : "";
    switch (problem.fault) {
    case CoverageFault::Dead:
        return "a closed area at " + at + " has " + pixels + " of paper under no region" +
               (problem.frame ? " (the rest of it is " + frame + ")" : "") +
               ": it stays white whatever the child does; close it into a region, or open it onto the page";
    case CoverageFault::Split:
        return "the closed area at " + at + " lies under two regions, " + frame + " and " + other +
               " (" + pixels + "): a line between them is open or too faint; close it, or drop the line that makes two";
    case CoverageFault::Spill:
        return frame + " spills " + pixels + " at " + at + (problem.other ? " into the area of " + other : " onto the page") +
               ": its colour would cross a line";
    case CoverageFault::Overlap:
        return frame + " and " + other + " both cover " + pixels + " of paper at " + at + ": their colours would mix";
    case CoverageFault::Unhittable:
        return "a tap at " + at + ", deep inside " + frame + ", " +
               (problem.other ? "colours " + other + " instead" : "hits no region") +
               ": its outline misses its own paper";
    }
    return "";
}

} // namespace modelc
