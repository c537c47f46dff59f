#pragma once
// How a request's events go out, the same over every platform's transport: Began
// once the body starts (or at the end), Progress at most once per poll while bytes
// arrive, Ended last and once. Listeners may start and cancel requests meanwhile, so
// each transfer is looked up again before each call, and requests started during a
// round wait for the next one.

#include <map>
#include <memory>
#include <vector>

#include "engine/core/errors.h"
#include "engine/net/http.h"

namespace engine::net {

/// Calls the listeners of `transfers` with their due events, guarded under
/// "network", and drops each transfer whose Ended event went out. A Transfer is a
/// RequestRecord (request_record.h) with `bytesReceived()` and `event(Phase)`.
template <class Transfer>
void deliverDueEvents(std::map<RequestId, std::unique_ptr<Transfer>>& transfers, UnhandledErrors& errors) {
    auto find = [&](RequestId id) -> Transfer* {
        auto it = transfers.find(id);
        return it == transfers.end() ? nullptr : it->second.get();
    };
    auto deliver = [&](const std::shared_ptr<Http::Listener>& listener, const Event& e) {
        if (listener && *listener) errors.guard("network", [&] { (*listener)(e); });
    };
    std::vector<RequestId> ids;
    ids.reserve(transfers.size());
    for (const auto& entry : transfers) ids.push_back(entry.first);
    for (RequestId id : ids) {
        Transfer* t = find(id);
        if (!t) continue;
        const bool progressDue = t->def.reportProgress && (t->bytesReceived() > 0 || t->ended);
        if (progressDue && !t->beganReported) {
            t->beganReported = true;
            t->reportedBytes = t->bytesReceived();
            auto listener = t->listener;
            deliver(listener, t->event(Phase::Began));
            t = find(id);
            if (!t) continue;
        } else if (progressDue && !t->ended && t->bytesReceived() != t->reportedBytes) {
            t->reportedBytes = t->bytesReceived();
            auto listener = t->listener;
            deliver(listener, t->event(Phase::Progress));
            continue;
        }
        if (t->ended) {
            const Event e = std::move(*t->ended);
            const auto listener = t->listener;
            transfers.erase(id);
            deliver(listener, e);
        }
    }
}

}  // namespace engine::net
