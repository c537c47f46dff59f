#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests whose answer depends on the request
// itself: a callback sees each request (method, path, headers, body) as it arrives
// and answers with a status and body, or with nothing, which closes the connection
// unanswered (the client sees a network error). One thread per connection.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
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

    explicit ResponderHttpServer(Responder responder)
        : responder_(std::move(responder)), core_([this](int fd) { serve(fd); }) {}
    ~ResponderHttpServer() { core_.stop(); }
    ResponderHttpServer(const ResponderHttpServer&) = delete;
    ResponderHttpServer& operator=(const ResponderHttpServer&) = delete;

    std::string url(std::string_view pathAndQuery) const { return core_.url(pathAndQuery); }
    /// Every request that arrived, answered or not, in arrival order.
    std::vector<ServedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve(int fd) {
        ServedRequest request;
        if (!LoopbackServer::readRequest(fd, request)) return;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        std::optional<Answer> answer = responder_(request);
        if (!answer) return;
        LoopbackServer::sendAll(fd, "HTTP/1.1 " + std::to_string(answer->status) + " Answer\r\nContent-Length: " +
                                        std::to_string(answer->body.size()) + "\r\nConnection: close\r\n\r\n" +
                                        answer->body);
        LoopbackServer::finish(fd);
    }

    Responder responder_;
    mutable std::mutex mutex_;
    std::vector<ServedRequest> requests_;
    LoopbackServer core_;  // last: its threads use everything above
};

}  // namespace engine::net::test
