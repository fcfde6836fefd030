#pragma once
// Named object templates: factories that build an object tree. Instantiate builds the tree
// first and only then wakes its components (Awake, OnEnable), so every component sees the
// whole tree when it wakes.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Component;

using TemplateBuilder = std::function<void(GameObject& root)>;

struct Template {
    std::string name;
    TemplateBuilder build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

class Templates {
  public:
    static void Register(std::string name, TemplateBuilder build);
    static const Template* Find(std::string_view name);
    static void Clear();
};

// Builds a template under `parent` (or as a root of the active scene). The root is named after
// the template. Returns null for an empty template.
GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr);

// Destroys at the end of this frame, or after `delay` seconds of game time.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);

}  // namespace engine
