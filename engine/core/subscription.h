#pragma once
// A move-only hook into one of the engine's listener lists (keys, frames, wheel,
// system events): it unhooks the listener when it goes, is reset or is reassigned.
// A scene that keeps its listeners as subscriptions unhooks them by going away.

#include <functional>
#include <utility>

#include "engine/core/id.h"
#include "engine/core/listeners.h"

namespace engine {

class Subscription {
public:
    Subscription() = default;
    /// Adds `listener` to `list`; `list` must outlive the subscription.
    template <class Event>
    Subscription(Listeners<Event>& list, typename Listeners<Event>::Listener listener)
        : unhook_([&list, id = list.add(std::move(listener))] { list.remove(id); }) {}
    Subscription(Subscription&& other) noexcept : unhook_(std::exchange(other.unhook_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            unhook_ = std::exchange(other.unhook_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    /// Unhooks now; safe during the list's own dispatch (it walks a snapshot).
    void reset() {
        if (unhook_) std::exchange(unhook_, nullptr)();
    }
    explicit operator bool() const { return static_cast<bool>(unhook_); }

private:
    std::function<void()> unhook_;
};

/// Adds an observer that never consumes the event.
template <class Event, class Observer>
Subscription observe(Listeners<Event>& list, Observer observer) {
    return Subscription(list, [o = std::move(observer)](const Event& e) {
        o(e);
        return false;
    });
}

}  // namespace engine

// Why a type-erased unhook: the engine's lists differ by event type, and a scene holds
// several of them side by side; one handle type keeps the members uniform:
//
//     Subscription backKey_{engine.keys(), [this](const KeyEvent& e) { return onKey(e); }};
