#pragma once
// Small drawings and geometric checks shared by the picture model compiler's tests.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <opencv2/core.hpp>
#include <polyclipping/clipper.hpp>

#include "tools/modelc/lineart.h"
#include "tools/modelc/outline.h"
#include "tools/modelc/sidecar.h"

namespace modelc::testing {

/// A folder of this test process for files the tests write; removed when the process ends.
inline std::filesystem::path scratchDir() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("modelc_tests_" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    std::filesystem::create_directories(folder.path);
    return folder.path;
}

/// Renders SVG elements (inside a black-stroked, white-filled group) at canvas size
/// through the same path as a picture's drawing.
inline LineArt drawing(const std::string& elements, cv::Size canvas, double strokeWidth = 4) {
    const auto path = scratchDir() / ("drawing_" + std::to_string(std::hash<std::string>{}(elements)) + ".svg");
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='" << canvas.width << "' height='"
                        << canvas.height << "' viewBox='0 0 " << canvas.width << " " << canvas.height << "'>"
                        << "<g fill='none' stroke='#000' stroke-width='" << strokeWidth << "'>" << elements
                        << "</g></svg>";
    return loadLineArt(path.string(), canvas, "test drawing");
}

/// Four regions on a 240 x 180 canvas: a ring round a disc, and two halves of a box beside them.
inline const std::string kRingDiscAndBox =
    "<circle cx='70' cy='90' r='55'/><circle cx='70' cy='90' r='22'/>"
    "<rect x='140' y='30' width='80' height='120'/><line x1='140' y1='90' x2='220' y2='90'/>";

inline Sidecar sidecar(cv::Size canvas, int frames, std::map<int, cv::Point2d> points = {}, bool outside = false) {
    Sidecar s;
    s.canvas = canvas;
    s.sheet = {canvas.width * 3, canvas.height * 2};
    s.frames = frames;
    s.outside = outside;
    s.points = std::move(points);
    return s;
}

constexpr double kScale = 1024.0; // Clipper units per px in the checks

inline ClipperLib::Path toPath(const Polygon& polygon) {
    ClipperLib::Path path;
    for (const cv::Point2d& p : polygon) {
        path.push_back({ClipperLib::cInt(std::lround(p.x * kScale)), ClipperLib::cInt(std::lround(p.y * kScale))});
    }
    return path;
}

inline double signedArea(const Polygon& p) {
    double sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const cv::Point2d& a = p[i];
        const cv::Point2d& b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

inline double unionArea(const std::vector<Polygon>& pieces) {
    ClipperLib::Clipper clipper;
    for (const Polygon& p : pieces) clipper.AddPath(toPath(p), ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double sum = 0;
    for (const auto& path : out) sum += ClipperLib::Area(path);
    return sum / (kScale * kScale);
}

inline double summedArea(const std::vector<Polygon>& pieces) {
    double sum = 0;
    for (const Polygon& p : pieces) sum += signedArea(p);
    return sum;
}

/// Every corner turns the same way (clockwise on a y-down screen), no straight corners,
/// 3 to 8 corners, no edge shorter than `minEdge` px.
inline ::testing::AssertionResult isFixturePolygon(const Polygon& p, double minEdge = 1.5) {
    if (p.size() < 3 || p.size() > 8) return ::testing::AssertionFailure() << p.size() << " corners";
    if (signedArea(p) <= 0.5) return ::testing::AssertionFailure() << "area " << signedArea(p) << " (not clockwise?)";
    for (std::size_t i = 0; i < p.size(); ++i) {
        const cv::Point2d& a = p[i];
        const cv::Point2d& b = p[(i + 1) % p.size()];
        const cv::Point2d& c = p[(i + 2) % p.size()];
        const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (turn <= 0) return ::testing::AssertionFailure() << "corner " << (i + 1) % p.size() << " is not convex";
        if (cv::norm(b - a) < minEdge) return ::testing::AssertionFailure() << "edge " << i << " is " << cv::norm(b - a) << " px";
    }
    return ::testing::AssertionSuccess();
}

} // namespace modelc::testing
