/*
 * Packs rectangles into a fixed sheet by trying six sort orders with five placement heuristics
 * each, so at most thirty attempts. An attempt starts with an empty bin, feeds it the padded sizes
 * in sorted order and is given up at the first size that finds no room. The bin recomputes its
 * free list after each placement, so later items depend on the earlier ones. The first attempt
 * that places everything is returned, even if a later one would be tighter.
 */
#include "tools/modelc/pack.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <numeric>

namespace modelc {

namespace {

enum class Heuristic { BestShortSideFit, BestLongSideFit, BestAreaFit, BottomLeft, ContactPoint };

// Maximal-rectangles bin: the free space is kept as the list of all maximal free
// rectangles, which may overlap one another.
class MaxRectsBin {
public:
    explicit MaxRectsBin(cv::Size size) : size_(size) { free_.push_back({0, 0, size.width, size.height}); }

    // Tries the item in the top-left corner of each free rectangle that can hold it. The lowest
    // primary score wins, then the lowest secondary; on a full tie the earlier rectangle stays.
    // When nothing fits, the bin is left unchanged.
    std::optional<cv::Point> insert(cv::Size item, Heuristic heuristic) {
        long long bestPrimary = LLONG_MAX, bestSecondary = LLONG_MAX;
        std::optional<cv::Rect> best;
        for (const cv::Rect& space : free_) {
            if (space.width < item.width || space.height < item.height) continue;
            const cv::Rect placed{space.x, space.y, item.width, item.height};
            long long primary = 0, secondary = 0;
            const long long leftW = space.width - item.width, leftH = space.height - item.height;
            switch (heuristic) {
            case Heuristic::BestShortSideFit:
                primary = std::min(leftW, leftH);
                secondary = std::max(leftW, leftH);
                break;
            case Heuristic::BestLongSideFit:
                primary = std::max(leftW, leftH);
                secondary = std::min(leftW, leftH);
                break;
            case Heuristic::BestAreaFit:
                primary = space.area() - placed.area();
                secondary = std::min(leftW, leftH);
                break;
            case Heuristic::BottomLeft:
                // With y down, the smallest bottom edge lies nearest the sheet's top: a 4 px high
                // item scores 4 at y 0 and 10 at y 6, so y 0 wins.
                primary = placed.y + placed.height;
                secondary = placed.x;
                break;
            case Heuristic::ContactPoint:
                // More contact is better while the comparison looks for the minimum, hence the
                // minus sign.
                primary = -contact(placed);
                secondary = placed.y;
                break;
            }
            if (primary < bestPrimary || (primary == bestPrimary && secondary < bestSecondary)) {
                bestPrimary = primary;
                bestSecondary = secondary;
                best = placed;
            }
        }
        if (!best) return std::nullopt;
        place(*best);
        return best->tl();
    }

private:
    // Adds up the lengths along which r touches bin walls and placed rectangles. A 10x5 item at
    // (0, 0) in a 100x100 bin scores 5 + 10 = 15; a neighbour starting at x 10 and spanning y 2 to
    // 8 adds min(8, 5) - max(2, 0) = 3.
    long long contact(const cv::Rect& r) const {
        long long score = 0;
        if (r.x == 0 || r.x + r.width == size_.width) score += r.height;
        if (r.y == 0 || r.y + r.height == size_.height) score += r.width;
        for (const cv::Rect& u : used_) {
            if (u.x == r.x + r.width || u.x + u.width == r.x) {
                score += std::max(0, std::min(u.y + u.height, r.y + r.height) - std::max(u.y, r.y));
            }
            if (u.y == r.y + r.height || u.y + u.height == r.y) {
                score += std::max(0, std::min(u.x + u.width, r.x + r.width) - std::max(u.x, r.x));
            }
        }
        return score;
    }

    // Cuts the placed rectangle out of all free rectangles it overlaps, not just the chosen one.
    // The remaining strips keep their full length: 30x20 placed in the corner of a free 100x100
    // leaves 70x100 at (30, 0) and 100x80 at (0, 20), which share a 70x80 area.
    void place(const cv::Rect& placed) {
        std::vector<cv::Rect> next;
        for (const cv::Rect& space : free_) {
            if ((space & placed).empty()) {
                next.push_back(space);
                continue;
            }
            // The parts of the free rectangle on each side of the placed one.
            if (placed.x > space.x) next.push_back({space.x, space.y, placed.x - space.x, space.height});
            if (placed.x + placed.width < space.x + space.width) {
                next.push_back({placed.x + placed.width, space.y, space.x + space.width - placed.x - placed.width,
                                space.height});
            }
            if (placed.y > space.y) next.push_back({space.x, space.y, space.width, placed.y - space.y});
            if (placed.y + placed.height < space.y + space.height) {
                next.push_back({space.x, placed.y + placed.height, space.width,
                                space.y + space.height - placed.y - placed.height});
            }
        }
        // Drop free rectangles contained in others.
        free_.clear();
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool contained = false;
            for (std::size_t j = 0; j < next.size() && !contained; ++j) {
                if (i == j) continue;
                const bool inside = (next[i] & next[j]) == next[i];
                // Of several equal rectangles the one with the lowest index survives; without the
                // index test they would remove each other and the space would be lost.
                contained = inside && (next[i] != next[j] || j < i);
            }
            if (!contained) free_.push_back(next[i]);
        }
        used_.push_back(placed);
    }

    cv::Size size_;
    std::vector<cv::Rect> free_;
    std::vector<cv::Rect> used_;
};

} // namespace

// With a sheet 100 wide and padding 2 the bin is 102 wide: two 49 px items become 51 each and land
// at x 0 and 51, so the gap is 2 px and the second ends at 100. An empty list gives an empty
// result, not nullopt.
std::optional<std::vector<cv::Point>> packRects(const std::vector<cv::Size>& sizes, cv::Size sheet, int padding) {
    // Padding goes to the right and bottom of every rectangle; the sheet grows by the
    // same amount so that rectangles may still touch its right and bottom edges.
    const cv::Size bin{sheet.width + padding, sheet.height + padding};
    std::vector<cv::Size> padded;
    for (const cv::Size& s : sizes) {
        if (s.width + padding > bin.width || s.height + padding > bin.height) return std::nullopt;
        padded.push_back({s.width + padding, s.height + padding});
    }

    using Order = std::function<bool(const cv::Size&, const cv::Size&)>;
    const std::vector<Order> orders = {
        [](const cv::Size& a, const cv::Size& b) { return a.area() > b.area(); },
        [](const cv::Size& a, const cv::Size& b) { return std::max(a.width, a.height) > std::max(b.width, b.height); },
        [](const cv::Size& a, const cv::Size& b) { return a.height != b.height ? a.height > b.height : a.width > b.width; },
        [](const cv::Size& a, const cv::Size& b) { return a.width != b.width ? a.width > b.width : a.height > b.height; },
        [](const cv::Size& a, const cv::Size& b) { return a.width + a.height > b.width + b.height; },
        [](const cv::Size& a, const cv::Size& b) { return std::min(a.width, a.height) > std::min(b.width, b.height); },
    };
    const Heuristic heuristics[] = {Heuristic::BestShortSideFit, Heuristic::BestAreaFit, Heuristic::BottomLeft,
                                    Heuristic::ContactPoint, Heuristic::BestLongSideFit};

    for (const Order& order : orders) {
        std::vector<std::size_t> sequence(sizes.size());
        std::iota(sequence.begin(), sequence.end(), 0);
        // Sorting indices instead of sizes lets positions be filled in input order, and stability
        // makes the result repeatable when sizes compare equal.
        std::stable_sort(sequence.begin(), sequence.end(),
                         [&](std::size_t a, std::size_t b) { return order(padded[a], padded[b]); });
        for (Heuristic heuristic : heuristics) {
            MaxRectsBin packer(bin);
            std::vector<cv::Point> positions(sizes.size());
            bool fits = true;
            for (std::size_t index : sequence) {
                const auto at = packer.insert(padded[index], heuristic);
                if (!at) {
                    fits = false;
                    break;
                }
                positions[index] = *at;
            }
            if (fits) return positions;
        }
    }
    return std::nullopt;
}

} // namespace modelc
