#include "sdk/Push.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Guid.h"
#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/MainThread.h"
#include "sdk/Worker.h"

namespace sdk {
namespace {

constexpr const char* TOPIC_PREFIX = "/topics/";

// Data values are kept as text: the string "1" and the number 1 both become 1. Strings are taken
// out directly because dump() would leave their quotes on.
std::string JsonText(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// A message file: nullopt (with the reason) when it is not one.
std::optional<PushMessage> ParseMessage(const std::string& bytes, std::string& why) {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // fails the next test.
    auto doc = nlohmann::json::parse(bytes, nullptr, false);
    if (!doc.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    // The file's message id is not read, so Route numbers each message that comes from the inbox.
    PushMessage m;
    // An absent key is fine and leaves `out` empty; only a value of another type fails. The
    // contains() test must come first, as a const object may not be indexed by a missing key.
    auto text = [&](const nlohmann::json& obj, const char* key, std::string& out) {
        if (obj.contains(key)) {
            if (!obj[key].is_string()) {
                why = std::string("\"") + key + "\" is not a string";
                return false;
            }
            out = obj[key].get<std::string>();
        }
        return true;
    };
    if (!text(doc, "from", m.from) || !text(doc, "to", m.to)) {
        return std::nullopt;
    }
    if (doc.contains("data")) {
        if (!doc["data"].is_object()) {
            why = "\"data\" is not an object";
            return std::nullopt;
        }
        for (auto it = doc["data"].begin(); it != doc["data"].end(); ++it) {
            m.data[it.key()] = JsonText(it.value());
        }
    }
    if (doc.contains("notification")) {
        const auto& n = doc["notification"];
        if (!n.is_object() || !text(n, "title", m.title) || !text(n, "body", m.body)) {
            // A bad title or body has already left its own reason in `why`, which is more exact
            // than this one.
            if (why.empty()) {
                why = "\"notification\" is not an object";
            }
            return std::nullopt;
        }
    }
    return m;
}

}  // namespace

// Takes the bare name: "news" passes, while "/topics/news" fails on its slashes. Accepts() strips
// that prefix before it looks a topic up.
bool LocalPushMessaging::IsValidTopic(std::string_view topic) {
    if (topic.empty() || topic.size() > 900) {
        return false;
    }
    return std::all_of(topic.begin(), topic.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == '~' || c == '%';
    });
}

struct LocalPushMessaging::Impl : std::enable_shared_from_this<Impl> {
    LocalPushSettings settings;
    std::filesystem::path statePath;
    // Guards the token, topics, listeners, pending messages, counters and `polling`. The settings
    // and the state path don't change after construction and are read without it.
    mutable std::mutex mutex;
    std::string token;
    std::set<std::string> topics;
    std::map<PushListenerId, PushListener> listeners;
    PushListenerId nextListener = 1;
    // Filled only while no listener has onMessage, and emptied by the first one that does.
    std::deque<PushMessage> pending;
    uint64_t nextMessage = 1;
    bool polling = false;

    void LoadState() {
        if (engine::InspectEntry(statePath) != engine::EntryKind::MISSING) {
            auto bytes = engine::ReadRegularFile(statePath, MAX_STATE_BYTES);
            auto doc = bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
            if (doc.is_object() && doc.contains("token") && doc["token"].is_string()) {
                token = doc["token"].get<std::string>();
                if (doc.contains("topics") && doc["topics"].is_array()) {
                    for (const auto& t : doc["topics"]) {
                        if (t.is_string() && IsValidTopic(t.get<std::string>())) {
                            topics.insert(t.get<std::string>());
                        }
                    }
                }
            } else {
                engine::Debug::LogWarning("Push: '" + statePath.string() +
                                          "' is unreadable; registering afresh");
            }
        }
        if (token.empty()) {
            std::string id = engine::Guid::NewGuid().ToString();
            id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
            token = "local-" + id;
            SaveState();
        }
    }

    // Under `mutex`.
    void SaveState() const {
        nlohmann::json doc = {{"token", token}, {"topics", topics}};
        std::error_code ec;
        // A failure here is not reported separately, because the write below then fails and is
        // logged. The registration in memory stays in force either way.
        std::filesystem::create_directories(statePath.parent_path(), ec);
        if (auto st = engine::WriteFileAtomic(statePath, doc.dump(1)); !st) {
            engine::Debug::LogWarning("Push: couldn't keep the registration: " +
                                      st.GetError().message);
        }
    }

    // Under `mutex`: whether this device takes a message addressed to `to`.
    bool Accepts(const std::string& to) const {
        if (to.empty() || to == token) {
            return true;
        }
        // For "/topics/news" the prefix is 8 characters long, so "news" is looked up, by exact
        // match.
        if (to.starts_with(TOPIC_PREFIX)) {
            return topics.count(to.substr(std::char_traits<char>::length(TOPIC_PREFIX))) > 0;
        }
        return false;
    }

    // Both callers hold `mutex`, so this must only queue and not lock. The job finds the listener
    // when it runs, so one removed in the meantime is skipped. It copies the callback and releases
    // the lock before calling it; otherwise a callback that calls Subscribe() or Token() would
    // deadlock.
    void Hand(PushListenerId id, PushMessage message) {
        Impl* self = this;
        worker.Run([self, id, message = std::move(message)]() -> detail::MainThreadWork {
            std::function<void(const PushMessage&)> fn;
            {
                std::lock_guard lock(self->mutex);
                if (auto it = self->listeners.find(id); it != self->listeners.end()) {
                    fn = it->second.onMessage;
                }
            }
            if (fn) {
                fn(message);
            }
            return {};
        });
    }

    void Route(PushMessage message) {
        std::lock_guard lock(mutex);
        if (!Accepts(message.to)) {
            engine::Debug::Log("Push: a message for '" + message.to +
                               "' is not for this device (not subscribed)");
            return;
        }
        // Messages without an id become "local-1", "local-2" and so on. The count restarts with
        // each object, so these ids are not unique across runs.
        if (message.messageId.empty()) {
            message.messageId = "local-" + std::to_string(nextMessage++);
        }
        if (message.from.empty()) {
            message.from = "local";
        }
        bool handed = false;
        for (const auto& [id, l] : listeners) {
            if (l.onMessage) {
                Hand(id, message);
                handed = true;
            }
        }
        if (!handed) {
            // With 64 messages waiting, the 65th pushes out the oldest.
            if (pending.size() >= MAX_PENDING) {
                pending.pop_front();
            }
            pending.push_back(std::move(message));
        }
    }

    // Worker thread: reads every message file in the inbox, in name order.
    void ReadInbox() {
        std::error_code ec;
        if (!std::filesystem::is_directory(settings.inbox, ec)) {
            return;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(settings.inbox, ec)) {
            std::string name = e.path().filename().string();
            if (!name.empty() && name[0] != '.' && name.ends_with(".json") &&
                e.is_regular_file(ec)) {
                files.push_back(e.path());
            }
        }
        // Directory order is unspecified, so sorting is what lets writers control the order
        // through file names.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string why;
            std::optional<PushMessage> m;
            auto size = std::filesystem::file_size(f, ec);
            // The size is tested before the file is loaded; 65536 bytes still pass, 65537 don't.
            if (ec || size > MAX_MESSAGE_BYTES) {
                why = "larger than " + std::to_string(MAX_MESSAGE_BYTES) + " bytes";
            } else if (auto bytes = engine::ReadFile(f)) {
                m = ParseMessage(*bytes, why);
            } else {
                why = bytes.GetError().message;
            }
            if (m) {
                // The file goes even if Route() then finds that the message is not for this
                // device.
                std::filesystem::remove(f, ec);
                Route(std::move(*m));
            } else {
                engine::Debug::LogError("Push: the message file '" + f.string() +
                                        "' is unreadable (" + why + "); set aside");
                // The new name no longer ends in ".json", so later polls pass over it.
                std::filesystem::rename(f, f.string() + ".bad", ec);
            }
        }
    }

    // Arms one timer; its callback queues an inbox read on the worker and arms the next. The first
    // read therefore comes pollSeconds after the start. The callback holds a weak pointer because
    // Impl owns the timers, and a shared one would keep Impl alive through itself.
    void Poll() {
        std::weak_ptr<Impl> weak = weak_from_this();
        timers.After(settings.pollSeconds, [weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            Impl* raw = self.get();
            raw->worker.Run([raw]() -> detail::MainThreadWork {
                raw->ReadInbox();
                return {};
            });
            raw->Poll();
        });
    }

    detail::Timers timers;
    // Declared last so that it is destroyed first, while the mutex and listeners its jobs use
    // still exist.
    detail::Worker worker{"push messaging"};
};

LocalPushMessaging::LocalPushMessaging(LocalPushSettings settings)
    : impl_(std::make_shared<Impl>()) {
    auto folder = settings.dataFolder.empty() ? engine::DataFolder::Path() : settings.dataFolder;
    if (settings.inbox.empty()) {
        settings.inbox = folder / "push";
    }
    impl_->settings = std::move(settings);
    impl_->statePath = folder / STATE_FILE_NAME;
    // A write killed half-way left its temporary file beside the state.
    engine::RemoveStaleTemporaries(folder, STATE_FILE_NAME);
    std::lock_guard lock(impl_->mutex);
    impl_->LoadState();
}

LocalPushMessaging::~LocalPushMessaging() = default;

PushListenerId LocalPushMessaging::AddListener(PushListener listener) {
    std::lock_guard lock(impl_->mutex);
    PushListenerId id = impl_->nextListener++;
    // Must be read before `listener` is moved into the map below.
    bool takesMessages = static_cast<bool>(listener.onMessage);
    if (listener.onToken) {
        Impl* self = impl_.get();
        std::string token = impl_->token;
        // The job may start right away, but it waits for the mutex held here and so finds the
        // listener stored below.
        impl_->worker.Run([self, id, token]() -> detail::MainThreadWork {
            std::function<void(const std::string&)> fn;
            {
                std::lock_guard lock(self->mutex);
                if (auto it = self->listeners.find(id); it != self->listeners.end()) {
                    fn = it->second.onToken;
                }
            }
            if (fn) {
                fn(token);
            }
            return {};
        });
    }
    impl_->listeners[id] = std::move(listener);
    if (takesMessages) {
        while (!impl_->pending.empty()) {
            impl_->Hand(id, std::move(impl_->pending.front()));
            impl_->pending.pop_front();
        }
    }
    // The inbox is read once someone listens (and an engine runs the clock).
    if (!impl_->polling && impl_->settings.pollSeconds > 0) {
        impl_->polling = true;
        impl_->Poll();
    }
    return id;
}

// Jobs still queued for this id will find nothing. A callback that was already copied out may
// still be running when this returns.
void LocalPushMessaging::RemoveListener(PushListenerId id) {
    std::lock_guard lock(impl_->mutex);
    impl_->listeners.erase(id);
}

void LocalPushMessaging::Subscribe(std::string_view topic) {
    if (!IsValidTopic(topic)) {
        engine::Debug::LogWarning("Push: '" + std::string(topic) + "' is not a valid topic");
        return;
    }
    std::lock_guard lock(impl_->mutex);
    const bool added = impl_->topics.insert(std::string(topic)).second;
    if (added) {
        impl_->SaveState();
        engine::Debug::Log("Push: subscribed to '" + std::string(topic) + "'");
    }
    if (engine::MainThread::IsMainThread()) {
        engine::EventLog::Write("service", "subscribe",
                                {{"call", "subscribe"},
                                 {"status", "Success"},
                                 {"topic", std::string(topic)},
                                 {"new", added}});
    }
}

void LocalPushMessaging::Unsubscribe(std::string_view topic) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->topics.erase(std::string(topic)) > 0) {
        impl_->SaveState();
    }
}

// Routes on the caller's thread; the listeners are called later, from worker jobs.
void LocalPushMessaging::Deliver(PushMessage message) {
    impl_->Route(std::move(message));
}

std::string LocalPushMessaging::Token() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->token;
}

std::vector<std::string> LocalPushMessaging::Topics() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->topics.begin(), impl_->topics.end()};
}

const std::filesystem::path& LocalPushMessaging::Inbox() const {
    return impl_->settings.inbox;
}

}  // namespace sdk
