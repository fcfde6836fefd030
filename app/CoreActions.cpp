/*
 * Gives the engine four script actions for driving a run and copies debug log lines into the event
 * log. The two pointer actions share one path: CheckNumbers is registered as their argument check,
 * ReadPress turns the words into a position and hold time, and the shared ScriptedInput receives
 * the press. The other two act on the engine directly and register no check.
 */
#include "app/CoreActions.h"

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/MainThread.h"
#include "engine/scene/Script.h"
#include "engine/scene/Time.h"
#include "engine/scene/UIEvents.h"

namespace pigmora {
namespace {

// Stops at the first word that does not parse, so "touch 10 abc" yields "'abc' is not a number".
// An empty list passes.
engine::Status CheckNumbers(const engine::ScriptArgs& args) {
    for (const auto& a : args) {
        double v = 0;
        if (!engine::ParseFloat(a, v)) {
            return engine::MakeError("'" + a + "' is not a number");
        }
    }
    return {};
}

struct Press {
    engine::Vector2 position;
    double hold;
};

// Indexes a[0] and a[1] unchecked, so it needs at least two arguments. Parse results are ignored
// because CheckNumbers has run the same parse; "touch 100 250" gives position (100, 250) and hold
// 0.
Press ReadPress(const engine::ScriptArgs& a) {
    double x = 0, y = 0, hold = 0;
    engine::ParseFloat(a[0], x);
    engine::ParseFloat(a[1], y);
    if (a.size() > 2) {
        engine::ParseFloat(a[2], hold);
    }
    return {{static_cast<float>(x), static_cast<float>(y)}, hold};
}

const char* LevelName(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::MESSAGE:
            return "message";
        case engine::LogLevel::WARNING:
            return "warning";
        case engine::LogLevel::ERROR:
            return "error";
    }
    return "message";
}

}  // namespace

int LogToEventLog() {
    return engine::Debug::AddSink([](const engine::LogEntry& entry) {
        // A line the event log itself writes must not come back here.
        static thread_local bool writing = false;
        if (writing || !engine::MainThread::IsMainThread() || !engine::EventLog::Enabled()) {
            return;
        }
        // Set and cleared around Write: left set, it would drop every later line of this thread.
        writing = true;
        engine::EventLog::Write("log", LevelName(entry.level),
                                {{"level", LevelName(entry.level)}, {"text", entry.message}});
        writing = false;
    });
}

void RegisterCoreActions(std::shared_ptr<engine::ScriptedInput> input) {
    using engine::ScriptAction;
    engine::ScriptActions::Register(
        "touch", ScriptAction{2, 3, "touch X Y [HOLD_SECONDS]", CheckNumbers,
                              [input](const engine::ScriptArgs& a) {
                                  Press p = ReadPress(a);
                                  // The time is read when the action runs, not when it is
                                  // registered. The captured shared_ptr keeps the input alive as
                                  // long as the action.
                                  input->AddTouch(engine::Time::UnscaledTimeDouble(), p.position,
                                                  p.hold);
                                  return engine::Status{};
                              }});
    engine::ScriptActions::Register(
        "mouse", ScriptAction{2, 3, "mouse X Y [HOLD_SECONDS]", CheckNumbers,
                              [input](const engine::ScriptArgs& a) {
                                  Press p = ReadPress(a);
                                  input->AddMouse(engine::Time::UnscaledTimeDouble(), p.position,
                                                  p.hold);
                                  return engine::Status{};
                              }});
    engine::ScriptActions::Register(
        "uievent",
        ScriptAction{1, 2, "uievent NAME [MESSAGE]", nullptr, [](const engine::ScriptArgs& a) {
                         engine::UIEvents::Send(a[0], a.size() > 1 ? a[1] : "");
                         return engine::Status{};
                     }});
    engine::ScriptActions::Register(
        "quit", ScriptAction{0, 0, "quit", nullptr, [](const engine::ScriptArgs&) {
                                 engine::Engine::Get().RequestQuit();
                                 return engine::Status{};
                             }});
}

}  // namespace pigmora
