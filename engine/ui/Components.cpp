/*
 * Holds the registry of component types by name and the lookups that attach, find and fill
 * components through it. Setters and methods sit in each type's own maps, filled after the type is
 * stored. A shared counter rises with every change to the registry, so holders of earlier results
 * can tell that they are out of date.
 */
#include "engine/ui/Components.h"

#include <typeinfo>

namespace engine::ui {
namespace {

std::map<std::string, std::unique_ptr<ComponentType>, std::less<>>& Registry() {
    static std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> registry;
    return registry;
}

uint64_t& GenerationCounter() {
    static uint64_t generation = 0;
    return generation;
}

}  // namespace

const char* ArgTypeName(ArgType type) {
    switch (type) {
        case ArgType::NONE:
            return "nothing";
        case ArgType::FLOAT:
            return "a number";
        case ArgType::INT:
            return "a whole number";
        case ArgType::BOOL:
            return "true or false";
        case ArgType::STRING:
            return "a text";
    }
    return "nothing";
}

Status ExpectPath(const nlohmann::json& value) {
    // The type is tested first because get<std::string>() throws on a value that is not a string.
    if (!value.is_string() || value.get<std::string>().empty()) {
        return MakeError("needs an element path");
    }
    return {};
}

// Searches depth first: the object itself, then the whole subtree of its first child before the
// second child is looked at.
Component* ComponentType::FindBelow(const GameObject& object) const {
    if (Component* c = FindOn(object)) {
        return c;
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        if (Component* c = FindBelow(*object.GetChild(i))) {
            return c;
        }
    }
    return nullptr;
}

const ComponentType::MethodEntry* ComponentType::FindMethod(std::string_view name) const {
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
}

Status ComponentType::SetField(Component& c, std::string_view field, const nlohmann::json& value,
                               FieldResolver& resolver) const {
    auto it = fields_.find(field);
    if (it == fields_.end()) {
        return MakeError("'" + name_ + "' has no field '" + std::string(field) + "'");
    }
    if (auto st = it->second(c, value, resolver); !st) {
        return MakeError("field '" + std::string(field) + "' of '" + name_ +
                         "': " + st.GetError().message);
    }
    return {};
}

std::vector<std::string> ComponentType::FieldNames() const {
    std::vector<std::string> out;
    for (const auto& [name, setter] : fields_) {
        out.push_back(name);
    }
    return out;
}

void Components::Store(std::string name, std::unique_ptr<ComponentType> type) {
    // Storing under a name already in use destroys the earlier type and leaves pointers to it
    // dangling, so the counter rises for replacements as well as for new names.
    ++GenerationCounter();
    Registry()[std::move(name)] = std::move(type);
}

uint64_t Components::Generation() {
    return GenerationCounter();
}

const ComponentType* Components::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second.get();
}

const ComponentType* Components::TypeOf(const Component& component) {
    for (const auto& [name, type] : Registry()) {
        // Compares the exact runtime class, so a component derived from a registered class does
        // not match. If a class is registered under two names, the first in name order is
        // returned.
        if (type->Type() == typeid(component)) {
            return type.get();
        }
    }
    return nullptr;
}

void Components::Clear() {
    // The counter goes up here rather than back to zero, so an old generation number does not come
    // round again.
    ++GenerationCounter();
    Registry().clear();
}

}  // namespace engine::ui
