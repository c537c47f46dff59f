#include "tools/modelc/convex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>

namespace modelc {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Twice the signed area of the triangle a, b, c: positive when a -> b -> c turns the
// same way as a positive-area polygon. Exact: coordinates stay far below 2^30.
long long cross(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
    return (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
}

bool inTriangle(const IntPoint& p, const IntPoint& a, const IntPoint& b, const IntPoint& c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Drops repeated corners and corners on a straight line between their neighbours.
Path withoutStraightCorners(Path polygon) {
    bool changed = true;
    while (changed && polygon.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < polygon.size() && polygon.size() >= 3; ++i) {
            const std::size_t n = polygon.size();
            const IntPoint& prev = polygon[(i + n - 1) % n];
            const IntPoint& next = polygon[(i + 1) % n];
            if (polygon[i] == prev || cross(prev, polygon[i], next) == 0) {
                polygon.erase(polygon.begin() + std::ptrdiff_t(i));
                changed = true;
                --i;
            }
        }
    }
    return polygon;
}

std::vector<std::array<int, 3>> earClip(const Path& polygon) {
    const int n = int(polygon.size());
    std::vector<int> next(n), prev(n);
    for (int i = 0; i < n; ++i) {
        next[i] = (i + 1) % n;
        prev[i] = (i + n - 1) % n;
    }
    std::vector<std::array<int, 3>> triangles;
    auto isEar = [&](int b, bool strict) {
        const int a = prev[b], c = next[b];
        if (cross(polygon[a], polygon[b], polygon[c]) <= 0) return false;
        if (!strict) return true;
        for (int p = next[c]; p != a; p = next[p]) {
            const IntPoint& q = polygon[p];
            if (q == polygon[a] || q == polygon[b] || q == polygon[c]) continue;
            // Only corners that bend inwards can lie inside an ear.
            if (cross(polygon[prev[p]], q, polygon[next[p]]) > 0) continue;
            if (inTriangle(q, polygon[a], polygon[b], polygon[c])) return false;
        }
        return true;
    };
    int remaining = n;
    int current = 0;
    while (remaining > 3) {
        int ear = -1;
        // Strict pass first; a polygon that rounding left slightly degenerate still gets cut.
        for (bool strict : {true, false}) {
            int candidate = current;
            for (int tries = 0; tries < remaining; ++tries, candidate = next[candidate]) {
                if (isEar(candidate, strict)) {
                    ear = candidate;
                    break;
                }
            }
            if (ear >= 0) break;
        }
        if (ear < 0) ear = current; // only straight corners left
        const int a = prev[ear], c = next[ear];
        if (cross(polygon[a], polygon[ear], polygon[c]) > 0) triangles.push_back({a, ear, c});
        next[a] = c;
        prev[c] = a;
        --remaining;
        current = c;
    }
    const int a = current, b = next[a], c = next[b];
    if (cross(polygon[a], polygon[b], polygon[c]) > 0) triangles.push_back({a, b, c});
    return triangles;
}

// Lawson flips towards the constrained Delaunay triangulation: rounder triangles merge
// into fewer, larger convex pieces.
void improveTriangles(const Path& polygon, std::vector<std::array<int, 3>>& triangles) {
    const int n = int(polygon.size());
    auto key = [](int a, int b) { return (long long)a << 32 | (unsigned)b; };
    std::map<long long, int> owner; // directed edge -> triangle
    for (int t = 0; t < int(triangles.size()); ++t) {
        for (int i = 0; i < 3; ++i) owner[key(triangles[t][i], triangles[t][(i + 1) % 3])] = t;
    }
    auto inCircle = [&](int a, int b, int c, int d) { // d inside the circle through a, b, c (positive turn)
        const double ax = double(polygon[a].X - polygon[d].X), ay = double(polygon[a].Y - polygon[d].Y);
        const double bx = double(polygon[b].X - polygon[d].X), by = double(polygon[b].Y - polygon[d].Y);
        const double cx = double(polygon[c].X - polygon[d].X), cy = double(polygon[c].Y - polygon[d].Y);
        const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                           (cx * cx + cy * cy) * (ax * by - bx * ay);
        const double scale = (ax * ax + ay * ay) * (bx * bx + by * by) + (cx * cx + cy * cy) * (ax * ax + ay * ay);
        return det > 1e-9 * scale;
    };
    auto third = [&](int t, int u, int v) {
        for (int i = 0; i < 3; ++i) {
            const int w = triangles[t][i];
            if (w != u && w != v) return w;
        }
        return -1;
    };
    bool flipped = true;
    for (int round = 0; flipped && round < 4 * n; ++round) {
        flipped = false;
        for (int t = 0; t < int(triangles.size()); ++t) {
            for (int i = 0; i < 3; ++i) {
                const int u = triangles[t][i], v = triangles[t][(i + 1) % 3];
                if ((v - u + n) % n == 1 || (u - v + n) % n == 1) continue; // an edge of the polygon
                const auto other = owner.find(key(v, u));
                if (other == owner.end()) continue;
                const int s = other->second;
                const int a = third(t, u, v), b = third(s, u, v);
                // Triangle t is u, v, a and s is v, u, b; the flip makes a, u, b and b, v, a.
                if (!inCircle(u, v, a, b)) continue;
                if (cross(polygon[a], polygon[u], polygon[b]) <= 0 || cross(polygon[b], polygon[v], polygon[a]) <= 0) continue;
                for (int k = 0; k < 3; ++k) {
                    owner.erase(key(triangles[t][k], triangles[t][(k + 1) % 3]));
                    owner.erase(key(triangles[s][k], triangles[s][(k + 1) % 3]));
                }
                triangles[t] = {a, u, b};
                triangles[s] = {b, v, a};
                for (int k = 0; k < 3; ++k) {
                    owner[key(triangles[t][k], triangles[t][(k + 1) % 3])] = t;
                    owner[key(triangles[s][k], triangles[s][(k + 1) % 3])] = s;
                }
                flipped = true;
                break;
            }
        }
    }
}

long long edgeKey(int from, int to) { return (long long)from << 32 | (unsigned)to; }

} // namespace

namespace {

enum class MergeOrder { LongDiagonalsFirst, GrowLargestPieces };

// Merges neighbouring triangles across diagonals while the union stays convex and has at
// most maxCorners corners (Hertel-Mehlhorn with a corner limit).
std::vector<std::vector<int>> mergeTriangles(const Path& polygon, const std::vector<std::array<int, 3>>& triangles,
                                             int maxCorners, MergeOrder order) {
    const int n = int(polygon.size());
    std::vector<std::vector<int>> pieces;
    for (const auto& t : triangles) pieces.push_back({t[0], t[1], t[2]});
    std::vector<bool> alive(pieces.size(), true);

    // Which piece owns each directed edge; a diagonal appears once in each direction.
    std::map<long long, int> owner;
    auto own = [&](int p) {
        for (std::size_t i = 0; i < pieces[p].size(); ++i) {
            owner[edgeKey(pieces[p][i], pieces[p][(i + 1) % pieces[p].size()])] = p;
        }
    };
    auto disown = [&](int p) {
        for (std::size_t i = 0; i < pieces[p].size(); ++i) {
            owner.erase(edgeKey(pieces[p][i], pieces[p][(i + 1) % pieces[p].size()]));
        }
    };
    for (int p = 0; p < int(pieces.size()); ++p) own(p);

    auto area = [&](const std::vector<int>& piece) {
        double sum = 0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const IntPoint& a = polygon[piece[i]];
            const IntPoint& b = polygon[piece[(i + 1) % piece.size()]];
            sum += double(a.X) * double(b.Y) - double(b.X) * double(a.Y);
        }
        return sum / 2;
    };

    // Piece p joined across its edge u -> v with the piece q that has v -> u, when the
    // union is convex and small enough.
    auto merged = [&](int p, int q, int u, int v) -> std::optional<std::vector<int>> {
        const std::vector<int>& P = pieces[p];
        const std::vector<int>& Q = pieces[q];
        const auto iu = std::find(P.begin(), P.end(), u) - P.begin();
        const auto jv = std::find(Q.begin(), Q.end(), v) - Q.begin();
        std::vector<int> joined;
        for (std::size_t k = 0; k < P.size(); ++k) joined.push_back(P[(iu + 1 + k) % P.size()]); // v ... u
        for (std::size_t k = 1; k + 1 < Q.size(); ++k) joined.push_back(Q[(jv + 1 + k) % Q.size()]); // after u ... before v
        // Only the corners at u and v change; both must stay convex, and go when straight.
        std::vector<int> corners;
        for (std::size_t k = 0; k < joined.size(); ++k) {
            if (joined[k] != u && joined[k] != v) {
                corners.push_back(joined[k]);
                continue;
            }
            const IntPoint& a = polygon[joined[(k + joined.size() - 1) % joined.size()]];
            const IntPoint& c = polygon[joined[(k + 1) % joined.size()]];
            const long long turn = cross(a, polygon[joined[k]], c);
            if (turn < 0) return std::nullopt;
            if (turn > 0) corners.push_back(joined[k]);
        }
        if (int(corners.size()) > maxCorners) return std::nullopt;
        return corners;
    };
    auto absorb = [&](int p, int q, std::vector<int> corners) {
        disown(p);
        disown(q);
        pieces[p] = std::move(corners);
        own(p);
        alive[q] = false;
        pieces[q].clear();
    };

    if (order == MergeOrder::LongDiagonalsFirst) {
        struct Diagonal {
            int u, v;
            double length;
        };
        std::vector<Diagonal> diagonals;
        for (const auto& [key, piece] : owner) {
            const int u = int(key >> 32), v = int(key & 0xffffffff);
            if (u < v && (v - u) % n != 1 && (u - v + n) % n != 1 && owner.count(edgeKey(v, u))) {
                diagonals.push_back({u, v, std::hypot(double(polygon[u].X - polygon[v].X),
                                                      double(polygon[u].Y - polygon[v].Y))});
            }
        }
        std::sort(diagonals.begin(), diagonals.end(), [](const Diagonal& a, const Diagonal& b) {
            return a.length != b.length ? a.length > b.length : (a.u != b.u ? a.u < b.u : a.v < b.v);
        });
        for (const Diagonal& d : diagonals) {
            // A diagonal may have lost an end to a straight corner removed by an earlier merge.
            const auto forward = owner.find(edgeKey(d.u, d.v));
            const auto backward = owner.find(edgeKey(d.v, d.u));
            if (forward == owner.end() || backward == owner.end() || forward->second == backward->second) continue;
            if (auto corners = merged(forward->second, backward->second, d.u, d.v)) {
                absorb(forward->second, backward->second, std::move(*corners));
            }
        }
    } else {
        // The largest piece left takes in its largest mergeable neighbour until none
        // fits, then the next piece grows.
        std::vector<int> seeds(pieces.size());
        std::iota(seeds.begin(), seeds.end(), 0);
        std::sort(seeds.begin(), seeds.end(), [&](int a, int b) { return area(pieces[a]) > area(pieces[b]); });
        for (int p : seeds) {
            while (alive[p]) {
                int bestQ = -1;
                double bestArea = -1;
                std::vector<int> bestCorners;
                for (std::size_t i = 0; i < pieces[p].size(); ++i) {
                    const int u = pieces[p][i], v = pieces[p][(i + 1) % pieces[p].size()];
                    const auto other = owner.find(edgeKey(v, u));
                    if (other == owner.end() || other->second == p || !alive[other->second]) continue;
                    const int q = other->second;
                    auto corners = merged(p, q, u, v);
                    if (corners && area(pieces[q]) > bestArea) {
                        bestArea = area(pieces[q]);
                        bestQ = q;
                        bestCorners = std::move(*corners);
                    }
                }
                if (bestQ < 0) break;
                absorb(p, bestQ, std::move(bestCorners));
            }
        }
    }

    std::vector<std::vector<int>> result;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (alive[p]) result.push_back(std::move(pieces[p]));
    }
    return result;
}

} // namespace

std::vector<Path> convexPartition(const Path& input, int maxCorners) {
    Path polygon = withoutStraightCorners(input);
    if (polygon.size() < 3) return {};
    if (ClipperLib::Area(polygon) < 0) std::reverse(polygon.begin(), polygon.end());

    // No single triangulation and merge order wins everywhere; the polygons are small,
    // so several are tried and the fewest pieces kept.
    const std::vector<std::array<int, 3>> earTriangles = earClip(polygon);
    std::vector<std::array<int, 3>> flipped = earTriangles;
    const std::vector<std::array<int, 3>>& flippedTriangles = flipped;
    improveTriangles(polygon, flipped);
    std::vector<std::vector<int>> best;
    for (const auto* triangles : {&flippedTriangles, &earTriangles}) {
        for (MergeOrder order : {MergeOrder::LongDiagonalsFirst, MergeOrder::GrowLargestPieces}) {
            std::vector<std::vector<int>> pieces = mergeTriangles(polygon, *triangles, maxCorners, order);
            if (best.empty() || pieces.size() < best.size()) best = std::move(pieces);
        }
    }

    std::vector<Path> result;
    for (const std::vector<int>& piece : best) {
        Path path;
        for (int index : piece) path.push_back(polygon[index]);
        result.push_back(std::move(path));
    }
    return result;
}

namespace {

long long orient(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Whether the direction from polygon[j] to `towards` points into the polygon there.
bool opensInto(const Path& polygon, std::size_t j, const IntPoint& towards) {
    const std::size_t n = polygon.size();
    const IntPoint& prev = polygon[(j + n - 1) % n];
    const IntPoint& at = polygon[j];
    const IntPoint& next = polygon[(j + 1) % n];
    const bool afterPrev = orient(prev, at, towards) > 0;
    const bool beforeNext = orient(at, next, towards) > 0;
    return orient(prev, at, next) >= 0 ? afterPrev && beforeNext : afterPrev || beforeNext;
}

// Joins a hole (negative area) into a positive-area outline by a bridge from the hole's
// rightmost corner to a corner of the outline it can see (the ray cast of Eberly's
// triangulation by ear clipping), giving one outline that touches itself along the bridge.
bool bridgeHole(Path& outline, const Path& hole) {
    std::size_t m = 0;
    for (std::size_t i = 1; i < hole.size(); ++i) {
        if (hole[i].X > hole[m].X || (hole[i].X == hole[m].X && hole[i].Y < hole[m].Y)) m = i;
    }
    const IntPoint M = hole[m];
    // The nearest outline edge hit by the ray from M to the right.
    const std::size_t n = outline.size();
    double nearest = std::numeric_limits<double>::infinity();
    std::size_t hit = n;
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint& a = outline[i];
        const IntPoint& b = outline[(i + 1) % n];
        if ((a.Y > M.Y) == (b.Y > M.Y)) continue; // does not cross the ray's line
        const double x = double(a.X) + double(M.Y - a.Y) * double(b.X - a.X) / double(b.Y - a.Y);
        if (x >= double(M.X) && x < nearest) {
            nearest = x;
            hit = i;
        }
    }
    if (hit == n) return false;
    const IntPoint& a = outline[hit];
    const IntPoint& b = outline[(hit + 1) % n];
    IntPoint P = a.X > b.X ? a : b;
    if (a.Y == M.Y && double(a.X) == nearest) P = a;
    if (b.Y == M.Y && double(b.X) == nearest) P = b;
    // Reflex corners inside the triangle M, I, P may hide P; the one nearest the ray wins.
    const IntPoint I{ClipperLib::cInt(std::ceil(nearest)), M.Y};
    if (!(P == I)) {
        double bestSlope = std::numeric_limits<double>::infinity();
        double bestDistance = std::numeric_limits<double>::infinity();
        const IntPoint candidate = P;
        for (std::size_t i = 0; i < n; ++i) {
            const IntPoint& q = outline[i];
            if (q == candidate || q.X < M.X) continue;
            if (orient(outline[(i + n - 1) % n], q, outline[(i + 1) % n]) >= 0) continue; // not reflex
            const long long s1 = orient(M, I, q), s2 = orient(I, candidate, q), s3 = orient(candidate, M, q);
            const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
            if (!inside) continue;
            const double slope = std::abs(double(q.Y - M.Y)) / std::max(1.0, double(q.X - M.X));
            const double distance = std::hypot(double(q.X - M.X), double(q.Y - M.Y));
            if (slope < bestSlope || (slope == bestSlope && distance < bestDistance)) {
                bestSlope = slope;
                bestDistance = distance;
                P = q;
            }
        }
    }
    // Of several corners at P (an earlier bridge), take the one the bridge leaves inwards.
    std::size_t at = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (outline[i] == P && (at == n || opensInto(outline, i, M))) at = i;
        if (at == i && opensInto(outline, i, M)) break;
    }
    if (at == n) return false;
    Path joined(outline.begin(), outline.begin() + std::ptrdiff_t(at) + 1);
    for (std::size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(m + k) % hole.size()]);
    joined.insert(joined.end(), outline.begin() + std::ptrdiff_t(at), outline.end());
    outline = std::move(joined);
    return true;
}

void collectPieces(const Paths& area, int maxCorners, std::vector<Path>& out, int depth);

// A vertical cut through the middle of the first hole opens it; the halves have at least
// one hole fewer between them, so the recursion ends.
void cutThroughFirstHole(const ClipperLib::PolyNode& outer, int maxCorners, std::vector<Path>& out, int depth) {
    const Path& hole = outer.Childs[0]->Contour;
    cInt minX = hole[0].X, maxX = hole[0].X;
    for (const IntPoint& p : hole) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
    }
    const cInt cut = minX + (maxX - minX) / 2;
    cInt left = outer.Contour[0].X, right = left, top = outer.Contour[0].Y, bottom = top;
    for (const IntPoint& p : outer.Contour) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    Paths withHoles{outer.Contour};
    for (const ClipperLib::PolyNode* child : outer.Childs) withHoles.push_back(child->Contour);
    for (const auto& [from, to] : {std::pair{left - 1, cut}, std::pair{cut, right + 1}}) {
        const Path half{{from, top - 1}, {to, top - 1}, {to, bottom + 1}, {from, bottom + 1}};
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPaths(withHoles, ClipperLib::ptSubject, true);
        clipper.AddPath(half, ClipperLib::ptClip, true);
        Paths part;
        clipper.Execute(ClipperLib::ctIntersection, part, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        collectPieces(part, maxCorners, out, depth + 1);
    }
}

void partitionNode(const ClipperLib::PolyNode& outer, int maxCorners, std::vector<Path>& out, int depth) {
    if (outer.ChildCount() == 0 || depth > 64) {
        for (Path& piece : convexPartition(outer.Contour, maxCorners)) out.push_back(std::move(piece));
        return;
    }
    // Holes are bridged into the outline, rightmost first, so that each bridge can only
    // meet the outline or holes already joined.
    Path outline = outer.Contour;
    if (ClipperLib::Area(outline) < 0) std::reverse(outline.begin(), outline.end());
    std::vector<Path> holes;
    for (const ClipperLib::PolyNode* child : outer.Childs) {
        holes.push_back(child->Contour);
        if (ClipperLib::Area(holes.back()) > 0) std::reverse(holes.back().begin(), holes.back().end());
    }
    auto maxX = [](const Path& p) {
        cInt x = p[0].X;
        for (const IntPoint& q : p) x = std::max(x, q.X);
        return x;
    };
    std::sort(holes.begin(), holes.end(), [&](const Path& a, const Path& b) { return maxX(a) > maxX(b); });
    bool bridged = true;
    for (const Path& hole : holes) bridged = bridged && bridgeHole(outline, hole);
    if (bridged) {
        std::vector<Path> pieces = convexPartition(outline, maxCorners);
        double piecesArea = 0, area = ClipperLib::Area(outer.Contour);
        for (const Path& piece : pieces) piecesArea += ClipperLib::Area(piece);
        for (const ClipperLib::PolyNode* child : outer.Childs) area += ClipperLib::Area(child->Contour);
        // Ear clipping of the bridged outline must tile it exactly; if rounding broke that,
        // fall back to cutting.
        if (std::abs(piecesArea - area) <= 1e-9 * std::abs(area)) {
            for (Path& piece : pieces) out.push_back(std::move(piece));
            return;
        }
    }
    cutThroughFirstHole(outer, maxCorners, out, depth);
}

void collectPieces(const Paths& area, int maxCorners, std::vector<Path>& out, int depth) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(area, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    // Outer contours sit at even depths of the tree; islands inside holes are outers too.
    std::vector<const ClipperLib::PolyNode*> pending(tree.Childs.begin(), tree.Childs.end());
    while (!pending.empty()) {
        const ClipperLib::PolyNode* node = pending.back();
        pending.pop_back();
        if (!node->IsHole()) partitionNode(*node, maxCorners, out, depth);
        for (const ClipperLib::PolyNode* child : node->Childs) pending.push_back(child);
    }
}

} // namespace

std::vector<Path> convexPieces(const Paths& area, int maxCorners) {
    // The caller's winding rule (positive) is applied once; after that every path is a
    // simple outer contour or hole and non-zero filling is exact.
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(area, ClipperLib::ptSubject, true);
    Paths filled;
    clipper.Execute(ClipperLib::ctUnion, filled, ClipperLib::pftPositive, ClipperLib::pftPositive);
    std::vector<Path> out;
    collectPieces(filled, maxCorners, out, 0);
    return out;
}

} // namespace modelc
