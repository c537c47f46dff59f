/*
 * Gives each finger the smallest free touch id from 1 while it is down, keeping the pairs in one
 * map that down() fills and up() or releaseAll() empties.
 */
#include "engine/input/fingers.h"

#include <algorithm>

namespace engine {

std::optional<int> FingerIds::down(Key key) {
    if (ids_.contains(key)) return std::nullopt;
    // With 1 and 3 in use, the search stops at 2.
    int id = 1;
    while (std::any_of(ids_.begin(), ids_.end(), [&](const auto& entry) { return entry.second == id; })) ++id;
    ids_[key] = id;
    return id;
}

std::optional<int> FingerIds::find(Key key) const {
    auto it = ids_.find(key);
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

std::optional<int> FingerIds::up(Key key) {
    auto it = ids_.find(key);
    if (it == ids_.end()) return std::nullopt;
    int id = it->second;
    ids_.erase(it);
    return id;
}

std::vector<int> FingerIds::releaseAll() {
    std::vector<int> out;
    for (const auto& entry : ids_) out.push_back(entry.second);
    ids_.clear();
    // The map is ordered by key, not by id.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
