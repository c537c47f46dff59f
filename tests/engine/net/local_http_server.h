#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the network tests: a fixed response per
// path, one thread per connection, every request recorded as it arrived. Responses
// can hang, stop part-way or pause until the test lets them go on, so tests can
// reach every state of a transfer without depending on timing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace engine::net::test {

struct ServedRequest {
    std::string method;
    std::string target;  ///< path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool hasHeader(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (equalNoCase(key, name)) return true;
        }
        return false;
    }
    std::string header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (equalNoCase(key, name)) return value;
        }
        return {};
    }
    static bool equalNoCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }
};

/// The part every test server shares: a socket listening on 127.0.0.1 (a free port),
/// an accepting thread, and one thread per connection that runs `serve` on it and
/// then closes it. Stopping cuts every open connection and waits for the threads.
class LoopbackServer {
public:
    /// Runs on each connection's thread (several may run at once); the socket closes when it returns.
    using Serve = std::function<void(int fd)>;

    explicit LoopbackServer(Serve serve) : serve_(std::move(serve)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("test server: no socket");
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("test server: cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Stops accepting, shuts every open connection down and joins all threads; once only.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        acceptor_.join();
        for (auto& worker : workers_) worker.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    std::string url(std::string_view pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
    }

    /// Reads one request: its head, then as much body as Content-Length says. False
    /// when the connection ends first or the request line is malformed.
    static bool readRequest(int fd, ServedRequest& request) {
        std::string data;
        std::size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!receiveSome(fd, data)) return false;
        }
        std::string_view head(data.data(), headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string_view requestLine = head.substr(0, lineEnd);
        const std::size_t firstSpace = requestLine.find(' ');
        const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        if (firstSpace == requestLine.npos || secondSpace == requestLine.npos) return false;
        request.method = std::string(requestLine.substr(0, firstSpace));
        request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
        std::size_t contentLength = 0;
        while (lineEnd != head.npos) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            std::string_view line = head.substr(lineEnd + 2, next == head.npos ? head.npos : next - lineEnd - 2);
            lineEnd = next;
            const std::size_t colon = line.find(':');
            if (colon == line.npos) continue;
            std::string name(line.substr(0, colon));
            std::string value(line.substr(colon + 1));
            value.erase(0, value.find_first_not_of(' '));
            if (ServedRequest::equalNoCase(name, "content-length")) contentLength = std::stoul(value);
            request.headers.emplace_back(std::move(name), std::move(value));
        }
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < contentLength) {
            if (!receiveSome(fd, request.body)) return false;
        }
        return true;
    }

    /// Appends what one recv brings; false when the peer closed or the read failed.
    static bool receiveSome(int fd, std::string& into) {
        char buffer[16384];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    static bool sendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    /// Ends a response: no more to send, and lets the client read everything before the socket closes.
    static void finish(int fd) {
        ::shutdown(fd, SHUT_WR);
        std::string ignored;
        while (receiveSome(fd, ignored)) {
        }
    }

private:
    void acceptLoop() {
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
            }
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            open_.insert(fd);
            workers_.emplace_back([this, fd] {
                serve_(fd);
                {
                    std::lock_guard guard(mutex_);
                    open_.erase(fd);
                }
                ::close(fd);
            });
        }
    }

    Serve serve_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::set<int> open_;
};

enum class Behaviour {
    Respond,      ///< the whole response at once
    Hang,         ///< reads the request, answers nothing until the client goes away
    CloseEarly,   ///< announces the whole body, sends `cutAt` bytes of it and closes
    PauseMidBody,  ///< sends the body in parts split at `pausesAt`, waiting for release() before each further part
    Endless        ///< announces no length and sends `body` again and again until the client goes away
};

struct Route {
    int status = 200;
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};  ///< extra headers, e.g. Location
    Behaviour behaviour = Behaviour::Respond;
    std::size_t cutAt = 0;
    std::vector<std::size_t> pausesAt{};
    std::size_t answerWhenArrived = 0;  ///< answer only once this many requests for the path have come in
};

class LocalHttpServer {
public:
    LocalHttpServer() : core_([this](int fd) { serve(fd); }) {}

    ~LocalHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        core_.stop();
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void route(std::string path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[std::move(path)] = std::move(route);
    }

    std::uint16_t port() const { return core_.port(); }
    std::string url(std::string_view pathAndQuery) const { return core_.url(pathAndQuery); }

    std::vector<ServedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t arrivals(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = arrivals_.find(path);
        return it == arrivals_.end() ? 0 : it->second;
    }
    /// Hanging connections that ended because the client closed them.
    std::size_t clientsGone() const { return clientsGone_; }
    /// Body bytes that endless responses have sent so far.
    std::uint64_t endlessBytesSent() const { return endlessBytesSent_; }

    /// Lets every paused response send its next part.
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }

private:
    void serve(int fd) {
        ServedRequest request;
        if (LoopbackServer::readRequest(fd, request)) answer(fd, request);
    }

    void answer(int fd, const ServedRequest& request) {
        const std::string path = request.target.substr(0, request.target.find('?'));
        Route route;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(request);
            ++arrivals_[path];
            auto it = routes_.find(path);
            route = it != routes_.end() ? it->second : Route{.status = 404, .body = "no such page"};
            changed_.notify_all();
            changed_.wait(lock, [&] { return stopping_ || arrivals_[path] >= route.answerWhenArrived; });
            if (stopping_) return;
        }

        if (route.behaviour == Behaviour::Hang) {
            std::string ignored;
            while (LoopbackServer::receiveSome(fd, ignored)) {
            }
            if (!stopping()) ++clientsGone_;
            return;
        }

        if (route.behaviour == Behaviour::Endless) {
            std::string head = "HTTP/1.1 " + std::to_string(route.status) + " Answer\r\nConnection: close\r\n";
            for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
            if (!LoopbackServer::sendAll(fd, head + "\r\n")) return;
            while (!stopping() && LoopbackServer::sendAll(fd, route.body)) endlessBytesSent_ += route.body.size();
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(route.status) + " Answer\r\n" +
                           "Content-Length: " + std::to_string(route.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
        head += "\r\n";
        if (!LoopbackServer::sendAll(fd, head)) return;

        std::string_view body = route.body;
        if (route.behaviour == Behaviour::CloseEarly) {
            LoopbackServer::sendAll(fd, body.substr(0, route.cutAt));
            return;
        }
        std::size_t sent = 0;
        if (route.behaviour == Behaviour::PauseMidBody) {
            for (std::size_t part = 0; part < route.pausesAt.size(); ++part) {
                const std::size_t until = std::min(route.pausesAt[part], body.size());
                if (!LoopbackServer::sendAll(fd, body.substr(sent, until - sent))) return;
                sent = until;
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || released_ > part; });
                if (stopping_) return;
            }
        }
        LoopbackServer::sendAll(fd, body.substr(sent));
        LoopbackServer::finish(fd);
    }

    bool stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::size_t released_ = 0;
    std::map<std::string, Route> routes_;
    std::map<std::string, std::size_t> arrivals_;
    std::vector<ServedRequest> requests_;
    std::atomic<std::size_t> clientsGone_ = 0;
    std::atomic<std::uint64_t> endlessBytesSent_ = 0;
    LoopbackServer core_;  // last: its threads use everything above
};

}  // namespace engine::net::test
