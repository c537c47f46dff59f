/*
 * Turns a finished PictureReport into strings and writes nothing out itself. The text report opens
 * with the progress line, adds a table of regions and ends with the warnings, so a change to
 * either of those shows up there too. The JSON report is built separately from the same fields.
 * The verdicts (small, thin, nocolor) arrive already decided in the report; only percentages, the
 * area of the limiting disc and the tablet paper area are worked out here.
 */
#include "tools/modelc/report.h"

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

namespace modelc {

namespace {

// A zero whole gives 0 instead of a division by zero, as for a picture without colourable regions.
// The 100.0 keeps the sum in floating point: 1 of 8 is 12.5, not 0.
double share(int part, std::size_t whole) { return whole > 0 ? 100.0 * part / double(whole) : 0.0; }

} // namespace

std::string progressLine(const PictureReport& report) {
    // snprintf stops at the size of the buffer and still terminates the string, so a very long id
    // costs the end of the line and never writes past it.
    char line[320];
    std::snprintf(line, sizeof line,
                  "modelc: picture %s: %zu regions, %d fixtures, lowest IoU %.3f, sheet %dx%d %.1f%% used; "
                  "on the phone %d small (%.0f%%), %d thin, lines %.2f mm; %d closed areas, %zu faults",
                  report.id.c_str(), report.regions.size(), report.fixtures, report.minIou, report.sheet.width,
                  report.sheet.height, report.occupancy * 100.0, report.small, share(report.small, std::size_t(report.colourable)),
                  report.thin, report.lineMm, report.areas, report.coverageFaults.size());
    return line;
}

std::string warnings(const PictureReport& report) {
    std::ostringstream out;
    // Streamed instead of formatted into the fixed buffer below, so a fault text of any length
    // comes out whole.
    for (const std::string& fault : report.coverageFaults) {
        out << "modelc: warning: picture " << report.id << ": " << fault << "\n";
    }
    char line[256];
    for (const RegionReport& r : report.regions) {
        // The flag decides, not the numbers printed. Both are rounded to one decimal, so a disc of
        // 2.96 mm against a 3 mm limit reads "3.0 mm across, thinner than 3.0 mm".
        if (!r.thin) continue;
        std::snprintf(line, sizeof line,
                      "modelc: warning: picture %s: region %s near (%d, %d) is %.1f mm across on the phone, "
                      "thinner than %.1f mm\n",
                      report.id.c_str(), r.name.c_str(), r.inside.x, r.inside.y, r.discMm, report.touch.thinMm);
        out << line;
    }
    // The limit is strict: with a share of 0.2 and 10 colourable regions, 2 small ones pass and a
    // third brings the warning. With none of either there is no warning.
    if (report.touch.tooManySmall(report.small, report.colourable)) {
        std::snprintf(line, sizeof line,
                      "modelc: warning: picture %s: %d of %d colourable regions hold less paper than a disc %.0f mm "
                      "across on the phone (more than %.0f%%)\n",
                      report.id.c_str(), report.small, report.colourable, report.touch.discAreaMm,
                      report.touch.smallShare * 100.0);
        out << line;
    }
    return out.str();
}

std::string textReport(const PictureReport& report) {
    std::ostringstream out;
    out << progressLine(report) << "\n";
    // One buffer serves each formatted line in turn, so it has to be appended to the stream before
    // the next snprintf overwrites it.
    char line[320];
    std::snprintf(line, sizeof line, "  canvas %dx%d, %d frames (%zu regions + line art), frame padding %d px\n",
                  report.canvas.width, report.canvas.height, report.frames, report.regions.size(), report.padding);
    out << line;
    // The limit is given as a width, while small is about area, so pi / 4 * d * d is shown beside
    // it: 8 mm across is 50.3 mm2.
    std::snprintf(line, sizeof line,
                  "  1 px is %.4f mm on a %.0f mm phone and %.4f mm on a %.0f mm 4:3 tablet; small: less paper than a disc "
                  "%.0f mm across (%.1f mm2), thin: under %.1f mm across\n",
                  report.phoneMmPerPx, phone().widthMm, report.tabletMmPerPx, tablet().widthMm,
                  report.touch.discAreaMm, 3.14159265358979 / 4 * report.touch.discAreaMm * report.touch.discAreaMm,
                  report.touch.thinMm);
    out << line;
    // These headings are spaced by hand for the field widths in the row format below; change the
    // two together.
    out << "  frame      area px  fixtures    IoU  point inside    paper mm2  across mm  tablet mm\n";
    for (const RegionReport& r : report.regions) {
        // The point is joined into one string first so that the pair pads as a single column; the
        // temporary lives until snprintf returns. The low IoU and small notes are independent, but
        // THIN hides nocolor when both flags are set.
        std::snprintf(line, sizeof line, "  %-8s %9d %9d  %.3f  %-14s %9.1f %10.1f %10.1f%s%s%s\n", r.name.c_str(),
                      r.area, r.fixtures, r.iou,
                      ("(" + std::to_string(r.inside.x) + ", " + std::to_string(r.inside.y) + ")").c_str(), r.paperMm2,
                      r.discMm, r.tabletDiscMm, r.iou < 0.95 ? "  low IoU: thin or tiny region" : "",
                      r.small ? "  small" : "", r.thin ? "  THIN" : (r.nocolor ? "  nocolor" : ""));
        out << line;
    }
    out << warnings(report);
    return out.str();
}

std::string jsonReport(const PictureReport& report) {
    // Made an array explicitly, so that a picture without regions yields [] and not null.
    nlohmann::json regions = nlohmann::json::array();
    for (const RegionReport& r : report.regions) {
        // A braced list becomes an object when each element is a pair starting with a string, and
        // an array otherwise, which is why the two numbers of "inside" stay an array. The tablet
        // area scales by mm per px twice: 1000 px at 0.2 mm per px is 40 mm2.
        regions.push_back({{"frame", r.name},
                           {"area", r.area},
                           {"fixtures", r.fixtures},
                           {"iou", r.iou},
                           {"inside", {r.inside.x, r.inside.y}},
                           {"paperArea", r.paper.area},
                           {"paperDisc", r.paper.disc},
                           {"phonePaperMm2", r.paperMm2},
                           {"phoneDiscMm", r.discMm},
                           {"tabletPaperMm2", r.paper.area * report.tabletMmPerPx * report.tabletMmPerPx},
                           {"tabletDiscMm", r.tabletDiscMm},
                           {"small", r.small},
                           {"nocolor", r.nocolor},
                           {"thin", r.thin}});
    }
    // The default nlohmann object sorts its keys, so the written file is alphabetical whatever the
    // order here.
    const nlohmann::json doc = {{"picture", report.id},
                                {"canvas", {report.canvas.width, report.canvas.height}},
                                {"sheet", {report.sheet.width, report.sheet.height}},
                                {"frames", report.frames},
                                {"fixtures", report.fixtures},
                                {"minIou", report.minIou},
                                {"occupancy", report.occupancy},
                                {"padding", report.padding},
                                {"phoneMmPerPx", report.phoneMmPerPx},
                                {"tabletMmPerPx", report.tabletMmPerPx},
                                {"lineMm", report.lineMm},
                                {"small", report.small},
                                {"colourable", report.colourable},
                                {"thin", report.thin},
                                {"areas", report.areas},
                                {"regions", regions}};
    // dump throws on strings that are not valid UTF-8, so the id and the frame names have to be.
    return doc.dump(2) + "\n";
}

} // namespace modelc
