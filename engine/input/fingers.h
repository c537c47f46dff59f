#pragma once
// Touch ids for the fingers of a touch screen. The platform names a finger by its
// touch device and a number of its own (large, and not reused in any order one can
// rely on); the display tree tells touches apart by a small id. The mouse is touch
// 0; a finger takes the lowest free id from 1 while it is down.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace engine {

class FingerIds {
public:
    struct Key {
        std::int64_t device = 0;
        std::int64_t finger = 0;
        auto operator<=>(const Key&) const = default;
    };

    /// A finger came down: its touch id; absent when it is down already (a repeat).
    std::optional<int> down(Key key);
    /// Its touch id while it is down; absent for a finger not seen going down.
    std::optional<int> find(Key key) const;
    /// A finger went up: its touch id, now free again; absent when it was not down.
    std::optional<int> up(Key key);
    /// Forgets every finger that is down; their touch ids, lowest first.
    std::vector<int> releaseAll();
    std::size_t size() const { return ids_.size(); }

private:
    std::map<Key, int> ids_;
};

}  // namespace engine

// Why a class of its own: the ids are the one piece of finger handling with rules
// (small, reused, a repeat or a stray lift ignored), and they need no SDL to check.
//
//     engine::FingerIds fingers;
//     if (auto id = fingers.down({e.tfinger.touchId, e.tfinger.fingerId})) injectTouch(TouchPhase::Began, at, *id);
//     if (auto id = fingers.up({e.tfinger.touchId, e.tfinger.fingerId})) injectTouch(TouchPhase::Ended, at, *id);
