#pragma once
// An ordered list of listeners that may be added and removed while it is being
// dispatched: a dispatch walks a snapshot and skips listeners removed meanwhile.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/id.h"

namespace engine {

template <class Event>
class Listeners {
public:
    /// Listeners answer true to consume an event (dispatchUntilConsumed stops there).
    using Listener = std::function<bool(const Event&)>;

    ListenerId add(Listener listener) {
        ListenerId id = ids_.next();
        entries_.push_back({id, std::move(listener)});
        return id;
    }
    /// Adds a listener that never consumes.
    ListenerId addObserver(std::function<void(const Event&)> observer) {
        return add([o = std::move(observer)](const Event& e) {
            o(e);
            return false;
        });
    }
    void remove(ListenerId id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    /// Calls every listener in the order added; `call` wraps each call (error guard).
    template <class Call>
    void dispatch(const Event& event, Call&& call) {
        for (auto& entry : snapshot()) {
            if (alive(entry.id)) call([&] { return entry.listener(event); });
        }
    }
    /// Newest first, until one consumes; true when consumed.
    template <class Call>
    bool dispatchUntilConsumed(const Event& event, Call&& call) {
        auto entries = snapshot();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (alive(it->id) && call([&] { return it->listener(event); })) return true;
        }
        return false;
    }

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> snapshot() const { return entries_; }
    bool alive(ListenerId id) const {
        return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    }

    std::vector<Entry> entries_;
    IdCounter<ListenerId> ids_;
};

}  // namespace engine
