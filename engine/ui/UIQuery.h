#pragma once
// The UI as a player sees it, for scripts and tests: elements found by a path of names
// ("MainMenu/BigPlayButton": a view or popup by name, then element names; or the names from
// a scene layout's top), and the visible UI tree as JSON: every element of the shown views,
// the open popups and the other visible parts of the layout, each with its path, kind, text,
// visible and interactable states, screen rectangle and the picture an image shows.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"
#include "engine/scene/GameObject.h"

namespace engine::ui {

class UIQuery {
  public:
    // The element at a path, or null.
    static GameObject* Find(std::string_view path);
    // The path `Find` knows an element by.
    static std::string PathOf(const GameObject* element);
    // Visible: active, not faded out, on screen.
    static bool IsVisible(const GameObject* element);
    static nlohmann::ordered_json Describe();
    // A member the game adds to the tree (what a tutorial shows, say); a describer that
    // answers null adds nothing. Setting a key again replaces its describer; none removes it.
    using Describer = std::function<nlohmann::ordered_json()>;
    static void SetDescriber(const std::string& key, Describer describe);
    // Presses the element at a path as a player would (through `press`, a touch at its
    // centre); an error names what is wrong (no such element, hidden, not a button).
    static Status CheckClickable(std::string_view path, Vector2& centre);
};

}  // namespace engine::ui
