// glibc keeps freed memory in its arenas; malloc_trim returns the free pages of every
// arena to the system.
#include <malloc.h>

#include "engine/sys/memory.h"

namespace engine {

void returnFreedMemory() { malloc_trim(0); }

}  // namespace engine
