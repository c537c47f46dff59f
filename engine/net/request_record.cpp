/*
 * Fills a record when a request opens and later builds events from it, copying its id, URL and
 * target file.
 */
#include "engine/net/request_record.h"

#include <utility>

#include "engine/core/log.h"

namespace engine::net {

Event RequestRecord::eventAt(Phase phase) const {
    Event e;
    e.id = id;
    e.url = def.url;
    e.phase = phase;
    if (def.downloadTo) e.file = *def.downloadTo;
    return e;
}

void openRequest(RequestRecord& record, IdCounter<RequestId>& ids, RequestDef def, Http::Listener listener,
                 std::string (*loggable)(const std::string& url)) {
    record.id = ids.next();
    record.def = std::move(def);
    record.listener = std::make_shared<Http::Listener>(std::move(listener));
    // Reads the record's copy, because `def` has been moved from by now.
    log::info("net", record.def.method + " " + loggable(record.def.url));
}

}  // namespace engine::net
