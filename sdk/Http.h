#pragma once
// HTTP(S) GET through libcurl for the local SDKs (remote configuration, cloud storage).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/io/Result.h"

namespace sdk::detail {

bool IsHttpUrl(std::string_view text);

// A server that accepts the connection and never answers, or trickles, must not hold a fetch
// (and a headless run waiting for it) for ever.
struct HttpLimits {
    uint64_t maxBytes = 16u << 20;
    double connectTimeoutSeconds = 5;
    double totalTimeoutSeconds = 30;
    // A transfer slower than lowSpeedLimit bytes/s for lowSpeedTime seconds is given up.
    long lowSpeedLimit = 1024;
    double lowSpeedTimeSeconds = 5;
};

// Streams the body of a GET to `sink` (which returns false to stop). Succeeds only for a 200
// answer whose whole body arrived (a body shorter than its Content-Length is an error) and is
// no larger than maxBytes. Only http and https are followed, redirects included. `cancel`, if
// given, stops the transfer when it turns true.
engine::Status HttpGet(const std::string& url, const std::function<bool(const char*, size_t)>& sink,
                       const HttpLimits& limits, const std::atomic<bool>* cancel = nullptr);

// The whole body in memory.
engine::Result<std::string> HttpGetText(const std::string& url, const HttpLimits& limits,
                                        const std::atomic<bool>* cancel = nullptr);

}  // namespace sdk::detail
