/*
 * Delivers named events to listeners stored on the Engine singleton. Send logs the event, copies
 * the matching listeners into two lists and calls those for the name before the global ones.
 * Listeners are held by shared pointer, so one that removes itself while running stays alive until
 * the send is over.
 */
#include "engine/scene/UIEvents.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"

namespace engine {

void UIEvents::Send(std::string_view name, std::string_view message) {
    Engine& e = Engine::Get();
    nlohmann::json values = nlohmann::json::object();
    if (!message.empty()) {
        values["message"] = std::string(message);
    }
    EventLog::Write("ui", name, values);
    UIEvent event{std::string(name), std::string(message)};
    // Snapshot first: listeners may add or remove listeners while they run.
    std::vector<std::shared_ptr<UIListener>> named, global;
    for (const auto& l : e.uiListeners) {
        // An empty stored name marks a global listener. It is tested first, so an event sent with
        // an empty name reaches global listeners only.
        if (l.name.empty()) {
            global.push_back(l.fn);
        } else if (l.name == name) {
            named.push_back(l.fn);
        }
    }
    for (auto& fn : named) {
        (*fn)(event);
    }
    for (auto& fn : global) {
        (*fn)(event);
    }
}

UIListenerId UIEvents::AddListener(std::string name, UIListener listener) {
    Engine& e = Engine::Get();
    // Ids come from one counter shared with the global listeners, so RemoveListener needs no hint
    // of the kind.
    UIListenerId id = e.nextUIListenerId++;
    if (name.empty()) {
        name = " ";  // an empty name is reserved for global listeners; nothing sends " "
    }
    e.uiListeners.push_back(
        {id, std::move(name), std::make_shared<UIListener>(std::move(listener))});
    return id;
}

UIListenerId UIEvents::AddGlobalListener(UIListener listener) {
    Engine& e = Engine::Get();
    UIListenerId id = e.nextUIListenerId++;
    e.uiListeners.push_back({id, "", std::make_shared<UIListener>(std::move(listener))});
    return id;
}

void UIEvents::RemoveListener(UIListenerId id) {
    // Lets an owner that outlives the engine still call this during shutdown. An unknown id
    // removes nothing.
    if (!Engine::Exists()) {
        return;
    }
    auto& v = Engine::Get().uiListeners;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& l) { return l.id == id; }), v.end());
}

}  // namespace engine
