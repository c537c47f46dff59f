#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace modelc {

/// One frame of the image sheet.
struct Frame {
    std::string name;     ///< "<id>_<two digits>"
    cv::Rect sheetRect;   ///< where the trimmed image lies in the sheet
    cv::Point source;     ///< where the trimmed image lies in the canvas
};

} // namespace modelc
