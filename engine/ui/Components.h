#pragma once
// The components a layout may attach to its elements, by name. The game registers each of
// its screen components once, with the fields a layout may set and the methods its actions
// may call:
//
//   ui::Components::Register<StartMenu>("StartMenu")
//       .Field("playButton", &StartMenu::playButton)        // Handle<GameObject>: a path
//       .Field("hintText", &StartMenu::hintText)            // Handle<engine::UIText>
//       .Field("rowTemplate", &StartMenu::rowTemplate)      // const Template*: a template name
//       .Method("ViewShown", &StartMenu::ViewShown)         // void()
//       .Method("SetVolume", &StartMenu::SetVolume);        // void(float|int|bool|string)
//
// Paths in fields are element names below the element that carries the component
// ("Buttons/Play"), ".." going one up, or from the layout's top with a leading "/".

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"

namespace engine::ui {

// The one argument a registered method may take. The parser uses it to check an action's "arg"
// before anything runs.
enum class ArgType : uint8_t { NONE, FLOAT, INT, BOOL, STRING };
const char* ArgTypeName(ArgType type);

// A value handed to a method: the action's "arg", a slider's value, a UI event's message.
struct CallArg {
    // Says which member below counts. FLOAT and INT methods both read number, BOOL methods read
    // flag and STRING methods read text.
    ArgType type = ArgType::NONE;
    double number = 0;
    bool flag = false;
    std::string text;
};

// What a field's value is resolved against.
class FieldResolver {
  public:
    // Keeps the setters independent of how a path is looked up; they see a null result and turn it
    // into an error.
    virtual ~FieldResolver() = default;
    virtual GameObject* Element(std::string_view path) = 0;
    virtual const Template* TemplateNamed(std::string_view name) = 0;
};

// The type-erased side of a registered component. The setters and calls stored here cast without a
// check, so the component passed in must be of the type that Type() names.
class ComponentType {
  public:
    using Setter = std::function<Status(Component&, const nlohmann::json&, FieldResolver&)>;
    struct MethodEntry {
        ArgType arg = ArgType::NONE;
        std::function<void(Component&, const CallArg&)> call;
    };

    // type_info cannot be copied, so its address is kept; typeid objects last until the program
    // ends.
    ComponentType(std::string name, const std::type_info& type)
        : name_(std::move(name)), type_(&type) {}
    virtual ~ComponentType() = default;

    const std::string& Name() const { return name_; }
    const std::type_info& Type() const { return *type_; }
    virtual Component& AddTo(GameObject& object) const = 0;
    virtual Component* FindOn(const GameObject& object) const = 0;
    // The first one on the object or below it (inactive objects included).
    Component* FindBelow(const GameObject& object) const;

    const MethodEntry* FindMethod(std::string_view name) const;
    bool HasField(std::string_view name) const { return fields_.count(std::string(name)) != 0; }
    Status SetField(Component& c, std::string_view field, const nlohmann::json& value,
                    FieldResolver& resolver) const;
    std::vector<std::string> FieldNames() const;

  protected:
    std::string name_;
    const std::type_info* type_;
    // The transparent comparison lets find take a string_view without making a string.
    std::map<std::string, Setter, std::less<>> fields_;
    std::map<std::string, MethodEntry, std::less<>> methods_;
};

Status ExpectPath(const nlohmann::json& value);

// Knows the concrete class T and fills the maps of its base. Method and Field return the object
// itself so that registrations can be chained; a name given again replaces the earlier entry.
template <typename T>
class TypedComponentType : public ComponentType {
  public:
    explicit TypedComponentType(std::string name) : ComponentType(std::move(name), typeid(T)) {}

    Component& AddTo(GameObject& object) const override { return object.AddComponent<T>(); }
    Component* FindOn(const GameObject& object) const override { return object.GetComponent<T>(); }

    // A method without an argument, or with one float, int, bool or string argument.
    TypedComponentType& Method(std::string name, void (T::*m)()) {
        methods_[std::move(name)] = {
            ArgType::NONE, [m](Component& c, const CallArg&) { (static_cast<T&>(c).*m)(); }};
        return *this;
    }
    TypedComponentType& Method(std::string name, void (T::*m)(float)) {
        methods_[std::move(name)] = {ArgType::FLOAT, [m](Component& c, const CallArg& a) {
                                         (static_cast<T&>(c).*m)(static_cast<float>(a.number));
                                     }};
        return *this;
    }
    TypedComponentType& Method(std::string name, void (T::*m)(int)) {
        // The cast drops a fraction: 2.7 reaches the method as 2.
        methods_[std::move(name)] = {ArgType::INT, [m](Component& c, const CallArg& a) {
                                         (static_cast<T&>(c).*m)(static_cast<int>(a.number));
                                     }};
        return *this;
    }
    TypedComponentType& Method(std::string name, void (T::*m)(bool)) {
        methods_[std::move(name)] = {ArgType::BOOL, [m](Component& c, const CallArg& a) {
                                         (static_cast<T&>(c).*m)(a.flag);
                                     }};
        return *this;
    }
    TypedComponentType& Method(std::string name, void (T::*m)(const std::string&)) {
        methods_[std::move(name)] = {ArgType::STRING, [m](Component& c, const CallArg& a) {
                                         (static_cast<T&>(c).*m)(a.text);
                                     }};
        return *this;
    }

    // An element: a path.
    TypedComponentType& Field(std::string name, Handle<GameObject> T::*f) {
        fields_[std::move(name)] = [f](Component& c, const nlohmann::json& v, FieldResolver& r) {
            if (auto st = ExpectPath(v); !st) {
                return st;
            }
            GameObject* o = r.Element(v.get<std::string>());
            if (o == nullptr) {
                return Status(MakeError("no element '" + v.get<std::string>() + "'"));
            }
            // Reached only after both checks, so a failed path leaves the member as it was.
            static_cast<T&>(c).*f = o;
            return Status{};
        };
        return *this;
    }
    // A component on an element: a path.
    template <typename C>
    requires std::is_base_of_v<Component, C> TypedComponentType& Field(std::string name,
                                                                       Handle<C> T::*f) {
        fields_[std::move(name)] = [f](Component& c, const nlohmann::json& v, FieldResolver& r) {
            if (auto st = ExpectPath(v); !st) {
                return st;
            }
            GameObject* o = r.Element(v.get<std::string>());
            if (o == nullptr) {
                return Status(MakeError("no element '" + v.get<std::string>() + "'"));
            }
            // The element may exist without the component, which gets its own message to tell it
            // from a wrong path.
            C* found = o->GetComponent<C>();
            if (found == nullptr) {
                return Status(MakeError("element '" + v.get<std::string>() +
                                        "' has no component of the field's type"));
            }
            static_cast<T&>(c).*f = found;
            return Status{};
        };
        return *this;
    }
    // Several elements: a list of paths.
    TypedComponentType& Field(std::string name, std::vector<Handle<GameObject>> T::*f) {
        fields_[std::move(name)] = [f](Component& c, const nlohmann::json& v, FieldResolver& r) {
            if (!v.is_array()) {
                return Status(MakeError("needs a list of element paths"));
            }
            // Gathered in a local list first: one bad path in the list fails the whole field and
            // the member keeps its old contents. An empty list is valid and empties the member.
            std::vector<Handle<GameObject>> out;
            for (const auto& item : v) {
                if (auto st = ExpectPath(item); !st) {
                    return st;
                }
                GameObject* o = r.Element(item.get<std::string>());
                if (o == nullptr) {
                    return Status(MakeError("no element '" + item.get<std::string>() + "'"));
                }
                out.emplace_back(o);
            }
            static_cast<T&>(c).*f = std::move(out);
            return Status{};
        };
        return *this;
    }
    // A template: its name.
    TypedComponentType& Field(std::string name, const Template* T::*f) {
        // The member keeps a plain pointer, so the component does not own the template.
        fields_[std::move(name)] = [f](Component& c, const nlohmann::json& v, FieldResolver& r) {
            if (!v.is_string()) {
                return Status(MakeError("needs a template name"));
            }
            const Template* t = r.TemplateNamed(v.get<std::string>());
            if (t == nullptr) {
                return Status(MakeError("no template '" + v.get<std::string>() + "'"));
            }
            static_cast<T&>(c).*f = t;
            return Status{};
        };
        return *this;
    }
    // Plain values.
    template <typename V>
    requires(std::is_arithmetic_v<V> || std::is_same_v<V, std::string> ||
             std::is_same_v<V, std::vector<std::string>>)
        TypedComponentType& Field(std::string name, V T::*f) {
        fields_[std::move(name)] = [f](Component& c, const nlohmann::json& v, FieldResolver&) {
            bool ok = false;
            // bool has to be tested before the arithmetic case, because is_arithmetic_v is true
            // for bool as well and would then ask for a number.
            if constexpr (std::is_same_v<V, bool>) {
                ok = v.is_boolean();
            } else if constexpr (std::is_arithmetic_v<V>) {
                // Whole and fractional numbers both pass, whatever V is; the conversion happens in
                // get below, so 2.5 set on an int member becomes 2.
                ok = v.is_number();
            } else if constexpr (std::is_same_v<V, std::string>) {
                ok = v.is_string();
            } else {
                // Elements must all be texts, as one of another kind would make get throw; an
                // empty list passes.
                ok = v.is_array();
                for (const auto& item : v) {
                    ok = ok && item.is_string();
                }
            }
            if (!ok) {
                return Status(MakeError("has the wrong type of value"));
            }
            static_cast<T&>(c).*f = v.get<V>();
            return Status{};
        };
        return *this;
    }
};

class Components {
  public:
    template <typename T>
    static TypedComponentType<T>& Register(std::string name) {
        auto type = std::make_unique<TypedComponentType<T>>(name);
        auto& ref = *type;
        Store(std::move(name), std::move(type));
        return ref;
    }
    static const ComponentType* Find(std::string_view name);
    // The registered type of a component, or null.
    static const ComponentType* TypeOf(const Component& component);
    static void Clear();
    // Changes whenever a type is registered or the registry is cleared: a layout read under one
    // registry is checked again under another.
    static uint64_t Generation();

  private:
    static void Store(std::string name, std::unique_ptr<ComponentType> type);
};

}  // namespace engine::ui
