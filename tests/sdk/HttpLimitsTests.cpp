// Fetches and downloads never hang on a server that stalls: a connection that is accepted and
// never answered ends at the total timeout, and a trickle below the low-speed limit is given up.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "SdkTestSupport.h"
#include "sdk/Http.h"
#include "sdk/RemoteConfig.h"

namespace {
using namespace sdktest;
using Clock = std::chrono::steady_clock;

// A port that accepts connections (the kernel completes them) and never says a word.
class SilentPort {
  public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(HttpLimitsTest, ASilentServerEndsAtTheTotalTimeout) {
    SilentPort port;
    sdk::detail::HttpLimits limits;
    limits.totalTimeoutSeconds = 0.5;
    limits.lowSpeedTimeSeconds = 30;  // only the total timeout can end it
    auto start = Clock::now();
    auto body = sdk::detail::HttpGetText(port.Url(), limits);
    ASSERT_FALSE(body.Ok());
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(HttpLimitsTest, ATrickleBelowTheLowSpeedLimitIsGivenUp) {
    LocalServer server;
    std::atomic<bool> stop{false};
    server.server.Get("/slow", [&stop](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/json", [&stop](size_t, httplib::DataSink& sink) {
                // One byte every 0.2 s, for as long as the client listens.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return !stop && sink.write(" ", 1);
            });
    });
    sdk::detail::HttpLimits limits;
    limits.totalTimeoutSeconds = 60;  // only the low-speed limit can end it
    limits.lowSpeedLimit = 1024;
    limits.lowSpeedTimeSeconds = 1;
    auto start = Clock::now();
    auto body = sdk::detail::HttpGetText(server.Url("/slow"), limits);
    stop = true;
    ASSERT_FALSE(body.Ok());
    EXPECT_LT(SecondsSince(start), 10.0);
}

class StalledFetchTest : public SdkTest {};

// A headless frame waits for the fetch, but only until its timeout; then the failure applies.
TEST_F(StalledFetchTest, AHeadlessRunWaitsForAStalledFetchOnlyUntilItsTimeout) {
    SilentPort port;
    sdk::LocalRemoteConfigSettings settings;
    settings.source = port.Url();
    settings.dataFolder = dir;
    settings.http.totalTimeoutSeconds = 0.5;
    sdk::LocalRemoteConfig config(settings);
    std::optional<sdk::FetchResult> result;
    auto start = Clock::now();
    config.Fetch(0.0, [&](const sdk::FetchResult& r) { result = r; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }, 5));
    EXPECT_EQ(result->status, sdk::FetchStatus::FAILURE);
    EXPECT_LT(SecondsSince(start), 5.0);
}

}  // namespace
