/*
 * Turns a drawing and its sidecar into a sheet of frames, outlines for each region and a report,
 * and writes the result as a PNG and two JSON files. Segmentation yields a label map; each label
 * becomes an alpha image and a set of convex pieces, the images are packed and copied into the
 * sheet, and the filled sheet is checked against the drawing. One number ties it together: region
 * n has label n, frame n and index n - 1 in the vectors, and the line art follows the last region.
 * The description functions and the writer only read a finished model.
 */
#include "tools/modelc/model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/modelc/error.h"
#include "tools/modelc/pack.h"
#include "tools/modelc/thumbnail.h"

namespace modelc {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Frame numbers start at 1 and are padded to at least two digits: with id "cat", frame 7 is
// "cat_07" and frame 123 is "cat_123". The sheet's index and the outlines use the same names,
// which is how the two files refer to each other.
std::string frameName(const std::string& id, int frame) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", frame);
    return id + "_" + digits;
}

// A region's image: white, opaque over its pixels and over the dense line pixels within
// `grow` px of them, so that no paper shows between a fill and the line drawn over it
// while the fill stays hidden under the line.
cv::Mat regionAlpha(const cv::Mat& labels, const cv::Mat& lineCore, int frame, const Region& region, int grow,
                    cv::Point& origin) {
    const cv::Rect canvas{0, 0, labels.cols, labels.rows};
    // Adding a point shifts the rectangle and adding a size enlarges it: bounds from x = 10 and 20
    // wide become x = 8 and 24 wide when `grow` is 2. The intersection keeps a region at the
    // canvas edge from asking for pixels outside the label map, which OpenCV would refuse.
    const cv::Rect roi = (region.bounds + cv::Point(-grow, -grow) + cv::Size(2 * grow, 2 * grow)) & canvas;
    // Comparing a matrix with a number gives 255 where it holds and 0 elsewhere, so the mask
    // already is an opaque alpha channel.
    const cv::Mat own = labels(roi) == frame;
    cv::Mat alpha = own.clone();
    if (grow > 0) {
        cv::Mat grown;
        // The kernel is 2 * grow + 1 wide, 5 px for a grow of 2, so it reaches `grow` px to each
        // side of its centre. The growth is not held back by other labels: images of neighbouring
        // regions may overlap under a shared line, while the outlines come from the labels and are
        // unaffected.
        cv::dilate(own, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * grow + 1, 2 * grow + 1}));
        alpha |= grown & lineCore(roi);
    }
    const cv::Rect trimmed = cv::boundingRect(alpha);
    // `trimmed` is relative to `roi`, so both corners are added to get canvas coordinates: a roi
    // at x = 8 with its first opaque column at 2 gives x = 10.
    origin = roi.tl() + trimmed.tl();
    return alpha(trimmed).clone();
}

// Moves the origin from the top-left corner to the middle of the canvas, with y still pointing
// down: on a 1000 x 800 canvas the corner (0, 0) becomes (-500, -400). Dividing by 2.0 keeps the
// half pixel of an odd size.
cv::Point2d centred(cv::Point2d p, cv::Size canvas) { return {p.x - canvas.width / 2.0, p.y - canvas.height / 2.0}; }

// Binary mode keeps line ends the same on each platform. The flush forces the text out, so a
// failed open or write is noticed here instead of being lost in the destructor.
void writeFile(const std::filesystem::path& path, const std::string& text, const std::string& picture) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw Error(picture + ": cannot write " + path.string());
}

} // namespace

// Checks run in a fixed order and the first failure ends the compile: canvas size, segmentation,
// packing, regions without an outline, coverage, thin regions, then too many small ones. A picture
// with several faults therefore shows only the earliest kind.
PictureModel compilePicture(const std::string& id, const LineArt& art, const Sidecar& sidecar, CompileOptions options) {
    const std::string picture = "picture " + id;
    if (art.ink.size() != sidecar.canvas) throw Error(picture + ": drawing and sidecar disagree on the canvas size");
    PictureModel model;
    model.id = id;
    model.canvas = sidecar.canvas;

    Segmentation segmentation = segment(art, sidecar, picture, options.segment);
    // Label 0 is the page, so regions are labelled from 1 and loops over frames run from 1 to this
    // count inclusive.
    const int regionCount = int(segmentation.regions.size());
    std::vector<RegionOutline> outlines = traceOutlines(segmentation.labels, regionCount, options.outline);

    // Frame images: regions trimmed, the line art at full canvas size.
    const cv::Mat lineCore = art.ink >= options.underLineInk;
    std::vector<cv::Mat> alphas;
    std::vector<cv::Point> origins;
    for (int frame = 1; frame <= regionCount; ++frame) {
        cv::Point origin;
        alphas.push_back(regionAlpha(segmentation.labels, lineCore, frame, segmentation.regions[frame - 1],
                                     options.growUnderLines, origin));
        origins.push_back(origin);
    }
    // The line art must go in last: the copy loop recognises it by position, and region frames
    // keep the numbers of their labels. It is untrimmed, so its origin is the canvas corner. The
    // matrix shares its pixels with the drawing and is only read from here on.
    alphas.push_back(art.ink);
    origins.push_back({0, 0});

    std::vector<cv::Size> sizes;
    // Sums frame areas without the padding between them, so packing can fail although the share in
    // the message is below 100%.
    long long needed = 0;
    for (const cv::Mat& a : alphas) {
        sizes.push_back(a.size());
        needed += a.size().area();
    }
    std::optional<std::vector<cv::Point>> placed;
    int padding = 2;
    // Tries a gap of 2 px, then 1 px. The loop's decrement also runs after a successful try, and
    // the increment that follows takes it back: success at 2 leaves the loop with 1 and ends at 2,
    // success at 1 leaves with 0 and ends at 1.
    for (; padding >= 1 && !placed; --padding) placed = packRects(sizes, sidecar.sheet, padding);
    ++padding;
    const double occupancy = double(needed) / double(sidecar.sheet.area());
    if (!placed) {
        std::ostringstream message;
        message.precision(1);
        message << std::fixed << picture << ": the " << sizes.size() << " frames do not fit into the "
                << sidecar.sheet.width << "x" << sidecar.sheet.height << " sheet: they need " << needed
                << " px, " << occupancy * 100.0 << "% of the sheet";
        // The last size is the line art, which is left out of the search. Without regions the
        // range is empty and std::max_element returns its end, which the test below uses to drop
        // that part of the message.
        auto largest = std::max_element(sizes.begin() + 0, sizes.end() - 1,
                                        [](cv::Size a, cv::Size b) { return a.area() < b.area(); });
        if (largest != sizes.end() - 1) {
            message << "; the largest region frame is " << largest->width << "x" << largest->height;
        }
        throw Error(message.str());
    }

    // Everything starts out fully transparent, and the gaps between frames stay that way.
    model.sheet = cv::Mat(sidecar.sheet, CV_8UC4, cv::Scalar(255, 255, 255, 0));
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        const bool lineArt = i + 1 == alphas.size();
        const cv::Rect rect{(*placed)[i], sizes[i]};
        // This is a view into the sheet, not a copy, so writing to it fills the sheet. Its rows
        // are not contiguous in memory, which is why the row pointers are fetched anew for each y.
        cv::Mat target = model.sheet(rect);
        // Colour is constant within a frame, black for the line art and white for regions; the
        // shape lies in the alpha channel alone.
        const uint8_t shade = lineArt ? 0 : 255;
        for (int y = 0; y < rect.height; ++y) {
            const uint8_t* a = alphas[i].ptr<uint8_t>(y);
            uint8_t* out = target.ptr<uint8_t>(y);
            for (int x = 0; x < rect.width; ++x, out += 4) {
                out[0] = out[1] = out[2] = shade;
                out[3] = a[x];
            }
        }
        model.frames.push_back({frameName(id, int(i) + 1), rect, origins[i]});
    }

    PictureReport& report = model.report;
    report.id = id;
    report.canvas = sidecar.canvas;
    report.sheet = sidecar.sheet;
    report.frames = sidecar.frames;
    report.occupancy = occupancy;
    report.padding = padding;
    report.phoneMmPerPx = mmPerPixel(phone(), sidecar.canvas);
    report.tabletMmPerPx = mmPerPixel(tablet(), sidecar.canvas);
    report.lineMm = lineWeight(art.ink) * report.phoneMmPerPx;
    report.touch = options.touch;
    // Paper is measured against the ink that bounds regions, so detail lines, where the drawing
    // has them, do not make a region count as smaller or thinner.
    const std::vector<PaperSize> paper =
        measurePaper(segmentation.labels, art.regionInk(), regionCount, options.segment.lightBelow);
    // `discAreaMm` is used as a diameter, not an area: 8 mm gives pi / 4 * 64, about 50.3 square
    // mm.
    const double discArea = kPi / 4.0 * options.touch.discAreaMm * options.touch.discAreaMm;
    std::string thinRegions;
    for (int frame = 1; frame <= regionCount; ++frame) {
        const RegionOutline& outline = outlines[std::size_t(frame - 1)];
        const Region& region = segmentation.regions[std::size_t(frame - 1)];
        // A region can lose all its pieces when they fall below the minimum piece area. No option
        // turns this into a warning, since a region without pieces would have no fixtures at all.
        if (outline.pieces.empty()) {
            throw Error(picture + ": region " + frameName(id, frame) + " near (" + std::to_string(region.inside.x) +
                        ", " + std::to_string(region.inside.y) + ") is too thin to get an outline");
        }
        RegionReport r{.name = frameName(id, frame),
                       .area = region.area,
                       .fixtures = int(outline.pieces.size()),
                       .iou = outline.iou,
                       .inside = region.inside,
                       .paper = paper[std::size_t(frame - 1)]};
        // Areas take the scale twice and lengths once. At 0.1 mm per px, 5000 px of paper is 50
        // square mm, just small against a limit of 50.3, and a disc 80 px wide is 8 mm.
        r.paperMm2 = r.paper.area * report.phoneMmPerPx * report.phoneMmPerPx;
        r.discMm = r.paper.disc * report.phoneMmPerPx;
        r.tabletDiscMm = r.paper.disc * report.tabletMmPerPx;
        // The region marked in the sidecar as not coloured is exempt from both size limits and
        // left out of `colourable`, so it does not dilute the share of small regions tested below.
        r.nocolor = frame == sidecar.nocolor;
        r.small = !r.nocolor && r.paperMm2 < discArea;
        r.thin = !r.nocolor && r.discMm < options.touch.thinMm;
        report.small += r.small;
        report.colourable += !r.nocolor;
        report.thin += r.thin;
        // The list is gathered even when thin regions are only reported; the error below is its
        // one use.
        if (r.thin) {
            char line[160];
            std::snprintf(line, sizeof line, "%s%s near (%d, %d) %.1f mm", thinRegions.empty() ? "" : ", ",
                          r.name.c_str(), r.inside.x, r.inside.y, r.discMm);
            thinRegions += line;
        }
        report.regions.push_back(r);
        report.fixtures += int(outline.pieces.size());
        report.minIou = std::min(report.minIou, outline.iou);
        // Added once per region in frame order, so fixtures and frames share an index. The line
        // art gets no entry, which leaves this vector one shorter than the frames.
        model.fixtures.push_back(outline.pieces);
    }
    // Works on the filled sheet and the complete frames and fixtures, so it has to follow both
    // loops. Unlike the paper measurement it is given all the ink, detail lines included.
    const CoverageReport coverage =
        checkCoverage(art.ink, sidecar.outside, model.sheet, model.frames, model.fixtures, options.coverage);
    report.areas = coverage.areas;
    for (const CoverageProblem& problem : coverage.problems) report.coverageFaults.push_back(describeProblem(problem, id));
    if (options.coverageIsError && !report.coverageFaults.empty()) {
        const std::size_t faults = report.coverageFaults.size();
        std::string message = picture + ": " + std::to_string(faults) + (faults == 1 ? " fault" : " faults") +
                              " between the drawing's closed areas and the regions (--preview shows the regions):";
        // Only the first eight faults are listed: with 11, eight lines are followed by "... and 3
        // more". The report keeps them all.
        constexpr std::size_t kListed = 8;
        for (std::size_t i = 0; i < std::min(faults, kListed); ++i) message += "\n  " + report.coverageFaults[i];
        if (faults > kListed) message += "\n  ... and " + std::to_string(faults - kListed) + " more";
        throw Error(message);
    }
    if (options.thinIsError && report.thin > 0) {
        char limit[96];
        std::snprintf(limit, sizeof limit, " thinner than %.1f mm across on a %.0f mm wide phone: ", options.touch.thinMm,
                      phone().widthMm);
        throw Error(picture + ": " + std::to_string(report.thin) + " region" + (report.thin == 1 ? " is" : "s are") +
                    limit + thinRegions + "; widen them or draw them as detail lines");
    }
    // Small regions are tolerated up to a share of the colourable ones, whereas a single thin
    // region is enough to fail above.
    if (options.smallIsError && options.touch.tooManySmall(report.small, report.colourable)) {
        char message[256];
        std::snprintf(message, sizeof message,
                      ": %d of %d colourable regions hold less paper than a disc %.0f mm across on a %.0f mm wide phone, "
                      "more than %.0f%%; enlarge or merge some of them",
                      report.small, report.colourable, options.touch.discAreaMm, phone().widthMm,
                      options.touch.smallShare * 100.0);
        throw Error(picture + message);
    }
    // Moved only now because the checks and measurements above still read them.
    model.labels = std::move(segmentation.labels);
    model.regions = std::move(segmentation.regions);
    return model;
}

// Frames are listed in frame order, each with its place in the sheet and its offset in the full
// canvas, so a trimmed image can be put back where it was drawn.
std::string sheetDescription(const PictureModel& model) {
    nlohmann::json frames = nlohmann::json::array();
    nlohmann::json index = nlohmann::json::object();
    for (std::size_t i = 0; i < model.frames.size(); ++i) {
        const Frame& f = model.frames[i];
        frames.push_back({{"x", f.sheetRect.x},
                          {"y", f.sheetRect.y},
                          {"width", f.sheetRect.width},
                          {"height", f.sheetRect.height},
                          {"sourceX", f.source.x},
                          {"sourceY", f.source.y},
                          {"sourceWidth", model.canvas.width},
                          {"sourceHeight", model.canvas.height}});
        // The index holds positions counted from 1, so the first entry of the frames array is 1,
        // not 0.
        index[f.name] = i + 1;
    }
    const nlohmann::json doc = {
        {"sheet", {{"frames", frames}, {"sheetContentWidth", model.sheet.cols}, {"sheetContentHeight", model.sheet.rows}}},
        {"frameIndex", index}};
    return doc.dump() + "\n";
}

// Walks the fixtures rather than the frames, so the line art, which has none, does not appear in
// the output.
std::string outlineDescription(const PictureModel& model) {
    nlohmann::json data = nlohmann::json::object();
    for (std::size_t region = 0; region < model.fixtures.size(); ++region) {
        nlohmann::json fixtures = nlohmann::json::array();
        for (const Polygon& piece : model.fixtures[region]) {
            nlohmann::json shape = nlohmann::json::array();
            // Corners are written as one flat list x0, y0, x1, y1 and so on, in the order of the
            // piece: a triangle gives 6 numbers.
            for (const cv::Point2d& corner : piece) {
                const cv::Point2d p = centred(corner, model.canvas);
                shape.push_back(p.x);
                shape.push_back(p.y);
            }
            fixtures.push_back({{"pe_fixture_id", ""},
                                {"density", 2},
                                {"friction", 0},
                                {"bounce", 0},
                                {"filter", {{"categoryBits", 1}, {"maskBits", 65535}, {"groupIndex", 0}}},
                                {"shape", shape}});
        }
        data[model.frames[region].name] = fixtures;
    }
    // The double braces matter: a list holding one string-and-value pair becomes an object with
    // the key "data", whereas single braces would give a two-element array.
    return nlohmann::json{{"data", data}}.dump() + "\n";
}

void writeModel(const PictureModel& model, const std::string& resourceDir) {
    const std::string picture = "picture " + model.id;
    const std::filesystem::path dir = std::filesystem::path(resourceDir) / "Resource" / "Images" / "Coloring_Models" / model.id;
    // The error code form reports failure without throwing, so the message can name the picture. A
    // directory that already exists is not an error, and its files are overwritten.
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) throw Error(picture + ": cannot create " + dir.string() + ": " + error.message());
    // The three files are written one after another; if a later one fails, the earlier ones stay
    // on disk, so a failed write can leave files from two runs side by side.
    writePng((dir / "model.png").string(), model.sheet, picture);
    writeFile(dir / "model", sheetDescription(model), picture);
    writeFile(dir / "modelPhysics", outlineDescription(model), picture);
}

} // namespace modelc
