// The UI-event channel, the event log, scripts and the main-thread hand-off.

#include <gtest/gtest.h>

#include <thread>

#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/MainThread.h"
#include "engine/scene/Script.h"
#include "engine/scene/Time.h"
#include "engine/scene/UIEvents.h"

using namespace engine;

namespace {

// Follows two sends through the channel. The first gives a:7, b and any:LoadLevel; the second
// lacks a, because b removed it. The listener for Other must stay silent throughout.
TEST(UIEventsTest, NamedListenersHearTheirEventInOrderThenGlobalOnes) {
    Engine engine;
    std::vector<std::string> heard;
    UIListenerId a = UIEvents::AddListener(
        "LoadLevel", [&](const UIEvent& e) { heard.push_back("a:" + e.message); });
    UIEvents::AddListener("LoadLevel", [&](const UIEvent&) {
        heard.push_back("b");
        // On the second send this id is already gone, and removing it again must not keep the
        // event from the global listener.
        UIEvents::RemoveListener(a);  // still called in this send
    });
    UIEvents::AddGlobalListener([&](const UIEvent& e) { heard.push_back("any:" + e.name); });
    UIEvents::AddListener("Other", [&](const UIEvent&) { heard.push_back("other"); });
    UIEvents::Send("LoadLevel", "7");
    UIEvents::Send("LoadLevel");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:7", "b", "any:LoadLevel", "b", "any:LoadLevel"}));
}

TEST(EventLogTest, LinesCarryFrameClocksKindNameAndValues) {
    Engine engine;
    // Capture is shared by the whole process, so old lines are cleared before the frames run.
    EventLog::SetCapture(true);
    EventLog::ClearCaptured();
    engine.RunFrame(0.5);
    // With a scale of 0 the second frame adds nothing to game time, while real time still grows:
    // 0.5 + 0.25 = 0.75.
    Time::SetTimeScale(0.0f);
    engine.RunFrame(0.25);
    UIEvents::Send("LevelStart");
    EventLog::Write("bus", "OnScore", {{"value", 9}});
    auto lines = EventLog::Captured();
    // Switched off before the first ASSERT, which would leave the test early and keep capture on
    // for later tests.
    EventLog::SetCapture(false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "ui");
    EXPECT_EQ(lines[0]["name"], "LevelStart");
    EXPECT_EQ(lines[0]["frame"], 2);
    // A long frame adds at most a third of a second of game time.
    EXPECT_DOUBLE_EQ(lines[0]["time"].get<double>(), 0.333333);
    EXPECT_DOUBLE_EQ(lines[0]["realtime"].get<double>(), 0.75);
    EXPECT_EQ(lines[1]["value"], 9);
}

TEST(ScriptTest, ALineOrAScriptPastItsLimitIsRefused) {
    // Takes any number of words: the maximum of -1 doesn't refuse the one padding word. The tests
    // here only parse this action, so it has no callbacks.
    ScriptActions::Register("nap", {0, -1, "nap [WORDS...]", nullptr, nullptr});
    // "at 1 nap " and padding up to `length` bytes.
    auto line = [](size_t length) { return "at 1 nap " + std::string(length - 9, 'z') + "\n"; };
    std::string many;
    // Each line is 13 bytes. 80659 of them make 1048567 bytes, and one more would pass the limit
    // of 1048576.
    while (many.size() + 13 <= Script::MAX_BYTES) {
        many += "at 1 nap # x\n";
    }
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // nullptr: parses
    };
    // The leading newline puts the long line second, so the error must say script:2. In the last
    // case 10 newlines bring the text to 1048577 bytes; being blank lines, they leave size as the
    // only ground for refusal.
    const Case cases[] = {
        {"the longest line", "\n" + line(Script::MAX_LINE_BYTES), nullptr},
        {"a longer one", "\n" + line(Script::MAX_LINE_BYTES + 1),
         "script:2: longer than 4096 bytes"},
        {"a script of the largest size", many, nullptr},
        {"one byte more", many + std::string(Script::MAX_BYTES - many.size() + 1, '\n'),
         "script: larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Script::Parse(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(s.Ok()) << s.GetError().message;
        } else {
            ASSERT_FALSE(s.Ok());
            EXPECT_NE(s.GetError().message.find(c.error), std::string::npos)
                << s.GetError().message;
        }
    }
    // An endless device is read only up to the limit.
    auto device = Script::Load("/dev/zero");
    ASSERT_FALSE(device.Ok());
    EXPECT_NE(device.GetError().message.find("larger than"), std::string::npos);
}

TEST(ScriptTest, BadLinesAreReportedWithTheirLineNumber) {
    // This callback checks the arguments during Parse, which is how a bad value is reported before
    // anything runs. It can read a[0] because the minimum of 1 already turns away a bare poke.
    ScriptActions::Register(
        "poke", {1, 2, "poke N [M]",
                 [](const ScriptArgs& a) {
                     double v;
                     return ParseFloat(a[0], v) ? Status{} : Status(MakeError("not a number"));
                 },
                 nullptr});
    struct Case {
        const char* text;
        const char* error;  // empty: parses
    };
    // Blank and comment lines count in the reported number. The trailing comment has to be cut
    // before arguments are counted, or poke 1 2 # trailing would have four and exceed its maximum
    // of two.
    const Case cases[] = {
        {"# comment\n\nat 1 poke 3\nat 0.5 poke 1 2 # trailing\n", ""},
        {"at 1 poke 3\npoke 3\n", "script:2: expected 'at SECONDS ACTION ARGS...'"},
        {"at soon poke 3\n", "script:1: 'soon' is not a time"},
        {"at 1 shove 3\n", "script:1: unknown action 'shove'"},
        {"at 1 poke\n", "script:1: wrong number of arguments; usage: poke N [M]"},
        {"\nat 1 poke x\n", "script:2: not a number"},
        {"at -1 poke 1\n", "script:1: '-1' is not a time"},
    };
    for (const Case& c : cases) {
        auto s = Script::Parse(c.text);
        if (*c.error == '\0') {
            EXPECT_TRUE(s.Ok()) << c.text;
        } else {
            ASSERT_FALSE(s.Ok()) << c.text;
            EXPECT_NE(s.GetError().message.find(c.error), std::string::npos)
                << s.GetError().message;
        }
    }
}

TEST(ScriptTest, CommandsRunWhenDueInTimeOrderAndFailuresStopTheRun) {
    std::vector<std::string> ran;
    ScriptActions::Register("say", {1, 1, "say WORD", nullptr, [&](const ScriptArgs& a) {
                                        ran.push_back(a[0]);
                                        return a[0] == "boom" ? Status(MakeError("it broke"))
                                                              : Status{};
                                    }});
    // The text is out of time order on purpose. The two commands at second 1 must keep their
    // written order.
    auto s =
        Script::Parse("at 2 say two\nat 1 say one\nat 1 say also\nat 3 say boom\nat 4 say never\n");
    ASSERT_TRUE(s.Ok());
    EXPECT_TRUE(s->RunDue(0.5).Ok());
    EXPECT_TRUE(ran.empty());
    // A command due exactly at the given time runs too, so 2.0 covers seconds 1 and 2.
    EXPECT_TRUE(s->RunDue(2.0).Ok());
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "also", "two"}));
    // Both remaining commands are due by 10, but the failure of boom stops the run before never.
    // The error gives its line in the text, 4, not its place in time order.
    auto st = s->RunDue(10.0);
    ASSERT_FALSE(st.Ok());
    EXPECT_NE(st.GetError().message.find("script:4: say: it broke"), std::string::npos);
    EXPECT_EQ(ran.back(), "boom");
}

TEST(MainThreadTest, HeadlessFramesWaitForWorkInFlight) {
    Engine engine({.waitForWorkers = true});
    int result = 0;
    // Taken before the thread starts, so the frame finds work in flight even if the worker hasn't
    // begun to run.
    WorkToken token = MainThread::BeginWork();
    std::thread worker([t = std::move(token), &result]() mutable {
        // Longer than the 17 ms frame, so the result is unlikely to be there by luck.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The closure is handed over and run inside RunFrame on the main thread, so result needs
        // no lock.
        t.Finish([&result] { result = 42; });
    });
    engine.RunFrame(1.0 / 60);  // waits for the worker, then runs its result
    // Checked before join, so it is the frame that waited and not the join.
    EXPECT_EQ(result, 42);
    worker.join();
}

}  // namespace
