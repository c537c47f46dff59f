/*
 * Runs HTTP requests on one curl multi handle without blocking. A request is checked, given its
 * own easy handle and stored under its id; poll() then lets curl move bytes, turns finished
 * transfers into Ended events and passes the records on for delivery. Curl's callbacks fill the
 * same record: they store or write the body, hold the size cap and watch for silence. Downloads go
 * to a part file that takes the target's name only after a complete 2xx answer. Nothing advances
 * between polls, so the owner has to keep calling poll().
 */
#include "engine/net/http.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/sys/files.h"
#include "engine/net/request_checks.h"
#include "engine/net/request_record.h"
#include "engine/net/transfer_events.h"

namespace engine::net {
namespace {

using Clock = std::chrono::steady_clock;

// Following stops here: a sixth redirect ends the request with a curl error.
constexpr long kMaxRedirects = 5;
constexpr const char* kAllowedProtocols = "http,https";

// The static runs curl's global set-up on the first call only, but its result is kept, so a
// failure is logged again for each later Impl.
void initCurlOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) log::error("net", std::string("curl_global_init failed: ") + curl_easy_strerror(result));
}

// Query strings and user credentials can carry secrets, so logs get only
// scheme://host[:port]/path.
std::string loggable(const std::string& url) {
    std::string out = "(unparsable URL)";
    CURLU* parsed = curl_url();
    if (!parsed) return out;
    const std::string sent = withoutFragment(url);
    // With flags 0 the URL must carry its own scheme; one without it does not parse, and the
    // placeholder text is returned.
    if (curl_url_set(parsed, CURLUPART_URL, sent.c_str(), 0) == CURLUE_OK) {
        auto part = [parsed](CURLUPart which) {
            char* text = nullptr;
            std::string value;
            // A part the URL lacks gives an error code and leaves `text` null, so the answer is
            // empty; curl_free accepts null.
            if (curl_url_get(parsed, which, &text, 0) == CURLUE_OK && text) value = text;
            curl_free(text);
            return value;
        };
        out = part(CURLUPART_SCHEME) + "://" + part(CURLUPART_HOST);
        if (std::string port = part(CURLUPART_PORT); !port.empty()) out += ":" + port;
        out += part(CURLUPART_PATH);
    }
    curl_url_cleanup(parsed);
    return out;
}

std::string systemError() { return std::strerror(errno); }

// One request with its curl handle, body or part file. Curl holds this object's address
// (callbacks, private pointer, error buffer), so it must not move: copying is deleted and the map
// owns it through a unique_ptr. It can be destroyed at any stage, which also stops a running
// transfer.
struct Transfer : RequestRecord {
    CURLM* multi = nullptr;  ///< set while the easy handle is added to it
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::string body;
    std::uint64_t received = 0;
    std::uint64_t bytesReceived() const { return received; }

    std::filesystem::path partFile;  ///< download being written; removed unless renamed over the target
    std::FILE* file = nullptr;
    // Curl reports a refused body and a failed disk write with the same code; this flag and
    // `tooLarge` let finish() tell them apart.
    bool writeFailed = false;
    bool tooLarge = false;  ///< the body passed def.maxBodyBytes

    // Starts at construction, so the silence before the first byte counts towards the timeout too.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;
    bool timedOut = false;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The order matters: the easy handle leaves the multi handle before it is cleaned up, the
        // header list it points to is freed after it, and the file is closed before it is removed.
        detach();
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        closeFile();
        discardPartFile();
    }

    // Keeps the easy handle alive, and does nothing on a second call.
    void detach() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        multi = nullptr;
    }
    bool closeFile() {
        if (!file) return true;
        // fclose writes out what is still buffered, so a full disk may show only here. The stream
        // is gone even when this fails, hence the pointer is cleared either way.
        const bool ok = std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }
    void discardPartFile() {
        if (partFile.empty()) return;
        std::error_code ignored;
        std::filesystem::remove(partFile, ignored);
        partFile.clear();
    }

    // Also works before the easy handle exists, as when a request is refused at the start; status
    // and estimate then stay as eventAt set them.
    Event event(Phase phase) const {
        Event e = eventAt(phase);
        e.bytesTransferred = received;
        if (easy) {
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            e.status = static_cast<int>(code);
            curl_off_t length = -1;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            // Curl answers -1 when the server announced no length; that becomes 0.
            e.bytesEstimated = length > 0 ? static_cast<std::uint64_t>(length) : 0;
        }
        return e;
    }

    static std::size_t onBody(char* data, std::size_t, std::size_t size, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        // Subtracting from the cap avoids overflow, and the min keeps the difference from going
        // below zero. With a cap of 100 and 90 received, a chunk of 10 passes and one of 11 is
        // refused whole.
        if (t.def.maxBodyBytes > 0 && size > t.def.maxBodyBytes - std::min(t.received, t.def.maxBodyBytes)) {
            t.tooLarge = true;
            return 0;  // makes curl stop with CURLE_WRITE_ERROR
        }
        if (t.file) {
            if (std::fwrite(data, 1, size, t.file) != size) {
                t.writeFailed = true;
                return 0;  // makes curl stop with CURLE_WRITE_ERROR
            }
        } else {
            t.body.append(data, size);
        }
        t.received += size;
        return size;
    }

    // Curl calls this repeatedly while it is driven, even when no bytes move. The timeout
    // therefore measures silence, not total time: with 30000 ms, a download of five minutes passes
    // as long as something moves every 30 seconds.
    static int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto& t = *static_cast<Transfer*>(user);
        const auto now = Clock::now();
        if (downloaded != t.lastDownloaded || uploaded != t.lastUploaded) {
            t.lastDownloaded = downloaded;
            t.lastUploaded = uploaded;
            t.lastActivity = now;
            return 0;
        }
        if (t.def.timeout.count() > 0 && now - t.lastActivity > t.def.timeout) {
            t.timedOut = true;
            return 1;  // aborts the transfer
        }
        return 0;
    }
};

}  // namespace

struct Http::Impl {
    UnhandledErrors& errors;
    CURLM* multi = nullptr;
    IdCounter<RequestId> requestIds;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers;  // ordered, so events go out in request order

    explicit Impl(UnhandledErrors& e) : errors(e) {
        initCurlOnce();
        multi = curl_multi_init();
        if (!multi) log::error("net", "curl_multi_init failed; every request will fail");
    }
    ~Impl() {
        // Transfers go first, because their destructors take their easy handles out of `multi`,
        // which must still exist.
        transfers.clear();
        if (multi) curl_multi_cleanup(multi);
    }

    // Answers an empty text when the transfer is running, else why it could not start.
    std::string start(Transfer& t) {
        if (!multi) return "the network layer could not be set up";
        if (std::string problem = requestProblem(t.def); !problem.empty()) return problem;
        // The part file is opened before any traffic, so a folder that cannot be written fails
        // without a request being sent.
        if (t.def.downloadTo) {
            if (std::string problem = openPartFile(t); !problem.empty()) return problem;
        }
        t.easy = curl_easy_init();
        if (!t.easy) return "could not create a transfer";

        CURL* easy = t.easy;
        const std::string sentUrl = withoutFragment(t.def.url);
        curl_easy_setopt(easy, CURLOPT_URL, sentUrl.c_str());  // curl copies the text
        // Lets poll() get from a finished easy handle back to its Transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
        // Keeps curl from using signals for its timeouts, as signal handlers are shared by the
        // whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        // Progress calls are off by default; without this onProgress never runs and the silence
        // timeout is lost.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
        if (t.def.maxBodyBytes > 0) {
            // Refuses at once a response that announces a larger body; onBody holds the cap for the rest.
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.def.maxBodyBytes));
        }
        if (t.def.timeout.count() > 0) {
            // Holds the connection phase to the same limit, in place of curl's default of 300
            // seconds.
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.def.timeout.count()));
        }

        const std::string& method = t.def.method;
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            // Tells curl to expect no body; sending HEAD as a custom method would leave it waiting
            // for one.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // Other methods only replace the verb: a PUT with a body is sent like a POST under
            // another name, a DELETE without one like a GET.
            if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            if (method == "POST" || !t.def.body.empty()) {
                // The body lives in the transfer, which outlives the easy handle's use of it.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.def.body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.def.body.data());
            }
        }

        bool expectGiven = false;
        for (const auto& [name, value] : t.def.headers) {
            // The length test makes the prefix test a whole-name match, so "Expect" in any case
            // counts but "Expectation" does not.
            expectGiven = expectGiven || (name.size() == 6 && startsWithNoCase(name, "expect"));
            // "Name:" would remove the header; "Name;" sends it with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headerList = curl_slist_append(t.headerList, line.c_str());
        }
        // Without this, curl waits for "100 Continue" before sending larger bodies,
        // which many servers never answer.
        if (!expectGiven) t.headerList = curl_slist_append(t.headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);

        if (CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) {
            return std::string("could not start the transfer: ") + curl_multi_strerror(added);
        }
        // Set only after the handle was added, so detach() never removes one that was not.
        t.multi = multi;
        return {};
    }

    // Creates the part file beside its target, since a rename replaces a file in one step only
    // within one file system. A target "maps/a.zip" gives "maps/.a.zip.XXXXXX.part", with the X's
    // replaced by a unique text.
    std::string openPartFile(Transfer& t) {
        const std::filesystem::path& target = *t.def.downloadTo;
        if (!target.has_filename()) return "download target " + target.string() + " names no file";
        std::filesystem::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX.part")).string();
        // The 5 is the length of ".part". The call fills in the X's in `pattern` itself and
        // creates a new file, so two downloads to one target do not share a part file.
        const int fd = mkstemps(pattern.data(), 5);
        if (fd < 0) return "cannot write in " + folder.string() + ": " + systemError();
        // Noted as soon as the file exists, so that later failures remove it.
        t.partFile = pattern;
        fchmod(fd, 0644);  // mkstemps makes it private; it is to become an ordinary file
        t.file = fdopen(fd, "wb");
        if (!t.file) {
            close(fd);
            return "cannot write " + t.partFile.string() + ": " + systemError();
        }
        return {};
    }

    // Turns curl's result into the Ended event. Only a failed transfer is an error; a 404 that
    // arrived whole is not, and its status tells the listener. The transfer's own flags are
    // checked before curl's text, which would only speak of an aborted callback or a write error.
    Event finish(Transfer& t, CURLcode result) {
        Event e = t.event(Phase::Ended);
        t.detach();
        if (result != CURLE_OK) {
            e.isError = true;
            if (t.timedOut) {
                e.errorMessage = "timed out: nothing arrived for " + std::to_string(t.def.timeout.count()) + " ms";
            } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
                e.tooLarge = true;
                e.errorMessage = "the response passed the cap of " + std::to_string(t.def.maxBodyBytes) + " bytes";
            } else if (t.writeFailed) {
                e.errorMessage = "cannot write " + t.partFile.string();
            } else {
                e.errorMessage = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
            }
        }
        if (t.def.downloadTo) {
            finishDownload(t, e);
        } else if (!e.tooLarge) {
            // A transfer that broke off midway still hands over the part of the body that came;
            // one past the cap hands over none.
            e.body = std::move(t.body);
        }
        if (e.isError) {
            log::warning("net", t.def.method + " " + loggable(t.def.url) + " failed: " + e.errorMessage);
        } else {
            log::debug("net", t.def.method + " " + loggable(t.def.url) + " answered " + std::to_string(e.status));
        }
        return e;
    }

    static void finishDownload(Transfer& t, Event& e) {
        // Closing comes before the rename, so the target never appears with bytes still buffered.
        // An earlier error keeps its message.
        if (!t.closeFile() && !e.isError) {
            e.isError = true;
            e.errorMessage = "cannot write " + t.partFile.string() + ": " + systemError();
        }
        // Any other status, such as 404, leaves the old target untouched and drops the part file
        // without setting an error.
        if (!e.isError && e.status >= 200 && e.status < 300) {
            std::error_code failed;
            std::filesystem::rename(t.partFile, *t.def.downloadTo, failed);
            if (failed) {
                e.isError = true;
                e.errorMessage = "cannot replace " + t.def.downloadTo->string() + ": " + failed.message();
            } else {
                t.partFile.clear();
            }
        }
        t.discardPartFile();
    }

    void poll() {
        if (transfers.empty()) return;
        int running = 0;
        if (multi) curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = multi ? curl_multi_info_read(multi, &queued) : nullptr) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            // The result is passed by value because finish() detaches the handle, after which
            // `message` is no longer valid.
            if (t) t->ended = finish(*t, message->data.result);
        }

        // Reached even without a multi handle, so requests that could not start are handed over
        // too.
        deliverDueEvents(transfers, errors);
    }
};

Http::Http(UnhandledErrors& errors) : impl_(std::make_unique<Impl>(errors)) {}

Http::~Http() = default;

// Always returns an id, even when the request cannot start: the failure is stored in `ended` and
// goes out through poll() like any other outcome.
RequestId Http::request(RequestDef def, Listener listener) {
    auto t = std::make_unique<Transfer>();
    openRequest(*t, impl_->requestIds, std::move(def), std::move(listener), loggable);
    if (std::string problem = impl_->start(*t); !problem.empty()) {
        log::warning("net", t->def.method + " " + loggable(t->def.url) + " failed: " + problem);
        Event e = t->event(Phase::Ended);
        e.isError = true;
        e.errorMessage = std::move(problem);
        // Frees the connection and the part file now instead of when the record is erased.
        t->detach();
        t->closeFile();
        t->discardPartFile();
        t->ended = std::move(e);
    }
    // Copied first, as `t` is moved from in the next statement.
    const RequestId id = t->id;
    impl_->transfers.emplace(id, std::move(t));
    return id;
}

// Erasing destroys the Transfer, which stops the traffic, deletes the part file and drops an Ended
// event still waiting. An unknown id does nothing.
void Http::cancel(RequestId id) {
    if (impl_->transfers.erase(id) > 0) log::debug("net", "request " + std::to_string(id.value()) + " cancelled");
}

void Http::poll() { impl_->poll(); }

// Counts ended requests too while their records are still in the map.
std::size_t Http::inFlight() const { return impl_->transfers.size(); }

}  // namespace engine::net
