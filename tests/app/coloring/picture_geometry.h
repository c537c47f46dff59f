#pragma once
// Where a compiled picture's regions lie on the board, worked out from the model
// files the way the board places them: the canvas fitted into the picture box
// (0.75 W × 0.8 H, centred at W / 2, 0.575 H) and the outline polygons scaled with
// it. Tests find points inside regions with it instead of hard-coding coordinates,
// so they hold when a picture is redrawn.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/display/sheet_description.h"
#include "engine/physics/outline_description.h"
#include "engine/sys/files.h"

namespace app::test {

class PictureGeometry {
public:
    struct Piece {
        std::string frame;
        std::vector<engine::Vec2> corners;  ///< content units
        float area = 0;
        engine::Vec2 centroid;
    };

    static std::optional<PictureGeometry> load(const std::filesystem::path& resources, int id,
                                               engine::ContentSize area) {
        std::string folder = "Resource/Images/Coloring_Models/" + std::to_string(id) + "/";
        auto sheetText = engine::readWholeFile(resources / (folder + "model"));
        auto outlineText = engine::readWholeFile(resources / (folder + "modelPhysics"));
        if (!sheetText || !outlineText) return std::nullopt;
        auto sheet = engine::parseSheetDescription(*sheetText);
        auto outlines = engine::parseOutlineDescription(*outlineText);
        if (!sheet || !outlines) return std::nullopt;
        PictureGeometry g;
        g.id = id;
        g.frames = sheet.value().sheet.frames.size();
        engine::Vec2 canvas = sheet.value().canvasSize(1);
        float bw = 0.75f * area.width, bh = 0.8f * area.height;
        g.centre = {area.width / 2, 0.575f * area.height};
        g.scale = std::min(bw / canvas.x, bh / canvas.y);
        for (std::size_t i = 1; i < g.frames; ++i) {
            std::string name = frameName(id, i);
            for (const engine::FixtureDef& f : outlines.value().get(name)) {
                Piece p{name, {}, 0, {}};
                for (std::size_t k = 0; k + 1 < f.shape.size(); k += 2) {
                    p.corners.push_back({g.centre.x + g.scale * f.shape[k], g.centre.y + g.scale * f.shape[k + 1]});
                }
                float a = 0, cx = 0, cy = 0;
                for (std::size_t k = 0; k < p.corners.size(); ++k) {
                    engine::Vec2 u = p.corners[k], v = p.corners[(k + 1) % p.corners.size()];
                    float cross = u.x * v.y - v.x * u.y;
                    a += cross;
                    cx += (u.x + v.x) * cross;
                    cy += (u.y + v.y) * cross;
                }
                p.area = std::abs(a) / 2;
                p.centroid = {cx / (3 * a), cy / (3 * a)};
                g.pieces.push_back(std::move(p));
            }
        }
        return g;
    }

    static std::string frameName(int id, std::size_t frame) {
        return std::to_string(id) + "_" + (frame < 10 ? "0" : "") + std::to_string(frame);
    }

    /// The region whose outline holds `p`, if any.
    std::optional<std::string> regionAt(engine::Vec2 p) const {
        for (const Piece& piece : pieces) {
            if (inside(piece.corners, p)) return piece.frame;
        }
        return std::nullopt;
    }

    /// A point of `frame` with a margin of `margin` units to any other region or the page.
    std::optional<engine::Vec2> pointInside(const std::string& frame, float margin = 2.5f) const {
        std::vector<const Piece*> own;
        for (const Piece& p : pieces) {
            if (p.frame == frame) own.push_back(&p);
        }
        std::sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->area > b->area; });
        for (const Piece* p : own) {
            if (solidly(frame, p->centroid, margin)) return p->centroid;
        }
        return std::nullopt;
    }

    /// The largest region (by outline area) other than `except`, that has a solid inside point.
    std::vector<std::string> regionsBySize() const {
        std::vector<std::pair<float, std::string>> sizes;
        for (const Piece& p : pieces) {
            auto it = std::find_if(sizes.begin(), sizes.end(), [&](auto& s) { return s.second == p.frame; });
            if (it == sizes.end()) sizes.push_back({p.area, p.frame});
            else it->first += p.area;
        }
        std::sort(sizes.begin(), sizes.end(), [](auto& a, auto& b) { return a.first > b.first; });
        std::vector<std::string> out;
        for (auto& s : sizes) out.push_back(s.second);
        return out;
    }

    /// Along the segment from `from` to `to`, the regions met in order (runs collapsed,
    /// empty space left out).
    std::vector<std::string> regionsAlong(engine::Vec2 from, engine::Vec2 to, float step = 0.25f) const {
        std::vector<std::string> out;
        float length = std::hypot(to.x - from.x, to.y - from.y);
        int n = std::max(1, static_cast<int>(length / step));
        for (int i = 0; i <= n; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(n);
            engine::Vec2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            // The probe has a radius of 1: count what lies within it too.
            for (engine::Vec2 d : {engine::Vec2{0, 0}, {1.5f, 0}, {-1.5f, 0}, {0, 1.5f}, {0, -1.5f}}) {
                if (auto r = regionAt(p + d); r && (out.empty() || out.back() != *r)) {
                    if (std::find(out.begin(), out.end(), *r) == out.end()) out.push_back(*r);
                }
            }
        }
        return out;
    }

    /// A point of empty space from which a straight stroke reaches `frame` first.
    std::optional<engine::Vec2> emptyPointBefore(const std::string& frame) const {
        auto target = pointInside(frame);
        if (!target) return std::nullopt;
        for (int k = 0; k < 32; ++k) {
            float angle = static_cast<float>(k) * 3.14159265f / 16;
            engine::Vec2 dir{std::cos(angle), std::sin(angle)};
            for (float d = 3; d < 200; d += 1) {
                engine::Vec2 p = *target + dir * d;
                if (p.x < 75 || p.y < 60 || p.x > 2 * centre.x - 75 || p.y > 2 * centre.y * 0.87f) break;
                if (!empty(p, 3)) continue;
                auto met = regionsAlong(p, *target);
                if (met.size() == 1 && met[0] == frame) return p;
                break;
            }
        }
        return std::nullopt;
    }

    int id = 0;
    std::size_t frames = 0;
    engine::Vec2 centre;
    float scale = 1;
    std::vector<Piece> pieces;

private:
    static bool inside(const std::vector<engine::Vec2>& poly, engine::Vec2 p) {
        int sign = 0;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            engine::Vec2 u = poly[k], v = poly[(k + 1) % poly.size()];
            float cross = (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
            int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
            if (s == 0) continue;
            if (sign == 0) sign = s;
            else if (s != sign) return false;
        }
        return true;
    }
    bool solidly(const std::string& frame, engine::Vec2 p, float margin) const {
        for (float dx : {-margin, 0.0f, margin}) {
            for (float dy : {-margin, 0.0f, margin}) {
                auto r = regionAt({p.x + dx, p.y + dy});
                if (!r || *r != frame) return false;
            }
        }
        return true;
    }
    bool empty(engine::Vec2 p, float margin) const {
        for (float dx : {-margin, 0.0f, margin}) {
            for (float dy : {-margin, 0.0f, margin}) {
                if (regionAt({p.x + dx, p.y + dy})) return false;
            }
        }
        return true;
    }
};

}  // namespace app::test
