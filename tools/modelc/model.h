#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/modelc/coverage.h"
#include "tools/modelc/frame.h"
#include "tools/modelc/lineart.h"
#include "tools/modelc/outline.h"
#include "tools/modelc/segment.h"
#include "tools/modelc/sidecar.h"
#include "tools/modelc/touchsize.h"

namespace modelc {

struct CompileOptions {
    SegmentOptions segment;
    OutlineOptions outline;
    int growUnderLines = 2; ///< px a region's image reaches further under the lines around it
    int underLineInk = 192; ///< ...but only where the line covers at least this much (0-255), so no fill shows beside it
    TouchLimits touch;
    bool thinIsError = true;  ///< false: a region too thin for a finger is only reported
    bool smallIsError = true; ///< false: too many regions under a fingertip are only reported
    bool coverageIsError = true; ///< false: closed areas not under exactly one region are only reported
    CoverageOptions coverage;
};

/// How one region came out.
struct RegionReport {
    std::string name;
    int area = 0;         ///< px, its share of the lines included
    int fixtures = 0;
    double iou = 0;       ///< outline pieces against pixels
    cv::Point inside;     ///< a point well inside it
    PaperSize paper;      ///< what a finger can land on, in px
    double paperMm2 = 0;  ///< paper area on the phone
    double discMm = 0;    ///< widest disc inside the paper on the phone
    double tabletDiscMm = 0;
    bool small = false;   ///< less paper than the limits' disc on the phone
    bool thin = false;    ///< narrower than the limits allow on the phone
    bool nocolor = false; ///< never coloured, so never small or thin
};

struct PictureReport {
    std::string id;
    cv::Size canvas, sheet;
    int frames = 0;
    int fixtures = 0;
    double minIou = 1.0;
    double occupancy = 0; ///< share of the sheet taken by frames
    int padding = 0;      ///< px between frames in the sheet
    double phoneMmPerPx = 0, tabletMmPerPx = 0;
    double lineMm = 0;    ///< typical line width on the phone
    TouchLimits touch;
    int small = 0, thin = 0; ///< regions below the limits
    int colourable = 0;      ///< regions but the nocolor one
    int areas = 0;           ///< closed areas of paper checked against the regions
    std::vector<std::string> coverageFaults; ///< what is wrong between those areas and the regions
    std::vector<RegionReport> regions;
};

/// A compiled picture: everything the app's model files are made of.
struct PictureModel {
    std::string id;
    cv::Size canvas;
    cv::Mat sheet;                          ///< CV_8UC4 (BGRA), the sheet size
    std::vector<Frame> frames;              ///< frame order; the line-art frame is last
    std::vector<std::vector<Polygon>> fixtures; ///< per region frame: convex pieces in canvas px, origin top-left
    cv::Mat labels;                         ///< CV_32SC1 region map (0 = page), for thumbnails and previews
    std::vector<Region> regions;
    PictureReport report;
};

/// Compiles one picture. Throws Error naming the picture when the drawing does not fit
/// its sidecar, the frames do not fit the sheet, a closed area of the drawing is not under
/// exactly one region (checkCoverage; with `coverageIsError`), or, with `thinIsError` and `smallIsError`, a region
/// is too thin for a finger on the phone or too many are smaller than a fingertip.
PictureModel compilePicture(const std::string& id, const LineArt& art, const Sidecar& sidecar,
                            CompileOptions options = {});

/// The sheet description: frames with sheet and source rectangles, and the frame index.
std::string sheetDescription(const PictureModel& model);

/// The outline description: per region frame its fixtures, centred on the canvas.
std::string outlineDescription(const PictureModel& model);

/// Writes model.png, model and modelPhysics into <resources>/Resource/Images/Coloring_Models/<id>/.
/// Throws Error when a file cannot be written.
void writeModel(const PictureModel& model, const std::string& resourceDir);

} // namespace modelc
