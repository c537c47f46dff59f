// What every platform's HTTP shares: the short forms of request().

#include "engine/net/http.h"

namespace engine::net {

RequestId Http::get(std::string url, Listener listener) { return request({.url = std::move(url)}, std::move(listener)); }

RequestId Http::post(std::string url, Headers headers, std::string body, Listener listener) {
    // Designated initialisers must keep the order in which RequestDef declares its fields.
    return request({.url = std::move(url), .method = "POST", .headers = std::move(headers), .body = std::move(body)},
                   std::move(listener));
}

RequestId Http::download(std::string url, std::filesystem::path target, Listener listener) {
    // maxBodyBytes keeps its 16 MB default, so a larger file ends with isError and tooLarge; call
    // request() directly for another cap.
    return request({.url = std::move(url), .downloadTo = std::move(target)}, std::move(listener));
}

}  // namespace engine::net
