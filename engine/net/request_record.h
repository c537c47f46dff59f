#pragma once
// What every platform's transport keeps of one request, from request() until its
// Ended event has gone out, and how a request is opened: numbered, kept and logged
// the same way over libcurl and over the browser's fetch.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/id.h"
#include "engine/net/http.h"

namespace engine::net {

/// The part of a transfer that does not depend on the transport; each platform's
/// Transfer derives from it and adds its own handles and counts.
struct RequestRecord {
    RequestId id;
    RequestDef def;
    std::shared_ptr<Http::Listener> listener;
    bool beganReported = false;  ///< kept by deliverDueEvents (transfer_events.h)
    std::uint64_t reportedBytes = 0;
    std::optional<Event> ended;  ///< the completion, waiting to be delivered

    /// An event with what the record knows (id, URL, phase, target file); the
    /// transport fills in the status and the byte counts.
    Event eventAt(Phase phase) const;
};

/// Gives `record` the next id of `ids`, keeps `def` and `listener` in it, and logs
/// "METHOD url" under "net" with the URL as `loggable` prints it (each platform's
/// parser keeps query strings and credentials out of the log).
void openRequest(RequestRecord& record, IdCounter<RequestId>& ids, RequestDef def, Http::Listener listener,
                 std::string (*loggable)(const std::string& url));

}  // namespace engine::net
