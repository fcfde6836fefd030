#pragma once
// An HTTP server on 127.0.0.1 at a port the system picks, for as long as it lives: the far end
// of download and fetch tests.

#include <httplib.h>

#include <string>
#include <thread>

namespace testsupport {

class LocalServer {
  public:
    LocalServer() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) {
            std::this_thread::yield();
        }
    }
    ~LocalServer() {
        server.stop();
        thread_.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    httplib::Server server;

  private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace testsupport
