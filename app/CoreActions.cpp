/*
 * Fills the engine's script action table with two simulated pointer presses, a UI event and a
 * request to quit. The presses share one path: CheckNumbers is supplied as the argument check,
 * ReadPress turns the strings into a position and a hold time, and the handler adds the result to
 * the shared ScriptedInput, stamped with the current unscaled time. The UI event and the quit
 * request go straight to the engine and need no input source.
 */
#include "app/CoreActions.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Script.h"
#include "engine/scene/Time.h"
#include "engine/scene/UIEvents.h"

namespace pigmora {
namespace {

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

// Ignores what ParseFloat returns, so it relies on CheckNumbers having accepted the same arguments
// and on at least two being present. Without a third argument hold stays 0: "100 200" gives
// position (100, 200) and hold 0.
Press ReadPress(const engine::ScriptArgs& a) {
    double x = 0, y = 0, hold = 0;
    engine::ParseFloat(a[0], x);
    engine::ParseFloat(a[1], y);
    if (a.size() > 2) {
        engine::ParseFloat(a[2], hold);
    }
    return {{static_cast<float>(x), static_cast<float>(y)}, hold};
}

}  // namespace

void RegisterCoreActions(std::shared_ptr<engine::ScriptedInput> input) {
    using engine::ScriptAction;
    // The handler captures the shared pointer by value, so the input source lives at least as long
    // as the registered action.
    engine::ScriptActions::Register(
        "touch", ScriptAction{2, 3, "touch X Y [HOLD_SECONDS]", CheckNumbers,
                              [input](const engine::ScriptArgs& a) {
                                  Press p = ReadPress(a);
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
