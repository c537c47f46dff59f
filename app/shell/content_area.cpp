#include "app/shell/content_area.h"

#include <algorithm>
#include <cmath>

namespace app {

engine::ContentSize contentAreaFor(int pixelWidth, int pixelHeight) {
    // The rule is stated in portrait terms: the long side is the height.
    double shortSide = std::min(pixelWidth, pixelHeight);
    double longSide = std::max(pixelWidth, pixelHeight);
    if (shortSide <= 0) return {480, 320};
    double ratio = longSide / shortSide;
    double portraitWidth = ratio > 1.5 ? 320 : std::ceil(480 / ratio);
    double portraitHeight = ratio < 1.5 ? 480 : std::ceil(320 * ratio);
    // Landscape: the scenes see the long side as the width.
    return {static_cast<float>(portraitHeight), static_cast<float>(portraitWidth)};
}

}  // namespace app
