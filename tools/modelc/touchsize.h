#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace modelc {

/// A screen the board shows pictures on, in landscape.
struct Screen {
    std::string name;
    double widthMm = 0;   ///< physical width of the long side
    cv::Size2d content;   ///< content area in units, 320 on the short side
};

/// The smallest screen a picture is made for: a 140 mm wide phone, content 568 x 320.
const Screen& phone();
/// A 4:3 tablet, 197 mm wide (a 9.7 inch screen), content 426.7 x 320.
const Screen& tablet();

/// Millimetres one canvas pixel takes on `screen` when the board fits the canvas into its
/// picture box (0.75 of the content width by 0.8 of its height).
double mmPerPixel(const Screen& screen, cv::Size canvas);

/// What a child's finger needs of a region, on the phone.
struct TouchLimits {
    double discAreaMm = 8.0; ///< a region with less paper than a disc this wide is small
    double smallShare = 0.2; ///< at most this share of the colourable regions may be small
    double thinMm = 3.0;     ///< a region whose widest inscribed disc is narrower is thin

    /// True when `small` of `colourable` regions are more than the share allows.
    bool tooManySmall(int small, int colourable) const { return small > smallShare * colourable + 1e-9; }
};

/// The paper of one region: the open pixels a finger can land on, lines excluded.
struct PaperSize {
    int area = 0;        ///< px
    double disc = 0;     ///< px, diameter of the widest disc inside the paper
};

/// Paper of every region 1..regionCount of `labels` (CV_32SC1), where paper is ink below
/// `lightBelow`. Index k - 1 holds region k.
std::vector<PaperSize> measurePaper(const cv::Mat& labels, const cv::Mat& ink, int regionCount, int lightBelow);

/// Typical width of the drawn lines in px (ink of at least half coverage), 0 without lines.
double lineWeight(const cv::Mat& ink);

} // namespace modelc

// Why: the compiler works in canvas pixels, but whether a child can hit a region depends on
// its size on glass, and canvases differ (a 1060 px tall dinosaur and a 530 px one fill the
// same box). Measuring in screen millimetres at the board's own fit scale lets one rule
// judge every picture.
//
//   const double mm = mmPerPixel(phone(), canvas);
//   for (const PaperSize& p : measurePaper(labels, art.ink, regions, 96))
//       if (p.disc * mm < TouchLimits{}.thinMm) ...;
