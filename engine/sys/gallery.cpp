// What every platform's photo gallery shares: which names it may add.

#include "engine/sys/photo_gallery.h"

namespace engine {

bool isPlainFileStem(std::string_view stem) {
    if (stem.empty() || stem.front() == '.') return false;
    return stem.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace engine
