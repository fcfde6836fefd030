#pragma once
// Push messaging: a registration token, topic subscriptions, and messages carrying a data map
// of key → value. The local implementation delivers messages that a test or script hands to
// Deliver(), and message files dropped into an inbox folder ("push" in the data folder):
//
//   {"from": "console", "to": "/topics/PUSH_RC", "data": {"CONFIG_STATE": "1"},
//    "notification": {"title": "...", "body": "..."}}
//
// "to" is empty (every device), the token, or "/topics/NAME" (devices subscribed to NAME).
// A file is read once and deleted; a bad one is renamed NAME.bad and logged. Writers should
// write under a name starting with '.' and rename it to NAME.json, so that no half-written file
// is read. The token and the subscriptions are kept in "push.json" in the data folder.
//
// Threads: calls are thread-safe. Token and message callbacks arrive on the service's own
// thread, as a real service's do: they must only set flags or hand work to the main thread.
// Messages that arrive before any listener takes messages are kept (up to MAX_PENDING) and
// handed to the first one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

struct PushMessage {
    std::string from;
    std::string to;
    std::string messageId;
    std::map<std::string, std::string> data;
    std::string title;
    std::string body;
};

struct PushListener {
    std::function<void(const std::string& token)> onToken;
    std::function<void(const PushMessage& message)> onMessage;
};
using PushListenerId = uint64_t;

class PushMessaging {
  public:
    virtual ~PushMessaging() = default;
    // A listener with onToken gets the token soon after it is added.
    virtual PushListenerId AddListener(PushListener listener) = 0;
    virtual void RemoveListener(PushListenerId id) = 0;
    virtual void Subscribe(std::string_view topic) = 0;
    virtual void Unsubscribe(std::string_view topic) = 0;
    // Hands a message to this device as if it had arrived from the service.
    virtual void Deliver(PushMessage message) = 0;
};

struct LocalPushSettings {
    std::filesystem::path dataFolder;  // empty: the engine's data folder
    std::filesystem::path inbox;       // empty: "push" in the data folder
    double pollSeconds = 0.5;          // <= 0: the inbox is not read
};

class LocalPushMessaging : public PushMessaging {
  public:
    static constexpr const char* STATE_FILE_NAME = "push.json";
    // A token and a few topics; a larger state file is not ours.
    static constexpr size_t MAX_STATE_BYTES = 64u << 10;
    static constexpr size_t MAX_PENDING = 64;
    static constexpr size_t MAX_MESSAGE_BYTES = 64u << 10;

    explicit LocalPushMessaging(LocalPushSettings settings = {});
    ~LocalPushMessaging() override;

    PushListenerId AddListener(PushListener listener) override;
    void RemoveListener(PushListenerId id) override;
    void Subscribe(std::string_view topic) override;
    void Unsubscribe(std::string_view topic) override;
    void Deliver(PushMessage message) override;

    std::string Token() const;
    std::vector<std::string> Topics() const;
    const std::filesystem::path& Inbox() const;

    // A topic name the service accepts: 1..900 of letters, digits and -_.~%.
    static bool IsValidTopic(std::string_view topic);

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk
