#include "sdk/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace sdk::detail {
namespace {

struct Transfer {
    const std::function<bool(const char*, size_t)>* sink;
    uint64_t maxBytes;
    uint64_t received = 0;
    const std::atomic<bool>* cancel;
    bool tooLarge = false;
    bool sinkFailed = false;
};

// The limit is tested before the sink sees the chunk: with maxBytes 10 and 8 bytes received, a
// chunk of 4 makes 12 and is refused whole. The sink has still had the first 8, so a failed
// transfer can leave partial data with the caller.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->received + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->received += n;
    if (!(*t->sink)(data, n)) {
        t->sinkFailed = true;
        return 0;
    }
    return n;
}

// A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. A null flag means the transfer
// can't be cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel != nullptr && t->cancel->load() ? 1 : 0;
}

// At least 1 ms: curl reads 0 as "no limit".
long Millis(double seconds) {
    if (!(seconds > 0)) {
        return 1;
    }
    return static_cast<long>(std::min(seconds * 1000.0, 86400000.0));
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool IsHttpUrl(std::string_view text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

engine::Status HttpGet(const std::string& url, const std::function<bool(const char*, size_t)>& sink,
                       const HttpLimits& limits, const std::atomic<bool>* cancel) {
    if (!IsHttpUrl(url)) {
        return engine::MakeError("not an http(s) URL: '" + url + "'");
    }
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return engine::MakeError("couldn't start an HTTP transfer");
    }
    Transfer t{&sink, limits.maxBytes, 0, cancel};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Millis(limits.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Millis(limits.totalTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(0L, limits.lowSpeedLimit));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::ceil(std::max(1.0, limits.lowSpeedTimeSeconds))));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "pigmora");
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        return engine::MakeError(url + ": larger than " + std::to_string(limits.maxBytes) +
                                 " bytes");
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        return engine::MakeError(url + ": cancelled");
    }
    if (t.sinkFailed) {
        return engine::MakeError(url + ": couldn't store the data");
    }
    if (rc != CURLE_OK) {
        std::string why = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
        return engine::MakeError(url + ": " + why);
    }
    if (status != 200) {
        return engine::MakeError(url + ": HTTP status " + std::to_string(status));
    }
    return {};
}

engine::Result<std::string> HttpGetText(const std::string& url, const HttpLimits& limits,
                                        const std::atomic<bool>* cancel) {
    std::string body;
    auto sink = [&](const char* data, size_t n) {
        body.append(data, n);
        return true;
    };
    if (auto st = HttpGet(url, sink, limits, cancel); !st) {
        return st.GetError();
    }
    return body;
}

}  // namespace sdk::detail
