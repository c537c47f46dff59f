#pragma once
// A fingerprint of what a frame would show: the stage is walked with the same
// drawing code as a real frame, but every triangle, texture and clip is folded into
// a 64-bit hash instead of being rasterised. Two frames with the same fingerprint
// put the same pixels on screen, so the frame loop presents only when it changes.
// No per-object bookkeeping is needed: whatever reaches the renderer (a move, a
// tint, a sprite frame, a text, a scroll offset, an added or removed object) reaches
// the fingerprint too.

#include <cstddef>
#include <cstdint>

#include "engine/core/types.h"

namespace engine {

class Stage;
class TextureCache;

/// 64-bit running hash; cheap enough to take every vertex of a frame.
class FrameFingerprint {
public:
    void add(const void* bytes, std::size_t count);
    void add(std::uint64_t value);
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

/// The fingerprint of the stage drawn over `background` at `nowMs`. Costs the
/// drawing code's geometry work, none of its pixel work.
std::uint64_t fingerprintStage(Stage& stage, TextureCache& textures, Color background, double nowMs);

}  // namespace engine
