// Allocators without a trim call return memory on their own terms.
#include "engine/sys/memory.h"

namespace engine {

void returnFreedMemory() {}

}  // namespace engine
