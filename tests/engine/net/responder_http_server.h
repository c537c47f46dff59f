#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests whose answer depends on the request
// itself: a callback sees each request (method, path, headers, body) as it arrives
// and answers with a status and body, or with nothing, which closes the connection
// unanswered (the client sees a network error). One thread per connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/net/local_http_server.h"

namespace engine::net::test {

struct Answer {
    int status = 200;
    std::string body{};
};

class ResponderHttpServer {
public:
    /// Called on the connection's thread (several may run at once); absent closes unanswered.
    using Responder = std::function<std::optional<Answer>(const ServedRequest&)>;

    explicit ResponderHttpServer(Responder responder) : responder_(std::move(responder)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("test server: no socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
    ~ResponderHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        acceptor_.join();
        for (auto& worker : workers_) worker.join();
        ::close(listener_);
    }
    ResponderHttpServer(const ResponderHttpServer&) = delete;
    ResponderHttpServer& operator=(const ResponderHttpServer&) = delete;

    std::string url(std::string_view pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
    }
    /// Every request that arrived, answered or not, in arrival order.
    std::vector<ServedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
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
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::optional<ServedRequest> request = readRequest(fd);
        std::optional<Answer> answer;
        if (request) {
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(*request);
            }
            answer = responder_(*request);
        }
        if (answer) {
            std::string text = "HTTP/1.1 " + std::to_string(answer->status) + " Answer\r\nContent-Length: " +
                               std::to_string(answer->body.size()) + "\r\nConnection: close\r\n\r\n" + answer->body;
            std::string_view rest = text;
            while (!rest.empty()) {
                const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
                if (sent <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(sent));
            }
            ::shutdown(fd, SHUT_WR);
            char ignored[256];
            while (::recv(fd, ignored, sizeof ignored, 0) > 0) {
            }
        }
        {
            std::lock_guard lock(mutex_);
            open_.erase(fd);
        }
        ::close(fd);
    }

    static std::optional<ServedRequest> readRequest(int fd) {
        std::string data;
        auto more = [&] {
            char buffer[16384];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(got));
            return true;
        };
        std::size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!more()) return std::nullopt;
        }
        ServedRequest request;
        std::string head = data.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        std::size_t first = requestLine.find(' ');
        std::size_t second = requestLine.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) return std::nullopt;
        request.method = requestLine.substr(0, first);
        request.target = requestLine.substr(first + 1, second - first - 1);
        std::size_t contentLength = 0;
        while (lineEnd != std::string::npos) {
            std::size_t next = head.find("\r\n", lineEnd + 2);
            std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            lineEnd = next;
            std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (ServedRequest::equalNoCase(name, "content-length")) contentLength = std::stoul(value);
            request.headers.emplace_back(name, value);
        }
        std::string body = data.substr(headerEnd + 4);
        while (body.size() < contentLength) {
            data.clear();
            if (!more()) return std::nullopt;
            body += data;
        }
        request.body = body;
        return request;
    }

    Responder responder_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::set<int> open_;
    std::vector<ServedRequest> requests_;
};

}  // namespace engine::net::test
