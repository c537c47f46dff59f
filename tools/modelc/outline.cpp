/*
 * Turns a label map into convex polygons per region and measures how well they match the pixels.
 * CrackGraph first walks the boundaries between labels and cuts them into chains at junctions. A
 * chain is simplified once and used by the regions on both its sides, so neighbours share the same
 * line instead of leaving gaps or overlaps. For each region traceOutlines joins its chains into
 * rings, subtracts what earlier regions hold, splits the rest into convex pieces and tidies these.
 * The unsimplified chains go through the same joining and give the reference for the overlap
 * score. Geometry stays in integers of 1/64 px until finishPiece returns to pixels.
 */
#include "tools/modelc/outline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <polyclipping/clipper.hpp>

#include "tools/modelc/convex.h"

namespace modelc {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Clipper works on integers; pixel corners and edge midpoints are exact at this scale.
constexpr cInt kScale = 64;

// Directions along pixel edges: east, south, west, north (y down).
constexpr int kDx[4] = {1, 0, -1, 0};
// The index order is shared by hasEdge, seen and walk, and makes (dir + 2) % 4 the opposite
// direction.
constexpr int kDy[4] = {0, 1, 0, -1};

// Integer division rounds towards zero, which would put the pixel left of the image at 0. This
// rounds down: 3 gives 1, and -1 gives -1.
int floorHalf(int twice) { return twice >= 0 ? twice / 2 : -((-twice + 1) / 2); }

// A boundary between two labels running from a junction to a junction, or round a loop.
struct Chain {
    std::vector<cv::Point> corners; // pixel corners; a loop repeats its first corner at the end
    int left = 0, right = 0;        // labels on each side, walking from first to last corner
    bool loop = false;
};

// The edges between differently labelled pixels, seen as a graph on pixel corners.
class CrackGraph {
public:
    // The map gets a rim of label 0 one pixel wide, so a region touching the image border still
    // has an edge there and its outline closes. Edges are counted on the corner grid, hence one
    // extra row of horizontal and one extra column of vertical edges.
    explicit CrackGraph(const cv::Mat& labels)
        : width_(labels.cols), height_(labels.rows), padded_(labels.rows + 2, labels.cols + 2, CV_32SC1, cv::Scalar(0)),
          horizontalSeen_(std::size_t(width_) * (height_ + 1), false),
          verticalSeen_(std::size_t(width_ + 1) * height_, false) {
        labels.copyTo(padded_(cv::Rect(1, 1, width_, height_)));
    }

    // Valid from -1 to the width or height inclusive, thanks to the rim.
    int label(int x, int y) const { return padded_.at<int>(y + 1, x + 1); }

    // Corner (x, y) is the top-left corner of pixel (x, y). An edge leaves it in a direction when
    // the two pixels on either side of that step differ; going east these are (x, y - 1) and (x,
    // y).
    bool hasEdge(int x, int y, int dir) const {
        switch (dir) {
        case 0: return x < width_ && label(x, y - 1) != label(x, y);
        case 1: return y < height_ && label(x - 1, y) != label(x, y);
        case 2: return x > 0 && label(x - 1, y - 1) != label(x - 1, y);
        default: return y > 0 && label(x - 1, y - 1) != label(x, y - 1);
        }
    }

    // An edge has one flag however it is walked: west from (x, y) is the same entry as east from
    // (x - 1, y). Call it just for edges that hasEdge confirms, since other directions can index
    // outside the vectors.
    std::vector<bool>::reference seen(int x, int y, int dir) {
        switch (dir) {
        case 0: return horizontalSeen_[std::size_t(y) * width_ + x];
        case 1: return verticalSeen_[std::size_t(y) * (width_ + 1) + x];
        case 2: return horizontalSeen_[std::size_t(y) * width_ + x - 1];
        default: return verticalSeen_[std::size_t(y - 1) * (width_ + 1) + x];
        }
    }

    // Going round the four pixels at a corner, the label cannot change exactly once, so the result
    // is 0, 2, 3 or 4. Two is a plain pass-through, three or more a junction.
    int degree(int x, int y) const {
        int count = 0;
        for (int dir = 0; dir < 4; ++dir) count += hasEdge(x, y, dir);
        return count;
    }

    // Walks from the junctions first, so that a chain begins and ends at one and never starts
    // halfway. The seen flags persist in the graph, so a second call would find nothing left.
    std::vector<Chain> chains() {
        std::vector<Chain> result;
        std::vector<bool> junction(std::size_t(width_ + 1) * (height_ + 1), false);
        for (int y = 0; y <= height_; ++y) {
            for (int x = 0; x <= width_; ++x) {
                if (degree(x, y) >= 3) junction[std::size_t(y) * (width_ + 1) + x] = true;
            }
        }
        auto isJunction = [&](int x, int y) { return bool(junction[std::size_t(y) * (width_ + 1) + x]); };
        for (int y = 0; y <= height_; ++y) {
            for (int x = 0; x <= width_; ++x) {
                if (!isJunction(x, y)) continue;
                for (int dir = 0; dir < 4; ++dir) {
                    if (hasEdge(x, y, dir) && !seen(x, y, dir)) result.push_back(walk(x, y, dir, isJunction));
                }
            }
        }
        // What is left are closed loops without junctions.
        for (int y = 0; y <= height_; ++y) {
            for (int x = 0; x <= width_; ++x) {
                // East and south suffice here: seen from its left or upper corner, an edge runs in
                // one of these two directions.
                for (int dir : {0, 1}) {
                    if (hasEdge(x, y, dir) && !seen(x, y, dir)) result.push_back(walk(x, y, dir, isJunction));
                }
            }
        }
        return result;
    }

private:
    template <class IsJunction>
    Chain walk(int x0, int y0, int dir, const IsJunction& isJunction) {
        // The labels on both sides are read at the first edge alone. They hold for the whole chain
        // because a corner with two edges separates the same two labels before and after it.
        Chain chain;
        chain.corners.push_back({x0, y0});
        // Pixel centres to the right and left of the first edge (y down: right of east is south).
        const int dx = kDx[dir], dy = kDy[dir];
        // The coordinates are doubled to stay in integers: half a step along the edge plus half a
        // step sideways lands on a pixel centre. Going east from (3, 2), the right side is (3.5,
        // 2.5), pixel (3, 2), and the left side is (3.5, 1.5), pixel (3, 1).
        chain.right = label(floorHalf(2 * x0 + dx - dy), floorHalf(2 * y0 + dy + dx));
        chain.left = label(floorHalf(2 * x0 + dx + dy), floorHalf(2 * y0 + dy - dx));
        int x = x0, y = y0;
        for (;;) {
            seen(x, y, dir) = true;
            x += kDx[dir];
            y += kDy[dir];
            chain.corners.push_back({x, y});
            // Returning to the start at a junction is not a loop: such a chain has equal ends, but
            // that point must stay fixed because other chains meet there.
            if (x == x0 && y == y0) {
                chain.loop = !isJunction(x, y);
                break;
            }
            if (isJunction(x, y)) break;
            const int back = (dir + 2) % 4;
            int next = -1;
            // Outside junctions there are exactly two edges, one of them the way back, so a single
            // direction remains.
            for (int d = 0; d < 4; ++d) {
                if (d != back && hasEdge(x, y, d)) next = d;
            }
            dir = next;
        }
        return chain;
    }

    int width_, height_;
    cv::Mat padded_;
    std::vector<bool> horizontalSeen_, verticalSeen_;
};

double segmentDistance(const IntPoint& p, const IntPoint& a, const IntPoint& b) {
    const double vx = double(b.X - a.X), vy = double(b.Y - a.Y);
    const double wx = double(p.X - a.X), wy = double(p.Y - a.Y);
    const double length2 = vx * vx + vy * vy;
    // Coinciding ends give length 0 and t = 0, which measures the distance to `a`. That happens
    // for a chain that leaves a junction and returns to it.
    double t = length2 > 0 ? (wx * vx + wy * vy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(wx - t * vx, wy - t * vy);
}

double distance(const IntPoint& a, const IntPoint& b) { return std::hypot(double(a.X - b.X), double(a.Y - b.Y)); }

// Douglas-Peucker between fixed ends points[first] and points[last]; marks kept points.
void douglasPeucker(const Path& points, std::size_t first, std::size_t last, double tolerance, std::vector<bool>& keep) {
    // An explicit stack replaces recursion, so a long chain cannot exhaust the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{first, last}};
    keep[first] = keep[last] = true;
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        // Stays at -1 when no points lie between the ends, so such a span is not split further.
        double worst = -1;
        std::size_t worstAt = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = segmentDistance(points[i], points[a], points[b]);
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
        if (worst > tolerance) {
            keep[worstAt] = true;
            stack.push_back({a, worstAt});
            stack.push_back({worstAt, b});
        }
    }
}

// Kept points with interior ones closer than minEdge to their predecessor dropped; the ends stay.
Path weldedKeep(const Path& points, const std::vector<bool>& keep, double minEdge) {
    Path out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!keep[i]) continue;
        // Both ends survive whatever their distance, because neighbouring chains rely on the same
        // junction points.
        const bool end = i == 0 || i + 1 == points.size();
        // Measured from the last point put out, not the last one marked. The final end is added
        // even when it is too near, and the loop below then removes interior points in front of
        // it.
        if (!end && !out.empty() && distance(out.back(), points[i]) < minEdge) continue;
        out.push_back(points[i]);
    }
    while (out.size() > 2 && distance(out[out.size() - 2], out.back()) < minEdge) out.erase(out.end() - 2);
    return out;
}

IntPoint scaled(cv::Point corner) { return {cInt(corner.x) * kScale, cInt(corner.y) * kScale}; }

IntPoint midpoint(cv::Point a, cv::Point b) {
    // Exact, since the scale is even: corners at 3 and 4 give 7 * 64 / 2 = 224, which is 3.5 px.
    return {(cInt(a.x) + b.x) * kScale / 2, (cInt(a.y) + b.y) * kScale / 2};
}

// Simplifies a chain through the midpoints of its pixel edges, which follow a drawn
// curve more closely than the staircase of corners. Corners between two straight runs of
// two or more edges are real corners of the shape and are candidates too; a chain's
// junction ends stay fixed.
Path simplifyChain(const Chain& chain, double tolerancePx, const OutlineOptions& options) {
    const double tolerance = tolerancePx * kScale;
    const double minEdge = options.minEdge * kScale;
    const std::vector<cv::Point>& corners = chain.corners;
    // A loop repeats its first corner, so in both cases there is one edge fewer than corners.
    const int edges = int(corners.size()) - 1;
    auto direction = [&](int edge) {
        // Edge numbers wrap round a loop, so -1 means its last edge.
        if (chain.loop) edge = (edge % edges + edges) % edges;
        return corners[std::size_t(edge) + 1] - corners[std::size_t(edge)];
    };
    auto straightRun = [&](int from, int to) { // edges `from` and `to` run the same way
        // Past the end of an open chain there is nothing to compare, and the run counts as
        // straight. A turn one edge away from a junction can therefore still be a real corner.
        if (!chain.loop && (from < 0 || to >= edges)) return true;
        return direction(from) == direction(to);
    };
    auto realCorner = [&](int i) { // the corner between edges i - 1 and i
        // Steps going east, east, south, south have a real corner in the middle; a staircase of
        // east, south, east, south has none and is followed through its midpoints.
        return direction(i - 1) != direction(i) && straightRun(i - 2, i - 1) && straightRun(i, i + 1);
    };
    Path points;
    if (!chain.loop) points.push_back(scaled(corners.front()));
    for (int i = 0; i < edges; ++i) {
        // The corner comes before the midpoint of the edge it starts, which keeps the points in
        // walking order. Corner 0 of an open chain is skipped because it has already been added.
        if ((i > 0 || chain.loop) && realCorner(i)) points.push_back(scaled(corners[std::size_t(i)]));
        points.push_back(midpoint(corners[std::size_t(i)], corners[std::size_t(i) + 1]));
    }
    if (!chain.loop) {
        points.push_back(scaled(corners.back()));
        std::vector<bool> keep(points.size(), false);
        douglasPeucker(points, 0, points.size() - 1, tolerance, keep);
        return weldedKeep(points, keep, minEdge);
    }
    // A loop is cut at its first point and at the point farthest from it.
    std::size_t far = 0;
    // Both cut points are kept by the simplification, so a far one stops the loop from collapsing
    // onto a short span.
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (distance(points[i], points[0]) > distance(points[far], points[0])) far = i;
    }
    // The first point is repeated to give the second half a fixed end; it is removed again before
    // returning.
    points.push_back(points.front());
    std::vector<bool> keep(points.size(), false);
    douglasPeucker(points, 0, far, tolerance, keep);
    douglasPeucker(points, far, points.size() - 1, tolerance, keep);
    Path ring = weldedKeep(points, keep, minEdge);
    ring.pop_back();
    // A tiny loop can shrink to two points, which enclose nothing, so all its points are used
    // instead. A single pixel, for example, always has its four edge midpoints to fall back on.
    if (ring.size() < 3) {
        ring = points;
        ring.pop_back();
    }
    return ring;
}

// The corners of a chain where it turns, scaled: the exact pixel boundary.
Path exactChain(const Chain& chain) {
    Path out;
    const std::size_t n = chain.corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool end = i == 0 || i + 1 == n;
        if (!end) {
            const cv::Point in = chain.corners[i] - chain.corners[i - 1];
            const cv::Point outDir = chain.corners[i + 1] - chain.corners[i];
            // A corner in the middle of a straight run adds nothing to the boundary.
            if (in == outDir) continue;
        }
        out.push_back(scaled(chain.corners[i]));
    }
    if (chain.loop) out.pop_back();
    return out;
}

// A view of a chain in either direction. It does not own the points, so the vector of paths must
// stay in place while rings are assembled.
struct OrientedChain {
    const Path* points;
    bool reversed;
    IntPoint front() const { return reversed ? points->back() : points->front(); }
    IntPoint back() const { return reversed ? points->front() : points->back(); }
};

// Packs y into the upper and x into the lower 32 bits; the mask keeps a negative x from spilling
// into y.
long long pointKey(const IntPoint& p) { return (long long)p.Y << 32 | (long long)(p.X & 0xffffffff); }

// Joins the chains around one region into closed rings, region on the right. `paths`
// holds each chain's points (scaled; a loop's last point not repeated).
Paths assembleRings(const std::vector<Chain>& chains, const std::vector<Path>& paths, const std::vector<std::size_t>& ids,
                    int region) {
    Paths rings;
    std::vector<OrientedChain> open;
    for (std::size_t id : ids) {
        const Chain& chain = chains[id];
        const Path& points = paths[id];
        // Chains are stored in one direction, yet the regions on both sides use them. The one on
        // the left walks it backwards, which puts it on the right.
        const bool reversed = chain.left == region;
        if (chain.loop) {
            Path ring = points;
            if (reversed) std::reverse(ring.begin(), ring.end());
            rings.push_back(std::move(ring));
        } else {
            open.push_back({&points, reversed});
        }
    }
    // A multimap, because a region touching itself at a corner can have several chains starting at
    // the same junction.
    std::unordered_multimap<long long, std::size_t> startingAt;
    for (std::size_t i = 0; i < open.size(); ++i) startingAt.emplace(pointKey(open[i].front()), i);
    std::vector<bool> used(open.size(), false);
    // Leaves out the chain's last point, which the next chain, or the start of the ring, supplies.
    // For a reversed chain that is p[0].
    auto append = [](Path& ring, const OrientedChain& c) {
        const Path& p = *c.points;
        if (c.reversed) {
            for (std::size_t i = p.size() - 1; i > 0; --i) ring.push_back(p[i]);
        } else {
            for (std::size_t i = 0; i + 1 < p.size(); ++i) ring.push_back(p[i]);
        }
    };
    for (std::size_t start = 0; start < open.size(); ++start) {
        if (used[start]) continue;
        Path ring;
        std::size_t current = start;
        used[current] = true;
        for (;;) {
            append(ring, open[current]);
            const IntPoint end = open[current].back();
            // The ring is complete once it is back at its first point. A chain whose two ends
            // coincide forms a ring alone.
            if (end == open[start].front()) break;
            std::size_t next = open.size();
            auto [from, to] = startingAt.equal_range(pointKey(end));
            for (auto it = from; it != to; ++it) {
                if (!used[it->second] && open[it->second].front() == end) {
                    next = it->second;
                    break;
                }
            }
            if (next == open.size()) break; // cannot happen on a consistent label map
            used[next] = true;
            current = next;
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

Paths clip(const Paths& subject, const Paths& clipPaths, ClipperLib::ClipType type,
           ClipperLib::PolyFillType fill = ClipperLib::pftNonZero) {
    // The paths are added as closed polygons, and the same fill rule applies to subject and clip.
    // With no clip paths a union merges the subject with itself.
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    if (!clipPaths.empty()) clipper.AddPaths(clipPaths, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(type, out, fill, fill);
    return out;
}

// Clipper gives holes the opposite orientation and so a negative area, which makes the plain sum
// correct. Dividing by 64 * 64 returns it to px2.
double areaOf(const Paths& paths) {
    double sum = 0;
    for (const Path& p : paths) sum += ClipperLib::Area(p);
    return sum / double(kScale * kScale);
}

// Signed: with y down, corners running clockwise on screen give a positive value, as (0, 0), (1,
// 0), (1, 1) gives 0.5.
double triangleArea(cv::Point2d a, cv::Point2d b, cv::Point2d c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

double polygonArea(const Polygon& p) {
    double sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const cv::Point2d& a = p[i];
        const cv::Point2d& b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

// Makes a convex piece safe for a physics engine: no corner closer than minEdge to the
// next, no nearly straight corner. Only corners are removed, so the piece only shrinks
// and stays convex.
Polygon finishPiece(const Path& piece, const OutlineOptions& options) {
    Polygon p;
    for (const IntPoint& q : piece) p.push_back({double(q.X) / kScale, double(q.Y) / kScale});
    constexpr double kStraight = 0.01; // px^2 lost at most by dropping a nearly straight corner
    bool changed = true;
    // Starts over after each removal, since erasing shifts the indices and leaves `prev` and
    // `next` stale. It ends because a pass either removes a corner or changes nothing.
    while (changed && p.size() >= 3) {
        changed = false;
        const std::size_t n = p.size();
        for (std::size_t i = 0; i < n; ++i) {
            const cv::Point2d& prev = p[(i + n - 1) % n];
            const cv::Point2d& next = p[(i + 1) % n];
            // Also catches a corner that coincides with a neighbour, because that triangle has no
            // area.
            if (std::abs(triangleArea(prev, p[i], next)) < kStraight) {
                p.erase(p.begin() + std::ptrdiff_t(i));
                changed = true;
                break;
            }
            if (cv::norm(next - p[i]) < options.minEdge) {
                // Drop whichever end of the short edge costs less area.
                const std::size_t j = (i + 1) % n;
                const double costI = std::abs(triangleArea(prev, p[i], next));
                const double costJ = std::abs(triangleArea(p[i], next, p[(j + 1) % n]));
                p.erase(p.begin() + std::ptrdiff_t(costI <= costJ ? i : j));
                changed = true;
                break;
            }
        }
    }
    // The area is signed, so a piece must arrive with positive orientation to be kept. An empty
    // result tells the caller to skip it.
    if (p.size() < 3 || polygonArea(p) < options.minPieceArea) return {};
    return p;
}

cv::Rect boundsOf(const Paths& paths) {
    cInt left = 0, top = 0, right = -1, bottom = -1;
    bool first = true;
    for (const Path& path : paths) {
        for (const IntPoint& p : path) {
            if (first) {
                left = right = p.X;
                top = bottom = p.Y;
                first = false;
            }
            left = std::min(left, p.X);
            right = std::max(right, p.X);
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
    }
    // Without points the rectangle is empty and intersects nothing.
    if (first) return {};
    // The division truncates, so a margin is added on both sides. Points from 100 to 300 units,
    // about 1.6 to 4.7 px, give x = 0 and a width of 6.
    return {int(left / kScale) - 1, int(top / kScale) - 1, int((right - left) / kScale) + 3,
            int((bottom - top) / kScale) + 3};
}

} // namespace

std::vector<RegionOutline> traceOutlines(const cv::Mat& labels, int regionCount, OutlineOptions options) {
    // The labels are read as int without further conversion, so another type would yield garbage.
    CV_Assert(labels.type() == CV_32SC1);
    CrackGraph graph(labels);
    std::vector<Chain> chains = graph.chains();
    std::vector<Path> simplifiedPaths(chains.size()), exactPaths(chains.size());
    // Indexed by label, so slot 0 stays empty for the page.
    std::vector<std::vector<std::size_t>> chainsOf(std::size_t(regionCount) + 1);
    // Small regions get a finer tolerance, so that their outlines keep their shape: at
    // most 1/16 of the radius of a disc of the same area, never below 0.3 px.
    std::vector<double> tolerance(std::size_t(regionCount) + 1, options.tolerance);
    {
        std::vector<int> area(std::size_t(regionCount) + 1, 0);
        for (int y = 0; y < labels.rows; ++y) {
            const int* row = labels.ptr<int>(y);
            for (int x = 0; x < labels.cols; ++x) {
                if (row[x] > 0 && row[x] <= regionCount) ++area[std::size_t(row[x])];
            }
        }
        for (std::size_t k = 1; k < area.size(); ++k) {
            const double radius = std::sqrt(area[k] / M_PI);
            // An area of 314 px has a radius near 10 and gets about 0.62 px, unless the option is
            // lower; 50 px would get 0.25 and is raised to 0.3. The inner min keeps the lower
            // bound from exceeding the upper one, which std::clamp requires.
            tolerance[k] = std::clamp(radius / 16.0, std::min(0.3, options.tolerance), options.tolerance);
        }
    }
    auto toleranceOf = [&](int label) {
        return label > 0 && label <= regionCount ? tolerance[std::size_t(label)] : options.tolerance;
    };
    for (std::size_t i = 0; i < chains.size(); ++i) {
        // The finer tolerance of the two sides applies to the shared line, so a small region keeps
        // its shape next to a large one.
        simplifiedPaths[i] =
            simplifyChain(chains[i], std::min(toleranceOf(chains[i].left), toleranceOf(chains[i].right)), options);
        exactPaths[i] = exactChain(chains[i]);
        // The chain is filed under both its regions. The page and labels above `regionCount` get
        // no outline.
        for (int side : {chains[i].left, chains[i].right}) {
            if (side > 0 && side <= regionCount) chainsOf[std::size_t(side)].push_back(i);
        }
    }

    std::vector<RegionOutline> outlines(static_cast<std::size_t>(regionCount));
    std::vector<Paths> accepted(static_cast<std::size_t>(regionCount) + 1);
    std::vector<cv::Rect> acceptedBounds(static_cast<std::size_t>(regionCount) + 1);
    for (int region = 1; region <= regionCount; ++region) {
        const auto& ids = chainsOf[std::size_t(region)];
        // With the region on the right, outer rings wind positively and holes negatively. The
        // positive fill therefore leaves holes open and drops loops that simplification has turned
        // inside out.
        Paths area = clip(assembleRings(chains, simplifiedPaths, ids, region), {}, ClipperLib::ctUnion,
                          ClipperLib::pftPositive);
        const cv::Rect bounds = boundsOf(area);
        // Simplified boundaries may cross where a region is thinner than the tolerance;
        // earlier regions keep what they have.
        Paths earlier;
        for (int other = 1; other < region; ++other) {
            // A cheap test that spares most distant regions the costly polygon difference.
            if ((acceptedBounds[std::size_t(other)] & bounds).empty()) continue;
            earlier.insert(earlier.end(), accepted[std::size_t(other)].begin(), accepted[std::size_t(other)].end());
        }
        if (!earlier.empty()) area = clip(area, earlier, ClipperLib::ctDifference);
        ClipperLib::CleanPolygons(area);
        accepted[std::size_t(region)] = area;
        // The bounds were taken before the subtraction and cleaning, so they may be larger than
        // needed but still enclose what was accepted.
        acceptedBounds[std::size_t(region)] = bounds;

        RegionOutline& outline = outlines[std::size_t(region - 1)];
        Paths piecesScaled;
        // Some pieces may be dropped as too small, possibly all of them. The region then keeps an
        // empty list, which the caller has to handle.
        for (const Path& piece : convexPieces(area, options.maxCorners)) {
            Polygon finished = finishPiece(piece, options);
            if (finished.empty()) continue;
            Path back;
            for (const cv::Point2d& p : finished) {
                // The finished corners go back to Clipper units, so the score reflects the pieces
                // as delivered, including what finishPiece removed.
                back.push_back({cInt(std::lround(p.x * kScale)), cInt(std::lround(p.y * kScale))});
            }
            piecesScaled.push_back(std::move(back));
            outline.pieces.push_back(std::move(finished));
        }

        const Paths pixels = clip(assembleRings(chains, exactPaths, ids, region), {}, ClipperLib::ctUnion,
                                  ClipperLib::pftPositive);
        // Merging the pieces first keeps shared edges or overlaps from being counted twice.
        const Paths covered = clip(piecesScaled, {}, ClipperLib::ctUnion);
        outline.pixelArea = areaOf(pixels);
        outline.outlineArea = areaOf(covered);
        const double both = areaOf(clip(covered, pixels, ClipperLib::ctIntersection));
        const double either = areaOf(clip(covered, pixels, ClipperLib::ctUnion));
        // Intersection over union: 90 px2 in common out of 100 px2 covered by either gives 0.9. If
        // both are empty the score is 0 rather than a division by zero.
        outline.iou = either > 0 ? both / either : 0.0;
    }
    return outlines;
}

} // namespace modelc
