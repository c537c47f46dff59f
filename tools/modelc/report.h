#pragma once

#include <string>

#include "tools/modelc/model.h"

namespace modelc {

/// The one line printed per picture while building.
std::string progressLine(const PictureReport& report);

/// Warning lines, one per coverage fault, one per thin region and one when more than the
/// allowed share of the regions are small; empty when the picture is sound.
std::string warnings(const PictureReport& report);

/// The full report for a person checking a picture: totals, then one line per region.
std::string textReport(const PictureReport& report);

/// The same as JSON, for files written with --report.
std::string jsonReport(const PictureReport& report);

} // namespace modelc
