// HTTP in the browser, behind the desktop's interface (engine/net/http.h): the page's
// fetch() with an AbortController carries each request, and its body streams into the
// transfer here chunk by chunk. The JavaScript side knows a request only by its number;
// everything a listener sees is handed out in poll(), as on the desktop.
//
// Why not emscripten_fetch: in Debian's emscripten (3.1.6) closing a request in flight
// frees its record but leaves the XMLHttpRequest running, whose completion then writes
// into the freed memory; and it holds a whole response before the app sees a byte, so
// no size limit could stop a hostile server. fetch() aborts for real, and the stream
// lets a response be cut off at the limit.
//
// Cross-origin servers must answer with CORS headers (the browser's rule), and the
// browser refuses some ports (9, among others) before anything is sent.

#include <algorithm>
#include <emscripten.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/id.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/net/request_checks.h"
#include "engine/net/request_record.h"
#include "engine/net/transfer_events.h"
#include "engine/sys/files.h"

namespace engine::net {

namespace {

/// A response body (or download) longer than this is cut off and fails, whatever the
/// request's own cap: nothing from outside may make the app eat memory.
constexpr std::uint64_t kLargestBody = 32u << 20;

// Query strings and user credentials can carry secrets, so logs get only
// scheme://host[:port]/path.
std::string loggable(const std::string& url) {
    std::string sent = withoutFragment(url);
    sent = sent.substr(0, sent.find('?'));
    const auto schemeEnd = sent.find("://");
    if (schemeEnd == std::string::npos) return "(unparsable URL)";
    const auto hostStart = schemeEnd + 3;
    const auto pathStart = sent.find('/', hostStart);
    std::string authority = sent.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    return sent.substr(0, hostStart) + authority + (pathStart == std::string::npos ? "/" : sent.substr(pathStart));
}

struct Transfer : RequestRecord {
    bool running = false;  ///< the page's fetch is under way
    int status = 0;
    std::uint64_t estimated = 0;
    std::string body;
    double lastActivityMs = 0;

    std::uint64_t bytesReceived() const { return body.size(); }
    /// The request's byte cap (RequestDef::maxBodyBytes), never above kLargestBody.
    std::uint64_t cap() const { return def.maxBodyBytes > 0 ? std::min(def.maxBodyBytes, kLargestBody) : kLargestBody; }

    Event event(Phase phase) const {
        Event e = eventAt(phase);
        e.status = status;
        e.bytesTransferred = body.size();
        e.bytesEstimated = estimated;
        return e;
    }
};

EM_JS(void, startPageFetch, (int id, const char* url, const char* method, const char* headerLines, const char* body,
                             int bodyLength, double largest), {
    var requests = Module.colouringBookRequests || (Module.colouringBookRequests = {});
    var controller = new AbortController();
    requests[id] = controller;
    var headers = new Headers();
    var lines = UTF8ToString(headerLines).split("\n");
    for (var i = 0; i + 1 < lines.length; i += 2) headers.append(lines[i], lines[i + 1]);
    var init = { method: UTF8ToString(method), headers: headers, signal: controller.signal, redirect: "follow",
                 credentials: "omit", cache: "no-store" };
    if (body && init.method !== "GET" && init.method !== "HEAD") init.body = HEAPU8.slice(body, body + bodyLength);
    var done = function(message) {
        if (!requests[id]) return;
        delete requests[id];
        var text = 0;
        if (message !== null) {
            var size = lengthBytesUTF8(message) + 1;
            text = _malloc(size);
            stringToUTF8(message, text, size);
        }
        _colouringBookFetchEnded(id, text);
        if (text) _free(text);
    };
    fetch(UTF8ToString(url), init).then(function(response) {
        if (!requests[id]) return;
        var length = Number(response.headers.get("Content-Length") || 0);
        _colouringBookFetchAnswered(id, response.status, length);
        if (length > largest) {
            controller.abort();
            done("the response is larger than " + largest + " bytes");
            return;
        }
        if (!response.body) { done(null); return; }
        var reader = response.body.getReader();
        var pump = function() {
            return reader.read().then(function(part) {
                if (!requests[id]) return;
                if (part.done) { done(null); return; }
                var chunk = part.value;
                var into = _colouringBookFetchRoom(id, chunk.length);
                if (!into) {
                    controller.abort();
                    done("the response is larger than " + largest + " bytes");
                    return;
                }
                HEAPU8.set(chunk, into);
                return pump();
            });
        };
        return pump();
    }).catch(function(error) {
        done(error && error.name === "AbortError" ? "aborted" : String(error && error.message || error));
    });
});

EM_JS(void, abortPageFetch, (int id), {
    var requests = Module.colouringBookRequests;
    if (requests && requests[id]) {
        var controller = requests[id];
        delete requests[id];
        controller.abort();
    }
});

// Every request of one Http, and the page's callbacks into them.
struct PageRequests {
    UnhandledErrors& errors;
    IdCounter<RequestId> requestIds;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers;  // ordered, so events go out in request order

    explicit PageRequests(UnhandledErrors& e) : errors(e) { live() = this; }
    ~PageRequests() {
        for (auto& [id, t] : transfers) {
            if (t->running) abortPageFetch(static_cast<int>(id.value()));
        }
        if (live() == this) live() = nullptr;
    }

    /// The one Http of the page, for the page's callbacks (requests are numbered per engine).
    static PageRequests*& live() {
        static PageRequests* impl = nullptr;
        return impl;
    }

    Transfer* find(RequestId id) {
        auto it = transfers.find(id);
        return it == transfers.end() ? nullptr : it->second.get();
    }
    Transfer* running(int id) {
        Transfer* t = find(RequestId(static_cast<std::uint64_t>(id)));
        return t && t->running ? t : nullptr;
    }

    void start(Transfer& t) {
        std::string headerLines;
        for (const auto& [name, value] : t.def.headers) headerLines += name + "\n" + value + "\n";
        t.running = true;
        t.lastActivityMs = emscripten_get_now();
        startPageFetch(static_cast<int>(t.id.value()), withoutFragment(t.def.url).c_str(), t.def.method.c_str(),
                       headerLines.c_str(), t.def.body.data(), static_cast<int>(t.def.body.size()),
                       static_cast<double>(t.cap()));
    }

    void end(Transfer& t, std::optional<std::string> problem) {
        t.running = false;
        Event e = t.event(Phase::Ended);
        if (problem) {
            e.isError = true;
            // The page's side names the cap it stopped at ("the response is larger than N bytes").
            e.tooLarge = problem->find("larger than") != std::string::npos;
            e.errorMessage = std::move(*problem);
        }
        if (t.def.downloadTo) {
            // Only a complete 2xx answer replaces the file, and replacing is atomic.
            if (!e.isError && e.status >= 200 && e.status < 300 && !replaceWholeFile(*t.def.downloadTo, t.body)) {
                e.isError = true;
                e.errorMessage = "cannot write " + t.def.downloadTo->string();
            }
            t.body.clear();
        } else {
            e.body = std::move(t.body);
        }
        if (e.isError) {
            log::warning("net", t.def.method + " " + loggable(t.def.url) + " failed: " + e.errorMessage);
        } else {
            log::debug("net", t.def.method + " " + loggable(t.def.url) + " answered " + std::to_string(e.status));
        }
        t.ended = std::move(e);
    }

    void timeOutIdle() {
        const double now = emscripten_get_now();
        for (auto& [id, t] : transfers) {
            const auto limit = static_cast<double>(t->def.timeout.count());
            if (!t->running || limit <= 0 || now - t->lastActivityMs <= limit) continue;
            abortPageFetch(static_cast<int>(id.value()));
            end(*t, "timed out: nothing arrived for " + std::to_string(t->def.timeout.count()) + " ms");
        }
    }

    void poll() {
        if (transfers.empty()) return;
        timeOutIdle();
        deliverDueEvents(transfers, errors);
    }
};

}  // namespace

struct Http::Impl : PageRequests {
    using PageRequests::PageRequests;
};

Http::Http(UnhandledErrors& errors) : impl_(std::make_unique<Impl>(errors)) {}

Http::~Http() = default;

RequestId Http::request(RequestDef def, Listener listener) {
    auto t = std::make_unique<Transfer>();
    openRequest(*t, impl_->requestIds, std::move(def), std::move(listener), loggable);
    Transfer& transfer = *t;
    const RequestId id = t->id;
    impl_->transfers.emplace(id, std::move(t));
    if (std::string problem = requestProblem(transfer.def); !problem.empty()) {
        impl_->end(transfer, std::move(problem));
    } else {
        impl_->start(transfer);
    }
    return id;
}

void Http::cancel(RequestId id) {
    Transfer* t = impl_->find(id);
    if (!t) return;
    if (t->running) abortPageFetch(static_cast<int>(id.value()));
    impl_->transfers.erase(id);
    log::debug("net", "request " + std::to_string(id.value()) + " cancelled");
}

void Http::poll() { impl_->poll(); }

std::size_t Http::inFlight() const { return impl_->transfers.size(); }

}  // namespace engine::net

// The page's side of a request, by number; requests cancelled meanwhile are unknown.
extern "C" {

EMSCRIPTEN_KEEPALIVE void colouringBookFetchAnswered(int id, int status, double length) {
    auto* impl = engine::net::PageRequests::live();
    if (auto* t = impl ? impl->running(id) : nullptr) {
        t->status = status;
        t->estimated = length > 0 ? static_cast<std::uint64_t>(length) : 0;
        t->lastActivityMs = emscripten_get_now();
    }
}

/// Room for `size` more body bytes, or null when the body would pass the limit.
EMSCRIPTEN_KEEPALIVE char* colouringBookFetchRoom(int id, int size) {
    auto* impl = engine::net::PageRequests::live();
    auto* t = impl ? impl->running(id) : nullptr;
    if (!t || size < 0 || t->body.size() + static_cast<std::uint64_t>(size) > t->cap()) return nullptr;
    t->lastActivityMs = emscripten_get_now();
    const std::size_t at = t->body.size();
    t->body.resize(at + static_cast<std::size_t>(size));
    return t->body.data() + at;
}

EMSCRIPTEN_KEEPALIVE void colouringBookFetchEnded(int id, const char* problem) {
    auto* impl = engine::net::PageRequests::live();
    if (auto* t = impl ? impl->running(id) : nullptr) {
        impl->end(*t, problem ? std::optional<std::string>(problem) : std::nullopt);
    }
}

}
