#pragma once

#include <map>
#include <string>

#include <opencv2/core.hpp>

namespace modelc {

/// What the compiler needs to know about a picture besides its drawing; read from the
/// JSON file next to the drawing (assets/pictures/<id>.json).
struct Sidecar {
    cv::Size canvas;                       ///< canvas size in pixels; the drawing is rendered at this size
    cv::Size sheet;                        ///< size of the image sheet the frames are packed into
    int frames = 0;                        ///< all frames, the line-art frame included
    bool outside = false;                  ///< the light area touching the canvas border is a region too
    std::map<int, cv::Point2d> points;     ///< frame number -> canvas point inside that region
    int nocolor = 0;                       ///< the region frame the app never colours (0: none); exempt from the finger checks

    int regionCount() const { return frames - 1; }
};

/// Parses sidecar JSON text; `picture` names the picture in error messages. Throws Error.
Sidecar parseSidecar(const std::string& text, const std::string& picture);

/// Reads and parses a sidecar file. Throws Error.
Sidecar loadSidecar(const std::string& path, const std::string& picture);

} // namespace modelc
