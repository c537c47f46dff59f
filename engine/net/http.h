#pragma once
// HTTP for the event thread: GET, POST (or another method) and download to a file,
// many at once, over libcurl's multi interface. Nothing blocks and no thread is
// started: poll(), called once per frame, moves every transfer along and calls the
// listeners, so replies arrive between other events as touches and timers do.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/id.h"

namespace engine {
class UnhandledErrors;
}

namespace engine::net {

enum class Phase { Began, Progress, Ended };

using engine::RequestId;
using Headers = std::vector<std::pair<std::string, std::string>>;

/// What a listener is told. Valid during the call only: copy what you keep.
struct Event {
    RequestId id;
    std::string url{};  ///< as requested, "#fragment" included
    Phase phase = Phase::Ended;
    int status = 0;        ///< HTTP status of the final response; 0 when none arrived
    std::string body{};    ///< response text (Ended only; empty for downloads)
    /// No complete response: bad URL, DNS, refused, time-out, cut off, file not writable, too large.
    bool isError = false;
    bool tooLarge = false;  ///< the body passed RequestDef::maxBodyBytes (isError is set too)
    std::string errorMessage{};
    std::uint64_t bytesTransferred = 0;  ///< response body bytes received so far
    std::uint64_t bytesEstimated = 0;    ///< announced body length; 0 when unknown
    std::filesystem::path file{};        ///< download target (downloads only)
};

/// 16 MB: no answer the app asks for comes near it.
constexpr std::uint64_t kDefaultMaxBodyBytes = 16u << 20;

struct RequestDef {
    std::string url{};  ///< http or https only; a "#fragment" is reported back, never sent
    std::string method = "GET";
    Headers headers{};   ///< names and values without line breaks, else the request fails
    std::string body{};  ///< sent as is (binary safe); ignored for GET and HEAD
    /// The request fails when no byte moves for this long (connecting included); 0 = never.
    std::chrono::milliseconds timeout{30000};
    /// Also send Began (always first, once the body starts) and Progress (at most once per poll).
    bool reportProgress = false;
    /// Write the body to this file, replacing it only on a complete 2xx response.
    std::optional<std::filesystem::path> downloadTo{};
    /// The request fails as soon as the response body passes this many bytes (checked
    /// while it streams, so nothing larger is ever held or written); 0 = no cap. The
    /// default bounds every request, whoever makes it, far above what any of ours needs.
    std::uint64_t maxBodyBytes = kDefaultMaxBodyBytes;
};

class Http {
public:
    /// Called for each event of a request, inside poll(); an exception it throws is
    /// reported to `errors` under "network" and goes no further.
    using Listener = std::function<void(const Event&)>;

    explicit Http(UnhandledErrors& errors);
    /// Drops every request still in flight without calling its listener.
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    /// Starts a request; its events come from later poll() calls, a failure as an
    /// Ended event with isError, never as an exception. `listener` may be empty.
    RequestId request(RequestDef def, Listener listener);
    RequestId get(std::string url, Listener listener);
    RequestId post(std::string url, Headers headers, std::string body, Listener listener);
    RequestId download(std::string url, std::filesystem::path target, Listener listener);

    /// Stops a request; its listener is not called again. Unknown or finished ids are ignored.
    void cancel(RequestId id);

    /// Moves all transfers along without waiting and calls the listeners. Once per
    /// frame. Listeners may start and cancel requests, but not destroy this object.
    void poll();

    /// Requests whose Ended event is still to come.
    std::size_t inFlight() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Removes the part files that downloads of a killed process leave in `folder`
/// (".<name>.XXXXXX.part", last changed before `before`); other names, folders and
/// links stay. Returns how many were removed.
std::size_t removeStaleDownloads(const std::filesystem::path& folder, std::filesystem::file_time_type before);

}  // namespace engine::net

// Why it is shaped this way
// -------------------------
// The app is single-threaded, so the network is too: poll() runs libcurl's
// non-blocking multi interface once a frame, and every listener runs inside it.
// A request is a definition struct with defaults; the caller holds only a small id,
// which stays safe to cancel after the request is gone. Everything the outside world
// can break (the URL, the server, the network, the disk) ends as one Ended event with
// isError set; an HTTP status such as 404 is a response, not an error.
//
// Downloads go to "<folder>/.<name>.XXXXXX.part" beside the target and are renamed
// over the target only when the transfer completed with a 2xx status, so a failed
// or cancelled download never leaves a broken file and keeps the old one. The folder
// must exist. Redirects are followed (at most 5), to http and https only. A process
// killed mid-download leaves its part file; removeStaleDownloads() clears those.
//
// A server that never stops sending would otherwise fill the memory or the disk:
// maxBodyBytes ends the transfer in the write callback the moment the body passes
// it, whatever the server announced.
//
// Logs name the method and scheme://host/path, never the query string, the fragment
// or user credentials, as query strings can carry keys.
//
//     engine::net::Http http(errors);
//     http.request({.url = "https://example.org/promo.json#attempt2",
//                   .reportProgress = true,
//                   .downloadTo = cacheFolder / "promoConfig.json"},
//                  [](const engine::net::Event& e) {
//                      if (e.phase != engine::net::Phase::Ended) return;
//                      if (e.isError) engine::log::warning("promo", e.errorMessage);
//                  });
//     // in the frame loop:
//     http.poll();
