#include "tools/modelc/touchsize.h"

#include <algorithm>
#include <cstddef>

#include <opencv2/imgproc.hpp>

namespace modelc {

const Screen& phone() {
    static const Screen screen{.name = "phone", .widthMm = 140.0, .content = {568.0, 320.0}};
    return screen;
}

const Screen& tablet() {
    static const Screen screen{.name = "tablet", .widthMm = 197.0, .content = {320.0 * 4.0 / 3.0, 320.0}};
    return screen;
}

double mmPerPixel(const Screen& screen, cv::Size canvas) {
    const double boxWidth = 0.75 * screen.content.width;
    const double boxHeight = 0.8 * screen.content.height;
    const double fit = std::min(boxWidth / canvas.width, boxHeight / canvas.height); // units per px
    return fit * screen.widthMm / screen.content.width;
}

std::vector<PaperSize> measurePaper(const cv::Mat& labels, const cv::Mat& ink, int regionCount, int lightBelow) {
    CV_Assert(labels.type() == CV_32SC1 && ink.type() == CV_8UC1 && labels.size() == ink.size());
    const cv::Mat paper = (ink < lightBelow) & (labels > 0);
    // Paper of neighbouring regions is kept apart by the line between them, so one distance
    // map serves every region.
    cv::Mat distance;
    cv::distanceTransform(paper, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    std::vector<PaperSize> sizes(std::size_t(std::max(regionCount, 0)));
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const uint8_t* open = paper.ptr<uint8_t>(y);
        const float* d = distance.ptr<float>(y);
        for (int x = 0; x < labels.cols; ++x) {
            if (!open[x] || label[x] < 1 || label[x] > regionCount) continue;
            PaperSize& size = sizes[std::size_t(label[x] - 1)];
            ++size.area;
            // The distance runs from a pixel's centre to the nearest line pixel's centre: a
            // run of w open pixels peaks at (w + 1) / 2.
            size.disc = std::max(size.disc, 2.0 * d[x] - 1.0);
        }
    }
    return sizes;
}

double lineWeight(const cv::Mat& ink) {
    CV_Assert(ink.type() == CV_8UC1);
    const cv::Mat line = ink >= 128;
    cv::Mat distance;
    cv::distanceTransform(line, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    // The ridge of a stroke (pixels no neighbour of which lies deeper) sits on its middle
    // line at half its width; the median over all ridge pixels ignores joins and line ends.
    std::vector<float> ridge;
    for (int y = 1; y + 1 < distance.rows; ++y) {
        for (int x = 1; x + 1 < distance.cols; ++x) {
            const float d = distance.at<float>(y, x);
            if (d < 1.0f) continue;
            bool top = true;
            for (int dy = -1; dy <= 1 && top; ++dy) {
                for (int dx = -1; dx <= 1 && top; ++dx) top = distance.at<float>(y + dy, x + dx) <= d;
            }
            if (top) ridge.push_back(d);
        }
    }
    if (ridge.empty()) return 0.0;
    std::nth_element(ridge.begin(), ridge.begin() + std::ptrdiff_t(ridge.size() / 2), ridge.end());
    return 2.0 * ridge[ridge.size() / 2] - 0.5;
}

} // namespace modelc
