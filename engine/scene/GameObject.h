#pragma once
// A node of the scene tree: name, active flag, local transform (position in 3D, rotation about
// the view axis, scale), ordered children and components. Parents own their children; a scene
// owns its root objects. Pointers stay valid until the object is destroyed at the end of a
// frame; keep a Handle<GameObject> across frames.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"

namespace engine {

class Scene;

class GameObject final : public Object {
  public:
    // Creates an object under `parent`, or as a root of the active scene.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    // Finds a root object of the active or persistent scene by name, then searches by path
    // ("Root/Child/Grandchild").
    static GameObject* Find(std::string_view path);

    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer != layer_) {
            layer_ = layer;
            ++layerEpoch_;
        }
    }
    // Moves on whenever any object changes layer (physics caches layers between changes).
    static uint64_t LayerEpoch() { return layerEpoch_; }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Hierarchy. Children keep the order they were added in; SetSiblingIndex moves one.
    GameObject* Parent() const { return parent_; }
    void SetParent(GameObject* parent, bool worldPositionStays = false);
    size_t ChildCount() const { return children_.size(); }
    GameObject* GetChild(size_t index) const;
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    // Child by name, or a path of names separated by '/'.
    GameObject* FindChild(std::string_view path) const;
    Scene* GetScene() const;

    // Transform.
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Vector3 Position() const;
    void SetPosition(Vector3 p);
    float LocalRotation() const { return localRotation_; }  // degrees about the view axis
    void SetLocalRotation(float degrees);
    float Rotation() const;
    void SetRotation(float degrees);
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);
    Vector3 LossyScale() const;
    // The physics write-back: moves the object to where its body is without telling the body.
    void SetPositionFromPhysics(Vector3 worldPosition, float worldRotation);
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    // Components.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        AttachComponent(std::move(component), CallbackMaskOf<T>());
        return ref;
    }
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) {
                return t;
            }
        }
        return nullptr;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) {
            return nullptr;
        }
        if (T* t = GetComponent<T>()) {
            return t;
        }
        for (const auto& child : children_) {
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) {
            return;
        }
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) {
                out.push_back(t);
            }
        }
        for (const auto& child : children_) {
            child->GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o != nullptr; o = o->parent_) {
            if (T* t = o->GetComponent<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Its physics body woke: components that paused their FixedUpdate for it resume.
    void ResumeFixedUpdates() {
        if (pausedFixedUpdates_) {
            ResumeAllFixedUpdates();
        }
    }

  private:
    friend class Engine;
    friend class Scene;
    friend class SceneManager;
    friend class Component;

    explicit GameObject(std::string name);
    void AttachComponent(std::unique_ptr<Component> component, uint8_t callbackMask);
    void UpdateActiveInHierarchy(bool parentActive);
    void NotifyTransformChanged();
    void LocalToWorld(Vector3& pos, float& rot, Vector3& scale) const;

    static inline uint64_t layerEpoch_ = 0;
    std::string name_;
    std::string tag_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;          // survives scene loads
    bool pausedFixedUpdates_ = false;  // a component may have paused its FixedUpdate
    void ResumeAllFixedUpdates();
    Vector3 localPosition_{};
    float localRotation_ = 0.0f;
    Vector3 localScale_{1.0f, 1.0f, 1.0f};
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // for roots; children ask their root
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
