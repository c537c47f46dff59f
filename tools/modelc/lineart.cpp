/*
 * Turns a drawing, vector or bitmap, into 8-bit ink coverage. Both kinds end in lineArtFromImage,
 * which measures each pixel's darkness, finds the paper's shade in a histogram and stretches the
 * range from paper to near-black over 0 to 255. A bitmap goes through it once. An SVG is rendered
 * twice, with and without its detail lines, and the second result is kept only where it differs
 * from the first.
 */
#include "tools/modelc/lineart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <opencv2/imgcodecs.hpp>

#include "tools/modelc/error.h"

namespace modelc {

namespace {

// Paper is rarely pure white and scanned or exported lines rarely pure black: the paper's
// own shade (the commonest one, since paper covers most of a line drawing) becomes no ink,
// and near-black becomes full ink, so that no haze lies over the line-art frame.
constexpr int kInkLevel = 250;

// Maps darkness (0 white, 255 black) to ink along a straight line from `paper` to kInkLevel,
// clamped at both ends. With paper 10, darkness 10 gives 0, 130 gives 120/240 = 0.5 and so 128,
// and 250 or more gives 255. `paper` must stay below kInkLevel for the division to hold; the
// caller's search ends at 96.
std::array<uint8_t, 256> levelTable(int paper) {
    std::array<uint8_t, 256> table{};
    for (int darkness = 0; darkness < 256; ++darkness) {
        const double t = double(darkness - paper) / double(kInkLevel - paper);
        table[darkness] = uint8_t(std::lround(255.0 * std::clamp(t, 0.0, 1.0)));
    }
    return table;
}

// Only `text` is lowercased, so `suffix` must be passed in lower case. The length check keeps the
// backward comparison from running past the start of `text`.
bool hasSuffix(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == b; });
}

// Renders an SVG into a premultiplied BGRA bitmap of canvas size; without its detail
// lines when `withDetails` is false.
cv::Mat renderSvg(const std::string& path, cv::Size canvas, const std::string& picture, bool withDetails) {
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(rsvg_handle_new_from_file(path.c_str(), &error),
                                                           g_object_unref);
    if (!handle) {
        // The message is copied first because g_error_free releases it, and the throw below would
        // leak it otherwise.
        const std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw Error(picture + ": cannot read drawing " + path + ": " + reason);
    }
    if (!withDetails) {
        // A user stylesheet outranks presentation attributes, so this hides the details
        // whatever the drawing says about their display.
        const std::string css = std::string(".") + kDetailClass + " { display: none !important; }";
        // Must come before rendering to have an effect. `error` is still null here, as GLib
        // requires, since a failed load has already thrown.
        if (!rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(css.data()), css.size(),
                                        &error)) {
            const std::string reason = error ? error->message : "unknown error";
            if (error) g_error_free(error);
            throw Error(picture + ": cannot leave out the detail lines of " + path + ": " + reason);
        }
    }
    // Cairo draws straight into this Mat's memory, so the Mat is declared before the surface and
    // the context and outlives both. It starts fully transparent.
    cv::Mat bgra(canvas, CV_8UC4, cv::Scalar::all(0));
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create_for_data(bgra.data, CAIRO_FORMAT_ARGB32, canvas.width, canvas.height,
                                            int(bgra.step)),
        cairo_surface_destroy);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
    const RsvgRectangle viewport{0, 0, double(canvas.width), double(canvas.height)};
    const gboolean drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    // Completes pending drawing before the pixels are read through the Mat.
    cairo_surface_flush(surface.get());
    if (!drawn) {
        const std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw Error(picture + ": cannot render drawing " + path + ": " + reason);
    }
    return bgra;
}

} // namespace

// Needs two passes, since the paper's shade is known only after all pixels are counted. Leaves
// `walls` empty, so regionInk() falls back to `ink`.
LineArt lineArtFromImage(const cv::Mat& image) {
    CV_Assert(image.depth() == CV_8U);
    cv::Mat darkness(image.size(), CV_8UC1);
    const int channels = image.channels();
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* in = image.ptr<uint8_t>(y);
        uint8_t* out = darkness.ptr<uint8_t>(y);
        for (int x = 0; x < image.cols; ++x, in += channels) {
            double luminance;
            if (channels < 3) {
                luminance = in[0];
            } else {
                // Straight (not premultiplied) colour composited on white.
                const double alpha = channels == 4 ? in[3] / 255.0 : 1.0;
                // Black with alpha 128 gives 255 * (1 - 128/255) = 127 in each channel, hence
                // darkness 128.
                const double b = in[0] * alpha + 255.0 * (1.0 - alpha);
                const double g = in[1] * alpha + 255.0 * (1.0 - alpha);
                const double r = in[2] * alpha + 255.0 * (1.0 - alpha);
                luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            }
            out[x] = uint8_t(255 - std::lround(std::clamp(luminance, 0.0, 255.0)));
        }
    }
    std::array<int, 256> histogram{};
    for (int y = 0; y < darkness.rows; ++y) {
        const uint8_t* row = darkness.ptr<uint8_t>(y);
        for (int x = 0; x < darkness.cols; ++x) ++histogram[row[x]];
    }
    // Looks at darkness 0 to 96 only, so that a drawing with more black than paper does not take
    // its lines for paper. On a tie the lighter shade wins, as max_element returns the first
    // maximum.
    const int paper = int(std::max_element(histogram.begin(), histogram.begin() + 97) - histogram.begin());
    const std::array<uint8_t, 256> levels = levelTable(paper);
    LineArt art{cv::Mat(image.size(), CV_8UC1)};
    for (int y = 0; y < darkness.rows; ++y) {
        const uint8_t* in = darkness.ptr<uint8_t>(y);
        uint8_t* out = art.ink.ptr<uint8_t>(y);
        for (int x = 0; x < darkness.cols; ++x) out[x] = levels[in[x]];
    }
    return art;
}

LineArt loadLineArt(const std::string& path, cv::Size canvas, const std::string& picture) {
    if (hasSuffix(path, ".svg")) {
        auto inkOf = [&](bool withDetails) {
            const cv::Mat premultiplied = renderSvg(path, canvas, picture, withDetails);
            // Cairo's bitmap is premultiplied: on white, each channel is c + (255 - alpha).
            cv::Mat onWhite(canvas, CV_8UC3);
            for (int y = 0; y < canvas.height; ++y) {
                const uint8_t* in = premultiplied.ptr<uint8_t>(y);
                uint8_t* out = onWhite.ptr<uint8_t>(y);
                for (int x = 0; x < canvas.width; ++x, in += 4, out += 3) {
                    // Black with alpha 128 is stored as 0 and becomes 0 + 255 - 128 = 127. The min
                    // keeps a larger sum from wrapping in the cast.
                    for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::min(255, in[c] + 255 - in[3]));
                }
            }
            return lineArtFromImage(onWhite).ink;
        };
        LineArt art{inkOf(true)};
        cv::Mat walls = inkOf(false);
        // One differing pixel is enough to keep `walls`.
        if (cv::countNonZero(walls != art.ink) > 0) art.walls = std::move(walls);
        return art;
    }
    cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (image.empty()) throw Error(picture + ": cannot read drawing " + path);
    // Scales 16-bit samples so that 65535 / 257 = 255.
    if (image.depth() != CV_8U) image.convertTo(image, CV_8U, 1.0 / 257.0);
    // Grey with alpha is refused because lineArtFromImage would read the grey and ignore the
    // alpha.
    if (image.channels() == 2) throw Error(picture + ": drawing " + path + " has an unsupported pixel format");
    if (image.size() != canvas) {
        throw Error(picture + ": drawing " + path + " is " + std::to_string(image.cols) + "x" +
                    std::to_string(image.rows) + " but the canvas is " + std::to_string(canvas.width) + "x" +
                    std::to_string(canvas.height));
    }
    return lineArtFromImage(image);
}

} // namespace modelc
