#pragma once
// A Measurement Protocol collector on 127.0.0.1 for the analytics tests: it decodes
// each hit's form body into its parameters and keeps them in arrival order. While a
// hit matches the failure rule the connection is closed unanswered, which the client
// sees as a network error.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/net/responder_http_server.h"

namespace app::test {

using Hit = std::map<std::string, std::string>;

inline Hit decodeForm(const std::string& body) {
    auto decode = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i] == '+' ? ' ' : text[i];
            }
        }
        return out;
    };
    Hit hit;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        std::size_t eq = pair.find('=');
        if (eq != std::string::npos) hit[pair.substr(0, eq)] = decode(pair.substr(eq + 1));
        start = end + 1;
    }
    return hit;
}

class Collector {
public:
    Collector()
        : server_([this](const engine::net::test::ServedRequest& request)
                      -> std::optional<engine::net::test::Answer> {
              Hit hit = decodeForm(request.body);
              std::unique_lock lock(mutex_);
              arrived_.push_back(hit);
              if (holds_ && holds_(hit)) released_.wait(lock, [&] { return releasedAll_; });
              if (request.target != "/collect" || (fails_ && fails_(hit))) return std::nullopt;
              delivered_.push_back(hit);
              return engine::net::test::Answer{.status = 200, .body = "GIF89a"};
          }) {}

    ~Collector() { releaseHeld(); }

    std::string endpoint() const { return server_.url("/collect"); }
    /// Hits matching `rule` are not answered from now on; an empty rule answers all.
    void failWhen(std::function<bool(const Hit&)> rule) {
        std::lock_guard lock(mutex_);
        fails_ = std::move(rule);
    }
    /// Hits matching `rule` get their answer only after releaseHeld().
    void holdWhen(std::function<bool(const Hit&)> rule) {
        std::lock_guard lock(mutex_);
        holds_ = std::move(rule);
    }
    void releaseHeld() {
        {
            std::lock_guard lock(mutex_);
            releasedAll_ = true;
        }
        released_.notify_all();
    }
    std::vector<Hit> arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    std::vector<Hit> delivered() const {
        std::lock_guard lock(mutex_);
        return delivered_;
    }
    std::vector<engine::net::test::ServedRequest> requests() const { return server_.requests(); }

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::function<bool(const Hit&)> fails_;
    std::function<bool(const Hit&)> holds_;
    bool releasedAll_ = false;
    std::vector<Hit> arrived_;
    std::vector<Hit> delivered_;
    engine::net::test::ResponderHttpServer server_;
};

}  // namespace app::test
