/*
 * Hashes what the stage's drawing code hands to a render context, starting with the background.
 * Each addition is mixed with the state so far, so the same values in another order give another
 * result.
 */
#include "engine/display/frame_fingerprint.h"

#include <cstring>

#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"

namespace engine {
namespace {

// One round of a 64-bit mixer (the finaliser of MurmurHash3): every input bit
// reaches every output bit, so nearby coordinates give unrelated hashes.
std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

void FrameFingerprint::add(std::uint64_t value) { state_ = mix(state_ ^ (value + 0x9E3779B97F4A7C15ull + (state_ << 6))); }

void FrameFingerprint::add(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        add(word);
    }
    // Starting from the count keeps trailing zeros apart: one zero byte gives a tail of 256, two
    // give 131072.
    std::uint64_t tail = count;
    for (; i < count; ++i) tail = (tail << 8) | p[i];
    add(tail);
}

std::uint64_t fingerprintStage(Stage& stage, TextureCache& textures, Color background, double nowMs) {
    FrameFingerprint fingerprint;
    // Four doubles leave no padding, so equal colours stored alike feed in equal bytes.
    fingerprint.add(&background, sizeof background);
    RenderContext context(textures.renderer(), stage.pixelsPerUnit());
    context.textures = &textures;
    context.nowMs = nowMs;
    // Must come before the draw, which would otherwise not reach the hash.
    context.fingerprintInto(&fingerprint);
    Group& root = stage.root();
    root.draw(context, stage.contentToPixels() * root.localTransform(), 1.0f);
    return fingerprint.value();
}

}  // namespace engine
