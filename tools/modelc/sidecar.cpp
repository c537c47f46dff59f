/*
 * Turns sidecar JSON into a checked Sidecar and rejects bad input with an Error that starts with
 * the picture's name. loadSidecar reads the bytes and hands them to parseSidecar, which does the
 * checking. Its steps depend on their order: the canvas bounds the points, and the frame count
 * sets the limit for both the uncoloured frame and the point keys. Both sizes and the frame count
 * are required, while the other fields keep their defaults when absent.
 */
#include "tools/modelc/sidecar.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/modelc/error.h"

namespace modelc {

namespace {

cv::Size readSize(const nlohmann::json& doc, const char* key, const std::string& picture) {
    const auto it = doc.find(key);
    // The JSON types are tested before get<int>(), so 12.5 or "100" ends in an Error naming the
    // picture. Negative whole numbers pass here and are caught by the range check below.
    if (it == doc.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
        !(*it)[1].is_number_integer()) {
        throw Error(picture + ": sidecar needs \"" + key + "\": [width, height] in whole pixels");
    }
    const int width = (*it)[0].get<int>();
    const int height = (*it)[1].get<int>();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        throw Error(picture + ": sidecar \"" + key + "\" " + std::to_string(width) + "x" +
                    std::to_string(height) + " is not a usable size");
    }
    return {width, height};
}

} // namespace

Sidecar parseSidecar(const std::string& text, const std::string& picture) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw Error(picture + ": sidecar is not valid JSON: " + e.what());
    }
    if (!doc.is_object()) throw Error(picture + ": sidecar must be a JSON object");

    Sidecar sidecar;
    sidecar.canvas = readSize(doc, "canvas", picture);
    sidecar.sheet = readSize(doc, "sheet", picture);

    const auto frames = doc.find("frames");
    if (frames == doc.end() || !frames->is_number_integer() || frames->get<int>() < 2 ||
        frames->get<int>() > 99) {
        throw Error(picture + ": sidecar needs \"frames\": a whole number from 2 to 99 "
                              "(regions plus the line-art frame)");
    }
    // Must be set before the checks below, because regionCount() is derived from it: 12 frames
    // allow region numbers 1 to 11.
    sidecar.frames = frames->get<int>();

    if (const auto outside = doc.find("outside"); outside != doc.end()) {
        if (!outside->is_boolean()) throw Error(picture + ": sidecar \"outside\" must be true or false");
        sidecar.outside = outside->get<bool>();
    }

    if (const auto nocolor = doc.find("nocolor"); nocolor != doc.end()) {
        if (!nocolor->is_number_integer() || nocolor->get<int>() < 1 || nocolor->get<int>() > sidecar.regionCount()) {
            throw Error(picture + ": sidecar \"nocolor\" must be a region frame number (1 to " +
                        std::to_string(sidecar.regionCount()) + ")");
        }
        sidecar.nocolor = nocolor->get<int>();
    }

    if (const auto points = doc.find("points"); points != doc.end()) {
        if (!points->is_object()) throw Error(picture + ": sidecar \"points\" must be an object");
        for (const auto& [key, value] : points->items()) {
            int frame = 0;
            // stoi stops at the first character it can't use, so "3a" gives 3 with one character
            // used out of two and is rejected. An empty key matches on length, 0 of 0, but is
            // still refused because frame stays 0.
            std::size_t used = 0;
            try {
                frame = std::stoi(key, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != key.size() || frame < 1 || frame > sidecar.regionCount()) {
                throw Error(picture + ": sidecar point \"" + key + "\" is not a region frame number (1 to " +
                            std::to_string(sidecar.regionCount()) + ")");
            }
            if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
                throw Error(picture + ": sidecar point \"" + key + "\" must be [x, y]");
            }
            const cv::Point2d point{value[0].get<double>(), value[1].get<double>()};
            // The upper bounds are exclusive: on a canvas 100 px wide, x = 99.5 passes and x = 100
            // fails, so truncating an accepted point always lands on a pixel.
            if (point.x < 0 || point.y < 0 || point.x >= sidecar.canvas.width || point.y >= sidecar.canvas.height) {
                throw Error(picture + ": sidecar point for frame " + key + " lies outside the canvas");
            }
            sidecar.points[frame] = point;
        }
    }
    return sidecar;
}

Sidecar loadSidecar(const std::string& path, const std::string& picture) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(picture + ": cannot read sidecar " + path);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file yields empty text, which the parser reports as invalid JSON.
    return parseSidecar(text.str(), picture);
}

} // namespace modelc
