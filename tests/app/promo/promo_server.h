#pragma once
// A cross-promotion server on 127.0.0.1 for the promo tests: the configuration
// script under "/xp/index.php" and image files under the icon folders, each a fixed
// answer that the test sets; anything else answers 404.

#include <nlohmann/json.hpp>
#include <string>

#include "tests/engine/net/local_http_server.h"

namespace app::test {

class PromoServer {
public:
    static constexpr const char* kIcons = "/xp/images/1/icons/";
    static constexpr const char* kExperimentIcons = "/xp/images/1/icons/experiments/";

    std::string urlBase() const { return server.url("/xp/"); }
    /// The document the configuration script answers, as given (it need not be JSON).
    void document(const std::string& text, int status = 200) {
        server.route("/xp/index.php", {.status = status, .body = text});
    }
    void image(const std::string& name, const std::string& bytes, int status = 200, bool experiment = false) {
        server.route(std::string(experiment ? kExperimentIcons : kIcons) + name, {.status = status, .body = bytes});
    }
    std::size_t documentRequests() const { return server.arrivals("/xp/index.php"); }
    std::size_t imageRequests(const std::string& name, bool experiment = false) const {
        return server.arrivals(std::string(experiment ? kExperimentIcons : kIcons) + name);
    }

    engine::net::test::LocalHttpServer server;
};

/// A complete document in the shape the server sends, with the given base URL.
inline nlohmann::json promoDocument(const std::string& urlBase) {
    return {{"globalconfig",
             {{"urlBase", urlBase},
              {"dlcUrlBase", urlBase},
              {"configname", "index.php"},
              {"icons", "images/1/icons"},
              {"backgrounds", "images/1/backgrounds"},
              {"frequency", 3}}},
            {"appconfig", {{"moregamesscene", 1}}},
            {"apps",
             {{{"id", 1}, {"name", "One"}, {"package", "com.example.one"}, {"icon", "one.png"}},
              {{"id", 2}, {"name", "Two"}, {"package", "com.example.two"}, {"icon", "bundled.png"}}}},
            {"mainmenu", {{"apps", {1, 2}}}},
            {"moregames", {{"apps", {1, 2}}}}};
}

}  // namespace app::test
