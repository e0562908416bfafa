#pragma once
// WebClient: downloads of a text or a picture for the game, never blocking a frame.
//
// A request runs on the backend's worker thread; its result is handed to the callback on the main
// thread, between frames, when DeliverCompleted() runs (ServicesSystem calls it at the start of
// every frame). A request carries its owner's life token: when the owner is gone by then, the
// result is dropped and the callback never runs. Only http and https are fetched, redirects
// included; connect and total timeouts and a size cap apply to every request.
#include "platform/core/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lap {

struct WebRequestOptions {
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 15000;
    size_t maxBytes = 1 << 20;  // bodies larger than this are refused, not truncated into use
    // Pictures of more pixels are refused from their header, before decoding: a 389 KB PNG can
    // describe 20000x20000 pixels (1.6 GB decoded).
    size_t maxPixels = 4096 * 4096;
    int maxRedirects = 5;
};

struct WebResult {
    bool ok = false;         // transfer complete with a 2xx status (and, for pictures, a decoded picture)
    long status = 0;         // HTTP status, 0 when no response
    std::string error;       // what went wrong, for the log
    std::string text;        // body (text requests)
    ImagePtr picture;        // decoded picture (picture requests), width and height > 0
};

using WebCallback = std::function<void(const WebResult&)>;
using OwnerToken = std::weak_ptr<void>;

class WebClient {
public:
    virtual ~WebClient() = default;
    virtual void RequestText(const std::string& url, OwnerToken owner, WebCallback done, WebRequestOptions options = {}) = 0;
    virtual void RequestPicture(const std::string& url, OwnerToken owner, WebCallback done, WebRequestOptions options = {}) = 0;
    // Runs the callbacks of finished requests whose owners are alive. Main thread.
    virtual void DeliverCompleted() = 0;
    // Requests started and not yet delivered or dropped.
    virtual int pending() const = 0;
};

// The libcurl backend: one worker thread running all transfers side by side.
std::unique_ptr<WebClient> MakeCurlWebClient();

}  // namespace lap
