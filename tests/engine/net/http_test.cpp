/*
 * Exercises the HTTP client against a scripted server on the local machine, so that answers,
 * delays and broken connections can be chosen by each test. The fixture sets up the routes, a
 * scratch folder and a list of reported listener errors. Requests make progress when poll() is
 * called, and listeners run from there, so the tests start a request and then go through
 * pollUntil, either directly or by way of run and fetch. Downloads are judged by the events and
 * also by what is left in the folder, where neither a partial file nor a damaged old one may
 * remain.
 */
#include "engine/net/http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/errors.h"
#include "tests/engine/net/local_http_server.h"

namespace engine::net {
namespace {

using namespace std::chrono_literals;
using test::Behaviour;
using test::Route;

const std::string kText = "hello, colouring book";

// Deterministic bytes of every value, zero included.
std::string binaryBody(std::size_t size) {
    std::string out(size, '\0');
    // The i / 251 term shifts the pattern as it goes, so that it does not simply repeat every 256
    // bytes: byte 0 is 0, but byte 256 is (7936 + 1) % 256 = 1. A block lost or put in the wrong
    // place therefore shows up in a comparison.
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + i / 251) % 256);
    return out;
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check for existence as well.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces any earlier content. The temporary stream is closed when the statement ends, so the
// text can be read back straight away.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A port bound on 127.0.0.1 but not listening: connecting to it is refused, and
// no other process can take it while the test runs.
class RefusingPort {
public:
    // The port is left at 0 for bind, which makes the system pick a free one; getsockname then
    // reads back which it was. There is no call to listen, and that is why connections are
    // refused.
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    // The path is appended as it stands and must bring its own leading slash.
    std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// Each test gets a fresh fixture, so arrival counts, reported errors and the folder start out
// empty.
class HttpTest : public ::testing::Test {
protected:
    static constexpr std::size_t kLargeSize = 1 << 20;

    HttpTest() {
        // Keeps each reported error so that tests can look at its text as well as count it.
        errors.addListener([this](const UnhandledError& e) {
            reported.push_back(e);
            return true;
        });
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/net-test-XXXXXX";
        folder = ::mkdtemp(pattern);

        server.route("/text", {.body = kText});
        server.route("/missing-page", {.status = 404, .body = "no picture here"});
        server.route("/broken", {.status = 500, .body = "server broke"});
        server.route("/moved", {.status = 302, .body = "see elsewhere", .headers = {{"Location", "/text"}}});
        server.route("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});
        server.route("/to-file", {.status = 302, .headers = {{"Location", "file:///etc/hostname"}}});
        server.route("/hang", {.behaviour = Behaviour::Hang});
        // Of the 1000 bytes, the server sends 100 before it closes the connection.
        server.route("/cut", {.body = binaryBody(1000), .behaviour = Behaviour::CloseEarly, .cutAt = 100});
        server.route("/large", {.body = large});
        // The body stops at 64 KiB and again at 128 KiB until the test calls release(), which
        // gives it a known moment when the transfer is half done.
        server.route("/paused", {.body = large, .behaviour = Behaviour::PauseMidBody, .pausesAt = {65536, 131072}});
        server.route("/echo", {.body = "received"});
    }

    ~HttpTest() override { std::filesystem::remove_all(folder); }

    // Drives poll() until `done` holds. The cap only keeps a fault from hanging the run.
    bool pollUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        // The condition is tested before the first poll, so one that already holds returns true
        // without polling. False means that the time ran out.
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            http.poll();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Runs one request to its end; answers every event it produced.
    std::vector<Event> run(RequestDef def) {
        std::vector<Event> events;
        const RequestId id = http.request(std::move(def), [&](const Event& e) { events.push_back(e); });
        // Holds for requests that are refused outright as well: a bad URL must also be reported
        // from poll(), not from inside request().
        EXPECT_TRUE(events.empty()) << "listener called outside poll()";
        const bool ended = pollUntil([&] { return !events.empty() && events.back().phase == Phase::Ended; });
        EXPECT_TRUE(ended) << "request never ended";
        // The listener refers to the local `events`. A request left running would write to it
        // after this method has returned, during some later poll.
        if (!ended) http.cancel(id);
        return events;
    }

    // For requests without reportProgress, which produce a single event. If none came, a default
    // Event is returned so that the caller's own checks fail instead of reading past an empty
    // vector.
    Event fetch(RequestDef def) {
        std::vector<Event> events = run(std::move(def));
        EXPECT_EQ(events.size(), 1u) << "only Ended is reported without reportProgress";
        return events.empty() ? Event{} : events.back();
    }

    // Hidden files are listed too, so part files show up. The names are sorted because directory
    // iteration has no fixed order.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string large = binaryBody(kLargeSize);
    UnhandledErrors errors;
    std::vector<UnhandledError> reported;
    test::LocalHttpServer server;
    RefusingPort refusing;
    // Declared after `errors`, from which it is built, and after `server`. Members are destroyed
    // in reverse order, so the client goes before both.
    Http http{errors};
    std::filesystem::path folder;
};

// An answer with status 404 or 500 is still an answer: isError stays false and the body is
// delivered. Errors are for transfers that did not complete.
TEST_F(HttpTest, ResponsesCarryStatusAndBodyWhateverTheStatus) {
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"/text", 200, kText},
        {"/missing-page", 404, "no picture here"},
        {"/never-routed", 404, "no such page"},
        {"/broken", 500, "server broke"},
        {"/moved", 200, kText},  // the redirect's own body is not part of the answer
        {"/large", 200, binaryBody(kLargeSize)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = server.url(c.path);
        const Event e = fetch({.url = url});
        EXPECT_EQ(e.phase, Phase::Ended);
        EXPECT_FALSE(e.isError) << e.errorMessage;
        EXPECT_EQ(e.errorMessage, "");
        EXPECT_EQ(e.url, url);
        EXPECT_EQ(e.status, c.status);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not a megabyte of
        // binary data.
        EXPECT_TRUE(e.body == c.body) << "body of " << e.body.size() << " bytes differs";
        EXPECT_EQ(e.bytesTransferred, c.body.size());
    }
    EXPECT_EQ(server.arrivals("/text"), 2u);  // once directly, once through the redirect
}

TEST_F(HttpTest, PostSendsHeadersAndBodyByteForByte) {
    // The length 3 is given because a string built from the bare literal would end at its leading
    // zero byte. Zero, high bytes, a line break and a percent escape must all arrive unchanged.
    const std::string body = "a=1&b=%20\r\n" + std::string("\0\xff\x80", 3) + binaryBody(kLargeSize + 1000);
    const Event e = fetch({.url = server.url("/echo"),
                           .method = "POST",
                           .headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                       {"X-Custom", "two words"},
                                       {"X-Empty", ""}},
                           .body = body});
    EXPECT_FALSE(e.isError) << e.errorMessage;
    EXPECT_EQ(e.body, "received");

    const auto requests = server.requests();
    // One arrival also shows that the request was not sent twice.
    ASSERT_EQ(requests.size(), 1u);
    const auto& got = requests.front();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.target, "/echo");
    EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got.header("X-Custom"), "two words");
    EXPECT_TRUE(got.hasHeader("X-Empty"));
    EXPECT_FALSE(got.hasHeader("Expect")) << "a large body must not wait for 100 Continue";
    EXPECT_EQ(got.body.size(), body.size());
    EXPECT_TRUE(got.body == body) << "body changed on the way";
}

// The caller gets back the URL exactly as given, fragment included, and can use that part to
// recognise its request. The server sees the target up to the "#", with the query kept.
TEST_F(HttpTest, FragmentIsReportedBackButNeverSent) {
    const std::string url = server.url("/text?key=abc#payloadID42");
    const Event e = fetch({.url = url, .method = "POST", .body = "x"});
    EXPECT_EQ(e.url, url);
    EXPECT_EQ(e.status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().target, "/text?key=abc");
}

TEST_F(HttpTest, FailuresEndWithAnErrorEventNotAnException) {
    struct Case {
        std::string name;
        std::string url;  // "SERVER" and "REFUSING" stand for the two local addresses
        std::string method = "GET";
        Headers headers{};
        std::chrono::milliseconds timeout = 30000ms;
        // Each row has to set this: an empty string is found in any message, so the check would
        // pass without testing anything.
        std::string messageHas{};
    };
    const Case cases[] = {
        {.name = "refused", .url = "REFUSING/text", .messageHas = "connect"},
        {.name = "time-out", .url = "SERVER/hang", .timeout = 100ms, .messageHas = "timed out"},
        {.name = "closed early", .url = "SERVER/cut", .messageHas = "closed"},
        {.name = "redirect loop", .url = "SERVER/loop", .messageHas = "redirect"},
        {.name = "redirect to file", .url = "SERVER/to-file", .messageHas = "file"},
        {.name = "ftp", .url = "ftp://127.0.0.1/x", .messageHas = "http and https"},
        {.name = "file", .url = "file:///etc/hostname", .messageHas = "http and https"},
        {.name = "no scheme", .url = "127.0.0.1/text", .messageHas = "http and https"},
        {.name = "malformed", .url = "http://[::1/text", .messageHas = "URL"},
        {.name = "header injection",
         .url = "SERVER/echo",
         .headers = {{"X-Note", "a\r\nX-Injected: 1"}},
         .messageHas = "line break"},
        {.name = "bad header name", .url = "SERVER/echo", .headers = {{"Bad Name", "x"}}, .messageHas = "header name"},
        {.name = "bad method", .url = "SERVER/echo", .method = "GET /other", .messageHas = "method"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url = c.url;
        // Cuts off the six letters of "SERVER", so "SERVER/hang" becomes the server's address
        // followed by "/hang". The next line does the same with the eight letters of "REFUSING".
        if (url.starts_with("SERVER")) url = server.url(url.substr(6));
        if (url.starts_with("REFUSING")) url = refusing.url(url.substr(8));
        const Event e = fetch({.url = url, .method = c.method, .headers = c.headers, .timeout = c.timeout});
        EXPECT_EQ(e.phase, Phase::Ended);
        EXPECT_TRUE(e.isError);
        EXPECT_EQ(e.url, url);
        EXPECT_NE(e.errorMessage.find(c.messageHas), std::string::npos) << e.errorMessage;
    }
    // The rows with a bad header or method aim at a route that works, so a count of zero shows
    // they were stopped before sending.
    EXPECT_EQ(server.arrivals("/echo"), 0u) << "a request with a bad method or header went out";
    EXPECT_EQ(http.inFlight(), 0u);
    // Failed transfers belong to the listener of the request. The shared error reports are for
    // listeners that throw.
    EXPECT_EQ(errors.reportedCount(), 0u);
}

TEST_F(HttpTest, ManyRequestsAreInFlightAtOnce) {
    constexpr std::size_t kCount = 20;
    // The server answers none of them before all have arrived, so requests sent
    // one after another would never finish.
    server.route("/together", {.body = "all here", .answerWhenArrived = kCount});
    // A set, so that its size falls short of kCount if an id is given out twice.
    std::set<RequestId> ids;
    std::vector<Event> ended;
    for (std::size_t i = 0; i < kCount; ++i) {
        ids.insert(http.get(server.url("/together?n=" + std::to_string(i)), [&](const Event& e) { ended.push_back(e); }));
    }
    EXPECT_EQ(ids.size(), kCount);
    // Requests count as in flight from the moment they are made, before any poll.
    EXPECT_EQ(http.inFlight(), kCount);
    ASSERT_TRUE(pollUntil([&] { return ended.size() == kCount; }));

    std::set<RequestId> endedIds;
    for (const Event& e : ended) {
        EXPECT_FALSE(e.isError) << e.errorMessage;
        EXPECT_EQ(e.body, "all here");
        endedIds.insert(e.id);
    }
    // There are kCount end events and the ids in them form the same kCount different values, so
    // each request ended exactly once.
    EXPECT_EQ(endedIds, ids);
    EXPECT_EQ(http.inFlight(), 0u);
}

TEST_F(HttpTest, DownloadReportsProgressAndReplacesTheFileOnlyWhenComplete) {
    const auto target = folder / "picture.png";
    writeFile(target, "old picture");
    const std::string url = server.url("/paused#try1");
    std::vector<Event> events;
    std::vector<std::string> targetWhileRunning;
    // Each event before the end notes what the target holds at that time and then lets the server
    // go past its next pause. Without the release the transfer would stand still at 64 KiB.
    http.request({.url = url, .reportProgress = true, .downloadTo = target}, [&](const Event& e) {
        events.push_back(e);
        if (e.phase == Phase::Ended) return;
        targetWhileRunning.push_back(readFile(target));
        server.release();
    });
    ASSERT_TRUE(pollUntil([&] { return !events.empty() && events.back().phase == Phase::Ended; }));

    // At least Began, one Progress and Ended.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().phase, Phase::Began);
    EXPECT_GT(events.front().bytesTransferred, 0u);
    // The server was still paused when the first event came, so the count has to be short of the
    // full megabyte.
    EXPECT_LT(events.front().bytesTransferred, kLargeSize);
    EXPECT_EQ(events[1].phase, Phase::Progress);
    std::uint64_t previous = 0;
    for (const Event& e : events) {
        EXPECT_EQ(e.url, url);
        EXPECT_EQ(e.file, target);
        EXPECT_EQ(e.bytesEstimated, kLargeSize);
        // Equal counts are allowed, since an event need not bring new bytes.
        EXPECT_GE(e.bytesTransferred, previous);
        previous = e.bytesTransferred;
    }
    for (const std::string& seen : targetWhileRunning) EXPECT_EQ(seen, "old picture");

    const Event& end = events.back();
    EXPECT_FALSE(end.isError) << end.errorMessage;
    EXPECT_EQ(end.status, 200);
    EXPECT_EQ(end.bytesTransferred, kLargeSize);
    // The content went to the file, so the event doesn't carry it a second time.
    EXPECT_EQ(end.body, "");
    EXPECT_TRUE(readFile(target) == large) << "downloaded file differs";
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"picture.png"}) << "a partial file was left behind";
}

// A 404 is not an error, yet its page must not be saved as if it were the picture. The folder is
// checked with and without an earlier file, because a failure must neither create the target nor
// touch it.
TEST_F(HttpTest, FailedDownloadLeavesNoFileAndKeepsTheOldOne) {
    struct Case {
        std::string url;
        bool isError;
        // The last status received, even when the transfer then failed: 200 for the body cut
        // short, 302 for the redirect loop, and 0 where no answer came at all.
        int status;
        std::chrono::milliseconds timeout = 30000ms;
    };
    const Case cases[] = {
        {server.url("/missing-page"), false, 404},
        {server.url("/cut"), true, 200},
        {server.url("/hang"), true, 0, 100ms},
        {server.url("/loop"), true, 302},
        {refusing.url("/large"), true, 0},
    };
    const auto target = folder / "picture.png";
    for (const Case& c : cases) {
        for (const bool oldFileThere : {false, true}) {
            SCOPED_TRACE(c.url + (oldFileThere ? " over an old file" : " to a new file"));
            // Clears what the previous round left; removing a file that isn't there is not an
            // error.
            std::filesystem::remove(target);
            if (oldFileThere) writeFile(target, "old picture");
            const Event e = fetch({.url = c.url, .timeout = c.timeout, .downloadTo = target});
            EXPECT_EQ(e.isError, c.isError) << e.errorMessage;
            EXPECT_EQ(e.status, c.status);
            EXPECT_EQ(e.file, target);
            if (oldFileThere) {
                EXPECT_EQ(folderEntries(), std::vector<std::string>{"picture.png"});
                EXPECT_EQ(readFile(target), "old picture");
            } else {
                EXPECT_EQ(folderEntries(), std::vector<std::string>{});
            }
        }
    }
}

// Three targets that can't work: a parent folder that doesn't exist, a path taken by a folder, and
// a path ending in a separator, whose file name is empty.
TEST_F(HttpTest, DownloadToAnUnwritableTargetFails) {
    std::filesystem::create_directory(folder / "a-folder");
    struct Case {
        std::filesystem::path target;
        std::string messageHas{};
    };
    const Case cases[] = {
        {folder / "no-such-folder" / "picture.png", "cannot write"},
        {folder / "a-folder", "cannot replace"},
        {folder / "a-folder" / "", "names no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        const Event e = fetch({.url = server.url("/text"), .downloadTo = c.target});
        EXPECT_TRUE(e.isError);
        EXPECT_NE(e.errorMessage.find(c.messageHas), std::string::npos) << e.errorMessage;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"a-folder"});
        // The last target lies inside this folder, so a leftover part file could be here as well
        // as beside it.
        EXPECT_TRUE(std::filesystem::is_empty(folder / "a-folder"));
    }
}

TEST_F(HttpTest, ThrowingListenerIsReportedAndTheOthersStillComplete) {
    std::vector<RequestId> completed;
    auto record = [&](const Event& e) { completed.push_back(e.id); };
    const RequestId first = http.get(server.url("/text"), record);
    http.get(server.url("/text"), [&](const Event& e) {
        // Recorded before the throw, so the wait for three completions counts this request too.
        completed.push_back(e.id);
        throw std::runtime_error("listener broke");
    });
    const RequestId third = http.get(server.url("/text"), record);
    ASSERT_TRUE(pollUntil([&] { return completed.size() == 3; }));

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].where, "network");
    EXPECT_EQ(reported[0].message, "listener broke");
    EXPECT_NE(std::find(completed.begin(), completed.end(), first), completed.end());
    EXPECT_NE(std::find(completed.begin(), completed.end(), third), completed.end());
    // The request whose listener threw is finished like the others and not kept for another try.
    EXPECT_EQ(http.inFlight(), 0u);
}

TEST_F(HttpTest, ListenerMayStartTheNextRequest) {
    std::vector<int> statuses;
    // The function starts itself again while fewer than three statuses are recorded: after the
    // first and second answers, but not after the third. It refers to itself and to `statuses`, so
    // the test waits until nothing is in flight before they go out of scope.
    std::function<void(const Event&)> next = [&](const Event& e) {
        statuses.push_back(e.status);
        if (statuses.size() < 3) http.get(server.url("/text"), next);
    };
    http.get(server.url("/text"), next);
    ASSERT_TRUE(pollUntil([&] { return statuses.size() == 3 && http.inFlight() == 0; }));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200}));
}

TEST_F(HttpTest, CancelledRequestIsDroppedSilently) {
    int calls = 0;
    const RequestId id = http.get(server.url("/hang"), [&](const Event&) { ++calls; });
    // Waits until the request has reached the server, so that cancel meets an open connection and
    // not one still to be made.
    ASSERT_TRUE(pollUntil([&] { return server.arrivals("/hang") == 1; }));
    http.cancel(id);
    // Cancelling again, or with an id that belongs to no request here, must do nothing.
    http.cancel(id);
    http.cancel(RequestId{id.value() + 1000});
    EXPECT_EQ(http.inFlight(), 0u);
    // The server sees the connection close while poll() is being driven, so this is a wait and not
    // a plain comparison.
    ASSERT_TRUE(pollUntil([&] { return server.clientsGone() == 1; })) << "the connection was not closed";
    // Shows that the client still works, and its polling gives a wrongly kept listener the chance
    // to be called before `calls` is checked.
    EXPECT_EQ(fetch({.url = server.url("/text")}).status, 200);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, DownloadCancelledFromItsListenerLeavesOnlyTheOldFile) {
    const auto target = folder / "picture.png";
    writeFile(target, "old picture");
    std::vector<Phase> phases;
    // Declared on its own because the listener captures it by reference. The listener runs from
    // poll(), so the assignment is complete by the time it uses the id.
    RequestId id;
    id = http.request({.url = server.url("/paused"), .reportProgress = true, .downloadTo = target},
                      [&](const Event& e) {
                          phases.push_back(e.phase);
                          http.cancel(id);
                      });
    ASSERT_TRUE(pollUntil([&] { return !phases.empty(); }));
    EXPECT_EQ(http.inFlight(), 0u);
    // One release for each of the route's two pauses, so the server isn't left waiting on the
    // abandoned transfer.
    server.release();
    server.release();
    EXPECT_EQ(fetch({.url = server.url("/text")}).status, 200);

    // Cancelling during Began suppresses all later events, Ended included.
    EXPECT_EQ(phases, std::vector<Phase>{Phase::Began});
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(readFile(target), "old picture");
}

TEST_F(HttpTest, BodyPastTheCapEndsTheTransferAndLeavesNothing) {
    server.route("/endless", {.body = binaryBody(16384), .behaviour = Behaviour::Endless});
    // 262144 bytes, which is sixteen times the body of "/endless" and a quarter of the one behind
    // "/large".
    constexpr std::uint64_t kCap = 256 * 1024;
    struct Case {
        std::string path;
        std::uint64_t cap;
        bool tooLarge;
    };
    const Case cases[] = {
        {"/endless", kCap, true},     // no length announced: stopped while it streams
        {"/large", kCap, true},       // a length over the cap: refused before the body
        {"/large", kLargeSize, false},  // exactly the cap is still whole
        {"/large", kLargeSize - 1, true},
        {"/large", 0, false},         // no cap
    };
    const auto target = folder / "promo.json";
    for (const Case& c : cases) {
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap) + (toFile ? " to a file" : " in memory"));
            // Written for the in-memory rounds as well, so the folder check at the end is the same
            // for both.
            writeFile(target, "last good copy");
            RequestDef def{.url = server.url(c.path), .maxBodyBytes = c.cap};
            if (toFile) def.downloadTo = target;
            const Event e = fetch(def);
            EXPECT_EQ(e.isError, c.tooLarge) << e.errorMessage;
            EXPECT_EQ(e.tooLarge, c.tooLarge);
            // A cap of 0 means no limit, so there is nothing to compare the count with.
            if (c.cap > 0) {
                EXPECT_LE(e.bytesTransferred, c.cap);
            }
            if (c.tooLarge) {
                // Callers can't mistake the first part of an oversized answer for a whole one.
                EXPECT_TRUE(e.body.empty()) << "nothing of a refused body is handed on";
                EXPECT_EQ(readFile(target), "last good copy");
            } else {
                EXPECT_TRUE((toFile ? readFile(target) : e.body) == large);
            }
            EXPECT_EQ(folderEntries(), std::vector<std::string>{"promo.json"}) << "a part file was left behind";
        }
    }
    // A request that names no cap has the default one.
    const Event endless = fetch({.url = server.url("/endless")});
    // `tooLarge` is set here although the request gave no cap, so leaving maxBodyBytes out is not
    // the same as setting it to 0.
    EXPECT_TRUE(endless.tooLarge) << endless.errorMessage;
    EXPECT_LE(endless.bytesTransferred, kDefaultMaxBodyBytes);
    // The endless answers really were cut off: the server could not go on sending.
    const std::uint64_t sent = server.endlessBytesSent();
    EXPECT_TRUE(pollUntil([&] { return server.endlessBytesSent() == sent; }));
    EXPECT_LT(sent, 3 * kDefaultMaxBodyBytes) << "more was sent than the caps and the socket buffers hold";
}

// A file is removed when its name has the form of a part file, it is a regular file and it was
// last written before the run began. The table varies the name; the entries after it vary age and
// kind.
TEST_F(HttpTest, StalePartFilesOfKilledDownloadsAreRemoved) {
    const auto past = std::filesystem::file_time_type::clock::now() - 1h;
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".promoConfig.json.a1B2c3.part", true},
        {".one.png.ZZZZZZ.part", true},
        {".promoConfig.json.a1B2c.part", false},   // five characters: not mkstemps' six
        {".promoConfig.json.a1B2c!.part", false},
        {"promoConfig.json.a1B2c3.part", false},   // not hidden
        {".a1B2c3.part", false},                   // no target name
        {".promoConfig.json.a1B2c3.partial", false},
        {"promoConfig.json", false},
    };
    for (const Case& c : cases) writeFile(folder / c.name, "x");
    // The time is set after writing, since writing would bring it back to now.
    for (const Case& c : cases) std::filesystem::last_write_time(folder / c.name, past);
    writeFile(folder / ".fresh.png.Q1w2E3.part", "a download of this run");
    // Name and age both match here, so being a directory is the one thing that keeps it.
    std::filesystem::create_directory(folder / ".dir.png.Q1w2E4.part");
    std::filesystem::last_write_time(folder / ".dir.png.Q1w2E4.part", past);
    // The link leads to an old regular file. Judged by what it points to, it would look stale;
    // judged as a link, it stays.
    std::filesystem::create_symlink(folder / "promoConfig.json", folder / ".link.png.Q1w2E5.part");

    // One minute ago lies between the files dated an hour back and the one just written, which
    // therefore counts as belonging to this run.
    const auto runStart = std::filesystem::file_time_type::clock::now() - 1min;
    EXPECT_EQ(removeStaleDownloads(folder, runStart), 2u);
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::exists(folder / ".fresh.png.Q1w2E3.part")) << "this run's downloads stay";
    EXPECT_TRUE(std::filesystem::exists(folder / ".dir.png.Q1w2E4.part"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".link.png.Q1w2E5.part"));
    // A folder that doesn't exist gives a count of 0 and no exception.
    EXPECT_EQ(removeStaleDownloads(folder / "missing", runStart), 0u);
}

}  // namespace
}  // namespace engine::net
