/*
 * Keeps a name-to-builder registry and turns its entries into live objects. The named Instantiate
 * looks the template up and passes it to the other overload, which creates the root and lets the
 * builder fill it. The destroy functions only forward to the engine.
 */
#include "engine/scene/Templates.h"

#include <map>
#include <string>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
std::map<std::string, Template, std::less<>>& Registry() {
    static std::map<std::string, Template, std::less<>> registry;
    return registry;
}
}  // namespace

void Templates::Register(std::string name, TemplateBuilder build) {
    // The name is copied into the template first, because the next line moves it into the map key.
    Template t{name, std::move(build)};
    Registry()[std::move(name)] = std::move(t);
}

const Template* Templates::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

void Templates::Clear() {
    // Pointers obtained from Find dangle after this.
    Registry().clear();
}

GameObject* Instantiate(const Template& tmpl, GameObject* parent) {
    if (!tmpl) {
        Debug::LogError("Instantiate: empty template '" + tmpl.name + "'");
        return nullptr;
    }
    Engine& e = Engine::Get();
    // The root and all that the builder adds must be made between these two calls, as
    // EndConstruction marks the tree as complete.
    e.BeginConstruction();
    GameObject* root = GameObject::Create(tmpl.name, parent);
    tmpl.build(*root);
    e.EndConstruction();
    return root;
}

GameObject* Instantiate(std::string_view templateName, GameObject* parent) {
    const Template* t = Templates::Find(templateName);
    if (t == nullptr) {
        Debug::LogError("Instantiate: no template named '" + std::string(templateName) + "'");
        return nullptr;
    }
    return Instantiate(*t, parent);
}

void Destroy(GameObject* object, float delay) {
    Engine::Get().ScheduleDestroy(object, delay);
}

void Destroy(Component* component) {
    Engine::Get().ScheduleDestroy(component, 0.0f);
}

void DestroyImmediate(GameObject* object) {
    Engine::Get().DestroyNow(object);
}

}  // namespace engine
