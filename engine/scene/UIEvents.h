#pragma once
// The named UI-event channel shared by the game and the UI layout: the game sends events by
// name ("LoadLevel", "LevelStart", ...) with an optional message; the layout and game
// components listen. Delivery is synchronous, on the main thread, in the order listeners were
// added; a listener removed during a send is still called in that send. Every send is written
// to the event log (kind "ui").

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct UIEvent {
    std::string name;
    std::string message;
};

using UIListenerId = uint64_t;
using UIListener = std::function<void(const UIEvent&)>;

class UIEvents {
  public:
    static void Send(std::string_view name, std::string_view message = {});
    static UIListenerId AddListener(std::string name, UIListener listener);
    // Hears every event, after the listeners of its name.
    static UIListenerId AddGlobalListener(UIListener listener);
    static void RemoveListener(UIListenerId id);
};

}  // namespace engine
