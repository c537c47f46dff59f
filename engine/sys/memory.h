#pragma once
// Handing freed memory back to the system. The C allocator keeps what a program
// frees for its next allocations; after a large, short-lived working set (a picture
// closed, with its images and drawing) that memory would stay counted against the
// app until it exits, and a phone's system ends apps that hold much.

namespace engine {

/// Gives the allocator's free memory back to the system, where the platform allows it
/// (glibc: malloc_trim); does nothing elsewhere. Costs a walk of the free lists: call
/// it after a big release, not every frame.
void returnFreedMemory();

}  // namespace engine
