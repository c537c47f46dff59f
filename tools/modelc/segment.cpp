/*
 * Cuts a drawing into numbered regions by flooding its light areas and then sharing out the lines
 * between them. Light components are first sorted into page, region or speck; a labelled distance
 * transform then gives each remaining pixel to its nearest kept area, and sidecar points pin frame
 * numbers before the free ones are filled in. Three numberings follow one another: the component
 * index from OpenCV, the region index in reading order, and the final frame number. The tile map
 * holds region index + 1 and the result holds frame numbers, with 0 for the page in both.
 */
#include "tools/modelc/segment.h"

#include <algorithm>
#include <map>
#include <sstream>

#include <opencv2/imgproc.hpp>

#include "tools/modelc/error.h"

namespace modelc {

namespace {

// Also takes whole-pixel seeds, which convert to Point2d. Whole numbers print without decimals, as
// in (12, 40.5).
std::string pointText(cv::Point2d p) {
    std::ostringstream text;
    text << "(" << p.x << ", " << p.y << ")";
    return text.str();
}

// A light area found by connected components (4-connected, so that light pixels that
// only touch across a diagonal line stay apart).
struct Component {
    int area = 0;
    cv::Rect box;
    bool page = false;      // touches the canvas border and the page is not a region
    bool kept = false;      // becomes a region (or is the page)
    cv::Point seed{-1, -1}; // topmost, then leftmost pixel
    int region = -1;        // index among the regions, before numbering
};

} // namespace

// A 1000 x 800 canvas gives 80 px; a 400 x 300 one would give 12 and is raised to 24. A positive
// minRegionArea is taken as it is, even below 24.
int speckArea(cv::Size canvas, int minRegionArea) {
    return minRegionArea > 0 ? minRegionArea : std::max(24, int(double(canvas.area()) / 10000.0));
}

// The sidecar points index the images directly, so they must lie on the canvas. Turning off
// checkSidecar silences the complaints about points and count, but a drawing with no region at all
// still throws.
Segmentation segment(const LineArt& art, const Sidecar& sidecar, const std::string& picture,
                     SegmentOptions options) {
    const cv::Size canvas = art.ink.size();
    // The comparison is strict: with the default limit of 96, coverage 95 is open paper and 96 is
    // line.
    const cv::Mat light = art.regionInk() < options.lightBelow;

    cv::Mat componentOf, stats, centroids;
    const int componentCount = cv::connectedComponentsWithStats(light, componentOf, stats, centroids, 4, CV_32S);

    std::vector<Component> components(componentCount);
    // Component 0 is the background, here all the pixels that are not light, so real areas start
    // at 1.
    for (int c = 1; c < componentCount; ++c) {
        Component& comp = components[c];
        comp.area = stats.at<int>(c, cv::CC_STAT_AREA);
        comp.box = {stats.at<int>(c, cv::CC_STAT_LEFT), stats.at<int>(c, cv::CC_STAT_TOP),
                    stats.at<int>(c, cv::CC_STAT_WIDTH), stats.at<int>(c, cv::CC_STAT_HEIGHT)};
        // br() lies one past the last pixel, so a box at x = 90 with width 10 touches the right
        // edge of a 100 px canvas.
        const bool touchesBorder = comp.box.x == 0 || comp.box.y == 0 || comp.box.br().x == canvas.width ||
                                   comp.box.br().y == canvas.height;
        // Several separate areas can be page at once, for instance when the figure itself reaches
        // the border and splits its surroundings. With sidecar.outside set none are, and no pixel
        // ends up as 0.
        comp.page = touchesBorder && !sidecar.outside;
    }
    for (int y = 0; y < canvas.height; ++y) {
        const int* row = componentOf.ptr<int>(y);
        for (int x = 0; x < canvas.width; ++x) {
            // The scan runs row by row, so the first pixel met is the topmost, then leftmost. The
            // corner of the box would not do, since it may lie outside the shape.
            if (row[x] > 0 && components[row[x]].seed.x < 0) components[row[x]].seed = {x, y};
        }
    }

    const int minArea = speckArea(canvas, options.minRegionArea);
    // A sidecar point keeps even a tiny light area as a region.
    for (const auto& [frame, point] : sidecar.points) {
        // Coordinates are cut to whole pixels: (12.7, 40.2) reads row 40, column 12. A point on a
        // line finds component 0 and keeps nothing here; it is resolved later through the tile
        // map.
        const int c = componentOf.at<int>(int(point.y), int(point.x));
        if (c > 0) components[c].kept = true;
    }
    // The page is kept whatever its size, so that it attracts its share of the outline just as the
    // regions do.
    for (int c = 1; c < componentCount; ++c) {
        if (components[c].area >= minArea || components[c].page) components[c].kept = true;
    }

    // Regions, in order of their light area's topmost-leftmost pixel.
    std::vector<int> regionComponents;
    for (int c = 1; c < componentCount; ++c) {
        if (components[c].kept && !components[c].page) regionComponents.push_back(c);
    }
    // Two components cannot share a seed, so the order has no ties and the numbering comes out the
    // same on each run.
    std::sort(regionComponents.begin(), regionComponents.end(), [&](int a, int b) {
        const cv::Point sa = components[a].seed, sb = components[b].seed;
        return sa.y != sb.y ? sa.y < sb.y : sa.x < sb.x;
    });
    for (std::size_t i = 0; i < regionComponents.size(); ++i) components[regionComponents[i]].region = int(i);
    // Stopping here also guarantees the distance transform below at least one kept pixel to
    // measure from.
    if (regionComponents.empty()) {
        throw Error(picture + ": the drawing has no regions (no closed light area" +
                    std::string(sidecar.outside ? ")" : " inside the figure)"));
    }

    // Lines and specks go to the nearest region or to the page. The labelled distance
    // transform gives every pixel the nearest pixel of a kept light area.
    cv::Mat seeds(canvas, CV_8UC1);
    for (int y = 0; y < canvas.height; ++y) {
        const int* comp = componentOf.ptr<int>(y);
        uint8_t* out = seeds.ptr<uint8_t>(y);
        // distanceTransform measures to the nearest zero pixel, so the kept areas are the zeros,
        // and lines and dropped specks are what gets filled.
        for (int x = 0; x < canvas.width; ++x) out[x] = comp[x] > 0 && components[comp[x]].kept ? 0 : 255;
    }
    cv::Mat distance, nearest;
    cv::distanceTransform(seeds, distance, nearest, cv::DIST_L2, cv::DIST_MASK_5, cv::DIST_LABEL_PIXEL);
    // Each kept pixel carries its own label; map those labels back to the pixel's tile.
    std::vector<int> tileOfLabel(std::size_t(canvas.area()) + 2, 0);
    for (int y = 0; y < canvas.height; ++y) {
        const int* comp = componentOf.ptr<int>(y);
        const int* label = nearest.ptr<int>(y);
        const uint8_t* seed = seeds.ptr<uint8_t>(y);
        for (int x = 0; x < canvas.width; ++x) {
            // Only kept pixels are visited, so the component is a region or the page. The page
            // still has region -1, which makes it 0, while region 0 becomes tile 1.
            if (seed[x] == 0) tileOfLabel[std::size_t(label[x])] = components[comp[x]].region + 1; // page -> 0
        }
    }
    cv::Mat tiles(canvas, CV_32SC1);
    for (int y = 0; y < canvas.height; ++y) {
        const int* label = nearest.ptr<int>(y);
        int* out = tiles.ptr<int>(y);
        // A kept pixel is its own nearest, so light areas stay intact and a line between two
        // regions is split near its middle.
        for (int x = 0; x < canvas.width; ++x) out[x] = tileOfLabel[std::size_t(label[x])];
    }

    // Sidecar points fix frame numbers; two points in one region mean a line is open.
    std::map<int, std::vector<int>> framesOfRegion;
    for (const auto& [frame, point] : sidecar.points) {
        // Read from the tile map and not from the components, so a point that sits on a line
        // counts for the region that received that pixel.
        const int tile = tiles.at<int>(int(point.y), int(point.x));
        if (tile == 0) {
            if (!options.checkSidecar) continue;
            throw Error(picture + ": the point " + pointText(point) + " for frame " + std::to_string(frame) +
                        " lies on the page outside the figure, not in a region");
        }
        framesOfRegion[tile - 1].push_back(frame);
    }
    // Checked before the region count, since an open line also makes the count wrong and this
    // message says where to look.
    for (const auto& [region, frames] : framesOfRegion) {
        if (frames.size() < 2 || !options.checkSidecar) continue;
        std::ostringstream message;
        message << picture << ": sidecar points of frames";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Three frames read as " 2 (...), 5 (...) and 7 (...)".
            message << (i ? (i + 1 == frames.size() ? " and " : ", ") : " ") << frames[i] << " "
                    << pointText(sidecar.points.at(frames[i]));
        }
        message << " fall in the same region: a line between them is open, so the regions run into each other";
        throw Error(message.str());
    }

    const int expected = sidecar.regionCount();
    const int found = int(regionComponents.size());
    if (found != expected && options.checkSidecar) {
        std::ostringstream message;
        message << picture << ": the drawing has " << found << (found == 1 ? " region" : " regions")
                << " but the sidecar asks for " << expected
                << " (" << sidecar.frames << " frames minus the line-art frame)";
        // The smallest regions are the likeliest strays or missing specks.
        std::vector<int> bySize = regionComponents;
        std::sort(bySize.begin(), bySize.end(),
                  [&](int a, int b) { return components[a].area < components[b].area; });
        message << "; smallest regions:";
        for (std::size_t i = 0; i < std::min<std::size_t>(bySize.size(), 5); ++i) {
            const Component& comp = components[bySize[i]];
            message << " " << comp.area << " px at " << pointText(comp.seed) << (i + 1 < 5 ? "," : "");
        }
        message << " (light areas under " << minArea << " px are merged into their neighbours)";
        throw Error(message.str());
    }

    // Frame numbers: fixed ones from the points, the free ones in reading order.
    std::vector<int> frameOfRegion(found, 0);
    // One slot more than there are regions, so that frame numbers from 1 to found index it
    // directly.
    std::vector<bool> taken(found + 1, false);
    for (const auto& [region, frames] : framesOfRegion) {
        for (int frame : frames) {
            // The points come from a map sorted by frame, so a region with several takes its
            // lowest usable number. With 4 regions, a point for frame 7 is passed over and its
            // region gets a free number below.
            if (frame > found || taken[frame]) continue; // only when not checking the sidecar
            frameOfRegion[region] = frame;
            taken[frame] = true;
            break;
        }
    }
    // There are as many numbers as regions, so while a region is unnumbered a free number remains
    // and the search stops by found. With 4 regions and the second fixed as frame 1, the others
    // get 2, 3 and 4.
    int nextFree = 1;
    for (int region = 0; region < found; ++region) {
        if (frameOfRegion[region] != 0) continue;
        while (taken[nextFree]) ++nextFree;
        frameOfRegion[region] = nextFree;
        taken[nextFree] = true;
    }

    Segmentation result;
    result.labels = cv::Mat(canvas, CV_32SC1);
    for (int y = 0; y < canvas.height; ++y) {
        const int* in = tiles.ptr<int>(y);
        int* out = result.labels.ptr<int>(y);
        for (int x = 0; x < canvas.width; ++x) out[x] = in[x] ? frameOfRegion[in[x] - 1] : 0;
    }

    result.regions.resize(found);
    // The corners start outside the canvas on the far side, so the first pixel of a region sets
    // both. Each region owns at least its light pixels, so none keeps these values.
    std::vector<cv::Point> minCorner(found, {canvas.width, canvas.height}), maxCorner(found, {-1, -1});
    for (int y = 0; y < canvas.height; ++y) {
        const int* row = result.labels.ptr<int>(y);
        for (int x = 0; x < canvas.width; ++x) {
            if (row[x] == 0) continue;
            const int k = row[x] - 1;
            ++result.regions[k].area;
            minCorner[k].x = std::min(minCorner[k].x, x);
            minCorner[k].y = std::min(minCorner[k].y, y);
            maxCorner[k].x = std::max(maxCorner[k].x, x);
            maxCorner[k].y = std::max(maxCorner[k].y, y);
        }
    }
    // The deepest point of each light area, for labels in previews.
    cv::Mat depth;
    // Depth is the distance to the nearest pixel that is not light. The canvas edge does not count
    // as one, so in an area open to the border the deepest point can lie at the edge.
    cv::distanceTransform(light, depth, cv::DIST_L2, cv::DIST_MASK_3);
    // Below any real depth, so the first pixel of a region is always accepted; on a tie the
    // earlier pixel in reading order stays.
    std::vector<float> bestDepth(found, -1.0f);
    for (int y = 0; y < canvas.height; ++y) {
        const int* comp = componentOf.ptr<int>(y);
        const float* d = depth.ptr<float>(y);
        for (int x = 0; x < canvas.width; ++x) {
            // Goes by component and not by final label, so the point cannot land on a line or
            // speck that was merged into the region.
            const int region = comp[x] > 0 ? components[comp[x]].region : -1;
            if (region < 0) continue;
            const int k = frameOfRegion[region] - 1;
            if (d[x] > bestDepth[k]) {
                bestDepth[k] = d[x];
                result.regions[k].inside = {x, y};
            }
        }
    }
    for (int region = 0; region < found; ++region) {
        const Component& comp = components[regionComponents[region]];
        Region& r = result.regions[frameOfRegion[region] - 1];
        r.frame = frameOfRegion[region];
        r.seed = comp.seed;
        r.lightArea = comp.area;
        // maxCorner is the last pixel inside while a Rect ends one past it: columns 3 to 7 give a
        // width of 5.
        r.bounds = cv::Rect(minCorner[r.frame - 1], maxCorner[r.frame - 1] + cv::Point(1, 1));
    }
    return result;
}

} // namespace modelc
