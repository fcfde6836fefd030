// Push messaging: token, topics, local delivery and the inbox folder.

#include <atomic>

#include "SdkTestSupport.h"
#include "sdk/Push.h"

namespace {
using namespace sdktest;

// Exercises the local push service inside a headless engine whose frames are run by hand. Messages
// enter through Deliver or as files in the inbox folder, reach a listener's callbacks off the main
// thread, and are posted back to it. The two vectors therefore fill up only while frames run,
// which is why the tests step frames between an action and its expectation.
class PushTest : public SdkTest {
  protected:
    // A listener that does what the game must: hand what arrives to the main thread.
    sdk::PushListener Recording() {
        sdk::PushListener l;
        l.onToken = [this](const std::string& token) {
            // offMain starts true and is only ever cleared, so one callback on the main thread is
            // enough to fail a later check. It is atomic because callbacks write it from another
            // thread.
            if (engine::MainThread::IsMainThread()) {
                offMain = false;
            }
            // The token is copied into the task, which runs in a later frame when the callback's
            // reference may be gone.
            engine::MainThread::Post([this, token] { tokens.push_back(token); });
        };
        l.onMessage = [this](const sdk::PushMessage& m) {
            if (engine::MainThread::IsMainThread()) {
                offMain = false;
            }
            engine::MainThread::Post([this, m] { messages.push_back(m); });
        };
        return l;
    }
    sdk::PushMessage To(std::string to, std::string value = "1") {
        sdk::PushMessage m;
        m.to = std::move(to);
        m.data["CONFIG_STATE"] = std::move(value);
        return m;
    }
    std::vector<std::string> tokens;
    std::vector<sdk::PushMessage> messages;
    std::atomic<bool> offMain{true};
};

TEST_F(PushTest, MessagesReachTheDeviceByTokenTopicOrToAll) {
    std::string token;
    {
        sdk::LocalPushMessaging push;
        token = push.Token();
        EXPECT_FALSE(token.empty());
        push.AddListener(Recording());
        Frames(1);
        ASSERT_EQ(tokens, std::vector<std::string>{token});
        push.Subscribe("PUSH_RC");
        // The malformed name must not be kept: Topics() lists only PUSH_RC at the end.
        push.Subscribe("bad topic!");

        struct Case {
            std::string to;
            bool arrives;
        };
        // The bare name "PUSH_RC" does not arrive although that topic is subscribed: a topic needs
        // its "/topics/" prefix. An empty address reaches everyone.
        const Case cases[] = {
            {"/topics/PUSH_RC", true}, {"/topics/OTHER", false}, {"", true}, {token, true},
            {"someone-else", false},   {"PUSH_RC", false},
        };
        for (const auto& c : cases) {
            messages.clear();
            push.Deliver(To(c.to));
            Frames(1);
            ASSERT_EQ(messages.size(), c.arrives ? 1u : 0u) << "to '" << c.to << "'";
            if (c.arrives) {
                EXPECT_EQ(messages[0].data.at("CONFIG_STATE"), "1");
                EXPECT_EQ(messages[0].from, "local");
                EXPECT_FALSE(messages[0].messageId.empty());
            }
        }
    }
    // The registration survives a restart.
    sdk::LocalPushMessaging again;
    EXPECT_EQ(again.Token(), token);
    EXPECT_EQ(again.Topics(), std::vector<std::string>{"PUSH_RC"});
    EXPECT_TRUE(offMain);
}

TEST_F(PushTest, MessagesThatArriveBeforeAListenerWaitForIt) {
    sdk::LocalPushMessaging push;
    push.Deliver(To("", "first"));
    push.Deliver(To("", "second"));
    sdk::PushListener tokenOnly;
    // With no onMessage this listener cannot take messages, so adding it must not use up the two
    // that wait.
    tokenOnly.onToken = [](const std::string&) {};
    push.AddListener(tokenOnly);
    Frames(2);
    push.AddListener(Recording());
    Frames(1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].data.at("CONFIG_STATE"), "first");
    EXPECT_EQ(messages[1].data.at("CONFIG_STATE"), "second");
    // Handed over once only.
    push.AddListener(Recording());
    Frames(1);
    // The second recorder appends to the same vector, so a replay would make the count 4.
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(PushTest, InboxFilesAreDeliveredOnceAndBadOnesSetAside) {
    sdk::LocalPushMessaging push;
    fs::path inbox = push.Inbox();
    EXPECT_EQ(inbox, dir / "push");
    Write(inbox / "01-config.json",
          R"({"from": "console", "to": "/topics/PUSH_RC", "data": {"CONFIG_STATE": 1},
              "notification": {"title": "New levels", "body": "Come and play"}})");
    // Each text breaks a different rule: not an object, data not an object, from not a string,
    // cut-off JSON, notification not an object.
    const char* bad[] = {"[1]", R"({"data": 5})", R"({"from": 3})", "{trunc",
                         R"({"notification": "x"})"};
    for (size_t i = 0; i < std::size(bad); ++i) {
        Write(inbox / ("bad" + std::to_string(i) + ".json"), bad[i]);
    }
    // This is well-formed JSON of just over 70000 bytes, so its size is what sets it apart.
    Write(inbox / "huge.json", "{\"data\": {\"k\": \"" + std::string(70000, 'x') + "\"}}");
    Write(inbox / "notes.txt", "not a message");
    // A leading dot hides a file still being written. Its content is valid, so reading it would
    // add a second message.
    Write(inbox / ".writing.json", R"({"data": {}})");
    push.Subscribe("PUSH_RC");
    engine::LogCapture capture;
    push.AddListener(Recording());
    ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
    Frames(60);  // a few more polls: each file is read once
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].from, "console");
    EXPECT_EQ(messages[0].data.at("CONFIG_STATE"), "1");
    EXPECT_EQ(messages[0].title, "New levels");
    EXPECT_EQ(messages[0].body, "Come and play");
    EXPECT_FALSE(fs::exists(inbox / "01-config.json"));
    for (size_t i = 0; i < std::size(bad); ++i) {
        std::string name = "bad" + std::to_string(i) + ".json";
        EXPECT_FALSE(fs::exists(inbox / name)) << bad[i];
        EXPECT_TRUE(fs::exists(inbox / (name + ".bad"))) << bad[i];
    }
    EXPECT_TRUE(fs::exists(inbox / "huge.json.bad"));
    // One error for each file set aside: 5 bad ones and the huge one make 6.
    EXPECT_EQ(capture.CountLevel(engine::LogLevel::ERROR), std::size(bad) + 1);
    EXPECT_TRUE(fs::exists(inbox / "notes.txt"));
    EXPECT_TRUE(fs::exists(inbox / ".writing.json"));
}

}  // namespace
