/*
 * Renders pictures for the strip and for checking by eye, and saves them as PNG. The picture
 * thumbnail is composed at canvas size as premultiplied white and alpha, shrunk by area averaging,
 * then divided back to plain colour. The blank thumbnail needs no drawing and is computed per
 * pixel from the distance to a rounded edge. The region preview tints each label, darkens it by
 * the ink and draws the frame numbers last. Labels must match the ink in size, since both are
 * walked row by row together.
 */
#include "tools/modelc/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/modelc/error.h"
#include "tools/modelc/touchsize.h"

namespace modelc {

cv::Mat pictureThumbnail(const LineArt& art, const cv::Mat& labels, int longSide, double lineWidth) {
    const cv::Size canvas = art.ink.size();
    const double scale = double(longSide) / std::max(canvas.width, canvas.height);
    // Shrunk as they are, the lines of a picture drawn for the full board would be a hair
    // at the grid's size; thicken them on the canvas so they come out `lineWidth` px wide.
    cv::Mat ink = art.ink;
    const double drawn = lineWeight(art.ink);
    const int grow = int(std::lround(std::max(0.0, (lineWidth / scale - drawn) / 2.0)));
    if (grow > 0 && drawn > 0) {
        cv::dilate(art.ink, ink, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * grow + 1, 2 * grow + 1}));
    }
    // Premultiplied: a black line over a white region, or over the transparent page.
    cv::Mat premultiplied(canvas, CV_32FC4);
    for (int y = 0; y < canvas.height; ++y) {
        const uint8_t* lines = ink.ptr<uint8_t>(y);
        const int* label = labels.ptr<int>(y);
        cv::Vec4f* out = premultiplied.ptr<cv::Vec4f>(y);
        for (int x = 0; x < canvas.width; ++x) {
            const float line = lines[x] / 255.0f;
            const float paper = label[x] > 0 ? 1.0f : 0.0f;
            const float white = paper * (1.0f - line);
            // Ink of 0.25 over a region gives white 0.75 and alpha 1, but over the page white 0
            // and alpha 0.25, so a line's soft outer edge fades out without a pale fringe.
            const float alpha = line + paper * (1.0f - line);
            out[x] = {white, white, white, alpha};
        }
    }
    // Rounding could take the short side of a very long, narrow canvas to 0, hence the floor of 1
    // px.
    const cv::Size size{std::max(1, int(std::lround(canvas.width * scale))),
                        std::max(1, int(std::lround(canvas.height * scale)))};
    cv::Mat small;
    cv::resize(premultiplied, small, size, 0, 0, cv::INTER_AREA);
    cv::Mat thumbnail(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y) {
        const cv::Vec4f* in = small.ptr<cv::Vec4f>(y);
        cv::Vec4b* out = thumbnail.ptr<cv::Vec4b>(y);
        for (int x = 0; x < size.width; ++x) {
            const float alpha = std::clamp(in[x][3], 0.0f, 1.0f);
            // Undoes the premultiplication. A pixel averaged from half region and half page holds
            // white 0.5 and alpha 0.5, which gives full white at half opacity rather than grey.
            // Zero alpha would divide by zero, so it takes white.
            const float shade = alpha > 0 ? std::clamp(in[x][0] / alpha, 0.0f, 1.0f) : 1.0f;
            const auto s = uint8_t(std::lround(shade * 255.0f));
            out[x] = {s, s, s, uint8_t(std::lround(alpha * 255.0f))};
        }
    }
    return thumbnail;
}

cv::Mat blankThumbnail(cv::Size size) {
    const double radius = std::min(size.width, size.height) * 0.06;
    constexpr double kShadow = 5.0; // px over which the border fades into the white
    cv::Mat image(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y) {
        cv::Vec4b* out = image.ptr<cv::Vec4b>(y);
        for (int x = 0; x < size.width; ++x) {
            // Signed distance to the rounded rectangle's edge, positive inside.
            const double px = x + 0.5, py = y + 0.5;
            // qx and qy are positive only within one radius of a side. Where both are, hypot
            // measures from the corner's centre, which rounds the corner; elsewhere the nearest
            // straight side decides.
            const double qx = std::max(radius - px, px - (size.width - radius));
            const double qy = std::max(radius - py, py - (size.height - radius));
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0);
            const double inside = radius - outside;
            // Shifting by half a pixel smooths the edge: alpha is 0 from half a pixel outside, 0.5
            // on the edge and 1 from half a pixel inside.
            const double coverage = std::clamp(inside + 0.5, 0.0, 1.0);
            const double grey = 200.0 + 55.0 * std::clamp(inside / kShadow, 0.0, 1.0);
            const auto g = uint8_t(std::lround(grey));
            out[x] = {g, g, g, uint8_t(std::lround(coverage * 255.0))};
        }
    }
    return image;
}

cv::Mat regionPreview(const LineArt& art, const Segmentation& segmentation) {
    const cv::Size canvas = art.ink.size();
    cv::Mat preview(canvas, CV_8UC3);
    // Labels index this table directly, so no label may exceed the number of regions. Entry 0, the
    // page, stays white.
    std::vector<cv::Vec3b> colours(segmentation.regions.size() + 1, {255, 255, 255});
    for (std::size_t k = 1; k < colours.size(); ++k) {
        // Well spread hues at a light tone, so numbers and lines stay readable.
        const double hue = std::fmod(double(k) * 0.618033988749895, 1.0) * 180.0;
        cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(hue, 90, 245)), bgr;
        cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
        colours[k] = bgr.at<cv::Vec3b>(0, 0);
    }
    for (int y = 0; y < canvas.height; ++y) {
        const int* label = segmentation.labels.ptr<int>(y);
        const uint8_t* ink = art.ink.ptr<uint8_t>(y);
        cv::Vec3b* out = preview.ptr<cv::Vec3b>(y);
        for (int x = 0; x < canvas.width; ++x) {
            const double keep = 1.0 - ink[x] / 255.0;
            const cv::Vec3b c = colours[std::size_t(label[x])];
            out[x] = {uint8_t(c[0] * keep), uint8_t(c[1] * keep), uint8_t(c[2] * keep)};
        }
    }
    for (const Region& region : segmentation.regions) {
        const std::string text = std::to_string(region.frame);
        int baseline = 0;
        const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, 0.6, 2, &baseline);
        // putText takes the text's bottom left corner, so moving left by half the width and down
        // by half the height centres the number on the region's deepest pixel.
        const cv::Point at = region.inside + cv::Point(-size.width / 2, size.height / 2);
        // The thicker white pass goes first and leaves a rim around the number, which keeps it
        // legible over lines.
        cv::putText(preview, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.6, {255, 255, 255}, 4, cv::LINE_AA);
        cv::putText(preview, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.6, {20, 20, 160}, 2, cv::LINE_AA);
    }
    return preview;
}

void writePng(const std::string& path, const cv::Mat& image, const std::string& picture) {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, error);
    bool written = false;
    try {
        // A failed directory creation skips the write. imwrite may return false or throw, and both
        // end in the same Error below.
        written = !error && cv::imwrite(path, image);
    } catch (const cv::Exception&) {
        written = false;
    }
    if (!written) throw Error(picture + ": cannot write " + path);
}

} // namespace modelc
