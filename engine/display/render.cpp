#include "engine/display/render.h"

#include <algorithm>
#include <cmath>

#include "engine/display/frame_fingerprint.h"
#include "engine/display/texture.h"
#include "engine/platform/sdl.h"

namespace engine {
namespace {

SDL_Vertex vertex(Vec2 p, SDL_Color c, float u = 0, float v = 0) { return SDL_Vertex{{p.x, p.y}, c, {u, v}}; }

// Clamps to 0..1 and rounds to the nearest step: 0.5 gives 127.5, which becomes 128.
std::uint8_t channel(double v) {
    if (!(v >= 0)) return 0;  // NaN too
    return static_cast<std::uint8_t>(std::lround(std::min(v, 1.0) * 255.0));
}



// The angle of step i of a circle of `segments` steps; one formula for fills and outlines.
float circleAngle(int i, int segments) {
    return static_cast<float>(2 * M_PI) * static_cast<float>(i) / static_cast<float>(segments);
}

}  // namespace

int pixelInt(double v) {
    // Casting a value outside int's range, or NaN, is undefined; values that reach
    // rendering from a saved file can be either.
    constexpr double kFarthest = kFarthestPixel;
    // NaN has to be caught first, because std::clamp would hand it through to the cast.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -kFarthest, kFarthest));
}

bool HiddenCells::hides(Rect pixels) const {
    if (!(pixels.x1 > pixels.x0) || !(pixels.y1 > pixels.y0)) return false;
    const float cell = static_cast<float>(kCell);
    const float c0 = std::floor(pixels.x0 / cell), c1 = std::ceil(pixels.x1 / cell);
    const float r0 = std::floor(pixels.y0 / cell), r1 = std::ceil(pixels.y1 / cell);
    if (!(c0 >= 0) || !(r0 >= 0) || !(c1 <= static_cast<float>(columns)) || !(r1 <= static_cast<float>(rows))) return false;
    for (int r = static_cast<int>(r0); r < static_cast<int>(r1); ++r) {
        for (int c = static_cast<int>(c0); c < static_cast<int>(c1); ++c) {
            if (!cells[static_cast<std::size_t>(r * columns + c)]) return false;
        }
    }
    return true;
}

SDL_Color toSdl(Color c, float alpha) { return SDL_Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }

void RenderContext::noteContentVersion(std::uint64_t version) {
    if (fingerprint_) fingerprint_->add(version);
}

struct RenderContext::Vertices : std::vector<SDL_Vertex> {};

void RenderContext::emitTriangles(TextureHandle handle) {
    const SDL_Vertex* vertices = vertices_->data();
    const std::size_t count = vertices_->size();
    SDL_Texture* texture = sdl(handle);
    if (count == 0) return;
    if (fingerprint_) {
        fingerprint_->add(reinterpret_cast<std::uintptr_t>(texture));
        fingerprint_->add(vertices, count * sizeof(SDL_Vertex));
        return;
    }
    // Untextured triangles of one call share one colour; textured ones blend by their texture's mode.
    bool opaque = !texture && vertices[0].color.a == 255;
    if (!opaque) ++translucentDraws_;
    if (!texture) {
        bool overwrite = opaque && opaqueGeometry == OpaqueGeometry::Overwrite;
        SDL_SetRenderDrawBlendMode(sdl(renderer_), overwrite ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    if (measureDrawnBounds) {
        Rect& r = drawnBounds_;
        if (!anyDrawn_) r = Rect{vertices[0].position.x, vertices[0].position.y, vertices[0].position.x, vertices[0].position.y};
        anyDrawn_ = true;
        for (std::size_t i = 0; i < count; ++i) {
            r.x0 = std::min(r.x0, vertices[i].position.x);
            r.y0 = std::min(r.y0, vertices[i].position.y);
            r.x1 = std::max(r.x1, vertices[i].position.x);
            r.y1 = std::max(r.y1, vertices[i].position.y);
        }
    }
    SDL_RenderGeometry(sdl(renderer_), texture, vertices, static_cast<int>(count), nullptr, 0);
}

void RenderContext::fillSmoothCircle(Vec2 centre, float radius, const Affine& world, Color color) {
    if (color.a <= 0 || !(radius > 0)) return;
    const float pixelRadius = radius * std::sqrt(std::abs(world.determinant()));
    const Vec2 c = world.apply(centre);
    std::shared_ptr<Texture> disc;
    // Its pixels fall on the target's: the sub-pixel part of the centre is in the texture.
    const float fx = std::floor(c.x), fy = std::floor(c.y);
    if (textures && std::isfinite(pixelRadius) && std::isfinite(fx) && std::isfinite(fy)) {
        disc = textures->softDisc(pixelRadius, c.x - fx, c.y - fy);
    }
    if (!disc) {
        fillEllipse(centre, radius, radius, world, color);  // no texture to be had: a hard edge
        return;
    }
    // One tinted copy of a soft disc: rims of blended triangles cost several times more.
    // The texture's outermost texels are clear (it has a pixel of room all round), and
    // the software renderer blends every texel it is given: those are left out.
    const int side = disc->pixelWidth();
    const int margin = softCopy == SoftCopy::Trimmed && side > 2 ? 1 : 0;
    const float x0 = fx - static_cast<float>(side / 2 - margin), y0 = fy - static_cast<float>(side / 2 - margin);
    const float shown = static_cast<float>(side - 2 * margin);
    drawTexture(*disc, PixelRect{margin, margin, side - 2 * margin, side - 2 * margin}, Rect{x0, y0, x0 + shown, y0 + shown},
                Affine{}, color);
}

void RenderContext::strokeSmoothSegment(Vec2 a, Vec2 b, float width, const Affine& world, Color color) {
    if (color.a <= 0 || !(width > 0)) return;
    const Vec2 pa = world.apply(a), pb = world.apply(b);
    const Vec2 d = pb - pa;
    const float length = std::hypot(d.x, d.y);
    const float half = width / 2 * std::sqrt(std::abs(world.determinant()));
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(half) || !std::isfinite(pa.x) ||
        !std::isfinite(pa.y)) {
        return;
    }
    std::shared_ptr<Texture> band = textures ? textures->softBand(half) : nullptr;
    if (!band) {
        strokePolyline({a, b}, false, width, world, color);  // no texture to be had: a hard edge
        return;
    }
    // A soft band laid along the segment, as two textured triangles. Their corners sit
    // on whole pixels (the software renderer would cut them there anyway) and each
    // corner's texture row is its true distance from the middle, so the fade lands
    // where the segment's edges are to a fraction of a pixel.
    const float reach = TextureCache::softBandReach(half);
    const Vec2 n{-d.y / length, d.x / length};
    const SDL_Color c = toSdl(color);
    if (n.x == 0 || n.y == 0) {
        strokeSmoothUprightSegment(pa, pb, half, color);
        return;
    }
    auto corner = [&](Vec2 p) {
        const Vec2 q{std::floor(p.x), std::floor(p.y)};
        const float across = (q.x - pa.x) * n.x + (q.y - pa.y) * n.y;
        return vertex(q, c, 0.5f, std::clamp((across + reach) / (2 * reach), 0.0f, 1.0f));
    };
    const SDL_Vertex v0 = corner(pa + n * reach), v1 = corner(pb + n * reach);
    const SDL_Vertex v2 = corner(pb - n * reach), v3 = corner(pa - n * reach);
    vertices_->assign({v0, v1, v2, v0, v2, v3});
    band->useSampling(renderer_, Texture::Sampling::Linear);
    emitTriangles(band->native());
}

void RenderContext::strokeSmoothUprightSegment(Vec2 pa, Vec2 pb, float half, Color color) {
    // Level or plumb: a renderer copies such a band's texture by whole rows, which would
    // move its fade. Its pixels are three rectangles instead: the rows it covers whole,
    // and the two it covers in part, each at the share of it that it covers.
    const bool level = pa.y == pb.y;
    const float middle = level ? pa.y : pa.x;
    const float from = std::floor(std::min(level ? pa.x : pa.y, level ? pb.x : pb.y));
    const float to = std::floor(std::max(level ? pa.x : pa.y, level ? pb.x : pb.y)) + 1;
    const float lo = middle - half, hi = middle + half;
    const float inner0 = std::ceil(lo), inner1 = std::floor(hi);
    auto strip = [&](float a, float b, float share) {
        if (b <= a || share <= 0) return;
        Color part = color;
        part.a *= std::min(1.0f, share);
        fillRect(level ? Rect{from, a, to, b} : Rect{a, from, b, to}, Affine{}, part);
    };
    if (inner1 < inner0) {  // thinner than a pixel, within one row
        strip(std::floor(lo), std::floor(lo) + 1, hi - lo);
        return;
    }
    strip(inner0, inner1, 1);
    strip(inner0 - 1, inner0, inner0 - lo);
    strip(inner1, inner1 + 1, hi - inner1);
}

// Three segments for every four pixels of radius, within 8 to 128: a radius of 40 gives 30, a
// radius of 4 gives 3 and is raised to 8, and from about 170 upwards it stays at 128.
int RenderContext::segmentsFor(float pixelRadius) const {
    constexpr int kFewest = 8, kMost = 128;
    if (std::isnan(pixelRadius)) return kFewest;
    return std::clamp(pixelInt(std::ceil(pixelRadius * 0.75f)), kFewest, kMost);
}

RenderContext::RenderContext(RendererHandle handle, float pixelsPerUnit)
    : renderer_(handle), pixelsPerUnit_(pixelsPerUnit), vertices_(std::make_unique<Vertices>()) {
    SDL_Renderer* renderer = sdl(handle);
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    int w = 0, h = 0;
    if (SDL_GetRenderTarget(renderer)) {
        // A target may use only part of its texture: its pixels are the viewport's.
        SDL_Rect viewport{0, 0, 0, 0};
        SDL_RenderGetViewport(renderer, &viewport);
        w = viewport.w;
        h = viewport.h;
    } else {
        SDL_GetRendererOutputSize(renderer, &w, &h);
    }
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    targetPixels_ = Rect{0, 0, static_cast<float>(w) / (sx > 0 ? sx : 1), static_cast<float>(h) / (sy > 0 ? sy : 1)};
}

Rect RenderContext::visiblePixels() const {
    if (clips_.empty()) return targetPixels_;
    const PixelRect& r = clips_.back();
    return Rect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.w), static_cast<float>(r.y + r.h)};
}

RenderContext::~RenderContext() = default;

void RenderContext::drawTexture(const Texture& texture, PixelRect source, Rect local, const Affine& world, Color tint) {
    if (!texture.native() || tint.a <= 0) return;
    // A texture magnified far past the screen (a zoomed picture) is cut to the texels
    // that land on it: the rest would be scaled only to be thrown away. Cuts fall on
    // whole texels, so what remains lands exactly where it did.
    const Rect shown = world.apply(local);
    const Rect visible = visiblePixels();
    const float shownArea = shown.width() * shown.height(), visibleArea = visible.width() * visible.height();
    if (!fingerprint_ && world.b == 0 && world.c == 0 && world.a > 0 && world.d > 0 && source.w > 0 &&
        source.h > 0 && local.width() > 0 && local.height() > 0 && shownArea > 2 * visibleArea) {
        if (shown.x1 <= visible.x0 || shown.x0 >= visible.x1 || shown.y1 <= visible.y0 || shown.y0 >= visible.y1) return;
        auto cut = [](int first, int count, float from, float to, float lo, float hi, float& localFrom, float& localTo,
                      int& outFirst, int& outCount) {
            const float perTexel = (to - from) / static_cast<float>(count);
            const int t0 = std::max(0, static_cast<int>(std::floor((lo - from) / perTexel)) - 1);
            const int t1 = std::min(count, static_cast<int>(std::ceil((hi - from) / perTexel)) + 1);
            outFirst = first + t0;
            outCount = std::max(0, t1 - t0);
            const float localPerTexel = (localTo - localFrom) / static_cast<float>(count);
            const float base = localFrom;
            localFrom = base + static_cast<float>(t0) * localPerTexel;
            localTo = base + static_cast<float>(t1) * localPerTexel;
        };
        PixelRect cropped = source;
        Rect part = local;
        cut(source.x, source.w, shown.x0, shown.x1, visible.x0, visible.x1, part.x0, part.x1, cropped.x, cropped.w);
        cut(source.y, source.h, shown.y0, shown.y1, visible.y0, visible.y1, part.y0, part.y1, cropped.y, cropped.h);
        if (cropped.w <= 0 || cropped.h <= 0) return;
        source = cropped;
        local = part;
    }
    float tw = static_cast<float>(texture.pixelWidth()), th = static_cast<float>(texture.pixelHeight());
    // The software renderer turns an upright quad back into a copy of whole texels,
    // truncating u × width: 45 / 1168 × 1168 comes back as 44.999996, a texel short,
    // and the copy becomes a stretch. There inner edges are nudged by 1/64 texel,
    // which keeps them on their texel. The outer edges need no nudge and stay exactly
    // 0 and 1: past them it no longer copies whole texels. A GPU samples the exact
    // coordinates, where a nudge would blend in 1/64 of the neighbouring texel.
    const float nudge = software_ ? 1.0f / 64 : 0.0f;
    auto edge = [nudge](int texel, float size) {
        float t = static_cast<float>(texel);
        return texel > 0 && t < size ? (t + nudge) / size : t / size;
    };
    const SDL_Color c = toSdl(tint);
    auto quad = [&](PixelRect from, Rect to) {
        float u0 = edge(from.x, tw), v0 = edge(from.y, th);
        float u1 = edge(from.x + from.w, tw), v1 = edge(from.y + from.h, th);
        Vec2 p0 = world.apply(Vec2{to.x0, to.y0}), p1 = world.apply(Vec2{to.x1, to.y0});
        Vec2 p2 = world.apply(Vec2{to.x1, to.y1}), p3 = world.apply(Vec2{to.x0, to.y1});
        vertices_->insert(vertices_->end(), {vertex(p0, c, u0, v0), vertex(p1, c, u1, v0), vertex(p2, c, u1, v1),
                                           vertex(p0, c, u0, v0), vertex(p2, c, u1, v1), vertex(p3, c, u0, v1)});
    };
    vertices_->clear();
    if (software_ || fingerprint_) {
        quad(source, local);
        emitTriangles(texture.native());
        return;
    }
    // On a GPU renderer (and on software OpenGL, where every pixel is costly):
    // - one texel on one whole pixel is sampled nearest, which gives the pixels that
    //   filtering gives there, at a fraction of its cost;
    // - an opaque texture at full tint is copied, not blended;
    // - tiles that are clear, texel margins included, are not drawn at all.
    const bool upright = world.b == 0 && world.c == 0 && world.a > 0 && world.d > 0;
    const Rect px = world.apply(local);
    auto whole = [](float v) { return std::abs(v - std::round(v)) < 1e-3f; };
    const bool oneToOne = upright && std::abs(px.width() - static_cast<float>(source.w)) < 1e-3f &&
                          std::abs(px.height() - static_cast<float>(source.h)) < 1e-3f && whole(px.x0) && whole(px.y0);
    texture.useSampling(renderer_, oneToOne ? Texture::Sampling::Nearest : Texture::Sampling::Linear);
    const Texture::Coverage& coverage = texture.coverage();
    const bool copy = coverage.opaque && c.a == 255;
    if (upright && (!coverage.opaque || hidden) && coverage.columns > 0 && source.w > 0 && source.h > 0) {
        constexpr int T = Texture::kTile;
        const float perX = local.width() / static_cast<float>(source.w), perY = local.height() / static_cast<float>(source.h);
        const int firstColumn = std::max(0, source.x / T), lastColumn = std::min(coverage.columns - 1, (source.x + source.w - 1) / T);
        const int firstRow = std::max(0, source.y / T), lastRow = std::min(coverage.rows - 1, (source.y + source.h - 1) / T);
        auto localOf = [&](int x0, int y0, int x1, int y1) {
            return Rect{local.x0 + static_cast<float>(x0 - source.x) * perX, local.y0 + static_cast<float>(y0 - source.y) * perY,
                        local.x0 + static_cast<float>(x1 - source.x) * perX, local.y0 + static_cast<float>(y1 - source.y) * perY};
        };
        for (int row = firstRow; row <= lastRow; ++row) {
            const int y0 = std::max(source.y, row * T), y1 = std::min(source.y + source.h, (row + 1) * T);
            // A tile wholly under opaque pixels still to come is left out: every pixel it
            // reaches lies within the bounds of its quad.
            auto shows = [&](int column) {
                if (!coverage.tileShows(column, row)) return false;
                if (!hidden) return true;
                const int x0 = std::max(source.x, column * T), x1 = std::min(source.x + source.w, (column + 1) * T);
                return !hidden->hides(world.apply(localOf(x0, y0, x1, y1)));
            };
            for (int column = firstColumn; column <= lastColumn;) {
                if (!shows(column)) {
                    ++column;
                    continue;
                }
                int end = column;
                while (end + 1 <= lastColumn && shows(end + 1)) ++end;
                const int x0 = std::max(source.x, column * T), x1 = std::min(source.x + source.w, (end + 1) * T);
                quad(PixelRect{x0, y0, x1 - x0, y1 - y0}, localOf(x0, y0, x1, y1));
                column = end + 1;
            }
        }
    } else {
        quad(source, local);
    }
    if (copy) SDL_SetTextureBlendMode(sdl(texture.native()), SDL_BLENDMODE_NONE);
    emitTriangles(texture.native());
    // The mode was taken into the queued draw; every other draw blends as before.
    if (copy) SDL_SetTextureBlendMode(sdl(texture.native()), SDL_BLENDMODE_BLEND);
}

void RenderContext::fillRect(Rect local, const Affine& world, Color color) {
    const Vec2 corners[4] = {{local.x0, local.y0}, {local.x1, local.y0}, {local.x1, local.y1}, {local.x0, local.y1}};
    fillFan(corners, 4, world, color);
}

std::vector<Vec2> RenderContext::roundedRectOutline(Rect r, float radius, int segmentsPerCorner) {
    // The radius stops at half the shorter side: a 100 × 40 rectangle asked for 30 gets 20, and
    // its short ends become half circles.
    radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) return {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    std::vector<Vec2> pts;
    const Vec2 centres[4] = {{r.x1 - radius, r.y0 + radius}, {r.x1 - radius, r.y1 - radius},
                             {r.x0 + radius, r.y1 - radius}, {r.x0 + radius, r.y0 + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        // Starts at the top of the top-right corner. With y pointing down, growing angles run
        // clockwise, so each quarter turn ends where the straight edge to the next corner begins.
        // Every corner adds segmentsPerCorner + 1 points, both ends included.
        float start = static_cast<float>(-M_PI / 2 + corner * M_PI / 2);
        for (int i = 0; i <= segmentsPerCorner; ++i) {
            float t = start + static_cast<float>(M_PI / 2) * static_cast<float>(i) / static_cast<float>(segmentsPerCorner);
            pts.push_back({centres[corner].x + radius * std::cos(t), centres[corner].y + radius * std::sin(t)});
        }
    }
    return pts;
}

void RenderContext::fillRoundedRect(Rect local, float radius, const Affine& world, Color color) {
    // A quarter of the full circle's count for each corner: a radius of 40 device pixels gives 30
    // segments, hence 7 per corner. The size comes from pixelsPerUnit_, not from `world`.
    int segments = std::max(2, segmentsFor(radius * pixelsPerUnit_) / 4);
    fillConvex(roundedRectOutline(local, radius, segments), world, color);
}

std::vector<Vec2> RenderContext::ellipseOutline(Vec2 centre, float rx, float ry, const Affine& world) const {
    // The root of the determinant is the geometric mean of the two axis scales: 2 by 8 gives 4.
    // The absolute value covers mirrored objects, whose determinant is negative.
    float scale = std::sqrt(std::abs(world.determinant()));
    int segments = segmentsFor(std::max(rx, ry) * scale);
    std::vector<Vec2> pts;
    pts.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        float t = circleAngle(i, segments);
        pts.push_back({centre.x + rx * std::cos(t), centre.y + ry * std::sin(t)});
    }
    return pts;
}

const std::vector<Vec2>& RenderContext::unitCircle(int segments) {
    // An unseen count creates an empty entry that is filled once and then reused. Counts come from
    // segmentsFor, so the table stays within 8 to 128. Later insertions into a std::map leave the
    // returned reference valid.
    std::vector<Vec2>& steps = unitCircles_[segments];
    if (steps.empty()) {
        steps.reserve(static_cast<std::size_t>(segments));
        for (int i = 0; i < segments; ++i) {
            float t = circleAngle(i, segments);
            steps.push_back({std::cos(t), std::sin(t)});
        }
    }
    return steps;
}

void RenderContext::fillEllipse(Vec2 centre, float rx, float ry, const Affine& world, Color color) {
    if (color.a <= 0) return;
    float scale = std::sqrt(std::abs(world.determinant()));
    // The same points as ellipseOutline, from a table instead of a sine and cosine each.
    outline_.clear();
    for (Vec2 step : unitCircle(segmentsFor(std::max(rx, ry) * scale))) {
        outline_.push_back({centre.x + rx * step.x, centre.y + ry * step.y});
    }
    fillFan(outline_.data(), outline_.size(), world, color);
}

void RenderContext::fillConvex(const std::vector<Vec2>& points, const Affine& world, Color color) {
    fillFan(points.data(), points.size(), world, color);
}

void RenderContext::fillFan(const Vec2* points, std::size_t count, const Affine& world, Color color) {
    if (count < 3 || color.a <= 0) return;
    SDL_Color c = toSdl(color);
    vertices_->clear();
    Vec2 first = world.apply(points[0]);
    Vec2 prev = world.apply(points[1]);
    for (std::size_t i = 2; i < count; ++i) {
        Vec2 cur = world.apply(points[i]);
        vertices_->push_back(vertex(first, c));
        vertices_->push_back(vertex(prev, c));
        vertices_->push_back(vertex(cur, c));
        prev = cur;
    }
    emitTriangles(TextureHandle());
}

void RenderContext::strokePolyline(const std::vector<Vec2>& points, bool closed, float width, const Affine& world,
                                   Color color) {
    if (points.size() < 2 || width <= 0 || color.a <= 0) return;
    SDL_Color c = toSdl(color);
    vertices_->clear();
    std::size_t count = closed ? points.size() : points.size() - 1;
    float half = width / 2;
    for (std::size_t i = 0; i < count; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % points.size()];
        Vec2 d = b - a;
        float len = std::hypot(d.x, d.y);
        if (len <= 0) continue;
        // Extend each segment by half the width so that joints of a closed outline meet.
        Vec2 along = d * (half / len);
        Vec2 n{-along.y, along.x};
        if (closed) {
            a = a - along;
            b = b + along;
        }
        Vec2 q0 = world.apply(a + n), q1 = world.apply(b + n), q2 = world.apply(b - n), q3 = world.apply(a - n);
        vertices_->insert(vertices_->end(),
                         {vertex(q0, c), vertex(q1, c), vertex(q2, c), vertex(q0, c), vertex(q2, c), vertex(q3, c)});
    }
    emitTriangles(TextureHandle());
}

void RenderContext::pushClip(Rect local, const Affine& world) {
    Rect px = world.apply(local);
    SDL_Rect r{pixelInt(std::floor(px.x0)), pixelInt(std::floor(px.y0)), 0, 0};
    r.w = pixelInt(std::ceil(px.x1)) - r.x;
    r.h = pixelInt(std::ceil(px.y1)) - r.y;
    if (!clips_.empty()) {
        const SDL_Rect outer = toSdl(clips_.back());
        SDL_Rect out;
        if (!SDL_IntersectRect(&outer, &r, &out)) out = SDL_Rect{0, 0, 0, 0};
        r = out;
    }
    clips_.push_back(PixelRect{r.x, r.y, r.w, r.h});
    // An empty rectangle would switch clipping off in SDL; a 0-size clip at the
    // corner keeps everything hidden instead.
    if (r.w <= 0 || r.h <= 0) r = SDL_Rect{-1, -1, 1, 1};
    if (fingerprint_) {
        fingerprint_->add(&r, sizeof r);
        return;
    }
    SDL_RenderSetClipRect(sdl(renderer_), &r);
}

void RenderContext::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    if (fingerprint_) {
        fingerprint_->add(clips_.size());
        return;
    }
    if (clips_.empty()) {
        SDL_RenderSetClipRect(sdl(renderer_), nullptr);
    } else {
        SDL_Rect r = toSdl(clips_.back());
        if (r.w <= 0 || r.h <= 0) r = SDL_Rect{-1, -1, 1, 1};
        SDL_RenderSetClipRect(sdl(renderer_), &r);
    }
}

}  // namespace engine
