#include "tools/modelc/report.h"

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

namespace modelc {

std::string progressLine(const PictureReport& report) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "modelc: picture %s: %zu regions, %d fixtures, lowest IoU %.3f, sheet %dx%d %.1f%% used",
                  report.id.c_str(), report.regions.size(), report.fixtures, report.minIou, report.sheet.width,
                  report.sheet.height, report.occupancy * 100.0);
    return line;
}

std::string textReport(const PictureReport& report) {
    std::ostringstream out;
    out << progressLine(report) << "\n";
    char line[256];
    std::snprintf(line, sizeof line, "  canvas %dx%d, %d frames (%zu regions + line art), frame padding %d px\n",
                  report.canvas.width, report.canvas.height, report.frames, report.regions.size(), report.padding);
    out << line;
    out << "  frame      area px  fixtures    IoU  point inside\n";
    for (const RegionReport& r : report.regions) {
        std::snprintf(line, sizeof line, "  %-8s %9d %9d  %.3f  (%d, %d)%s\n", r.name.c_str(), r.area, r.fixtures, r.iou,
                      r.inside.x, r.inside.y, r.iou < 0.95 ? "  low IoU: thin or tiny region" : "");
        out << line;
    }
    return out.str();
}

std::string jsonReport(const PictureReport& report) {
    nlohmann::json regions = nlohmann::json::array();
    for (const RegionReport& r : report.regions) {
        regions.push_back({{"frame", r.name},
                           {"area", r.area},
                           {"fixtures", r.fixtures},
                           {"iou", r.iou},
                           {"inside", {r.inside.x, r.inside.y}}});
    }
    const nlohmann::json doc = {{"picture", report.id},
                                {"canvas", {report.canvas.width, report.canvas.height}},
                                {"sheet", {report.sheet.width, report.sheet.height}},
                                {"frames", report.frames},
                                {"fixtures", report.fixtures},
                                {"minIou", report.minIou},
                                {"occupancy", report.occupancy},
                                {"padding", report.padding},
                                {"regions", regions}};
    return doc.dump(2) + "\n";
}

} // namespace modelc
