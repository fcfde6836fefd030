/*
 * Keeps the scene tree: who owns each object, whether it is active, and where it is. World
 * transforms are not stored but computed by walking up the parents, while the hierarchy's active
 * flag is cached in each object and pushed down when it changes. Changes reach components through
 * engine calls and callbacks, which run in the middle of these methods. An object is owned by
 * exactly one list, its parent's children or its scene's roots, and moving it between lists leaves
 * its address unchanged.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    Engine& engine = Engine::Get();
    std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    if (parent != nullptr) {
        raw->parent_ = parent;
        // Copied directly, with no callbacks to run, as the new object has no components yet. An
        // object created under an inactive parent therefore starts inactive in the hierarchy,
        // though its own flag is true.
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(object));
    } else {
        Scene& scene = engine.ActiveScene();
        raw->scene_ = &scene;
        scene.roots_.push_back(std::move(object));
    }
    return raw;
}

GameObject* GameObject::Find(std::string_view path) {
    Engine& engine = Engine::Get();
    // Splits at the first slash: "Root/Child/Grandchild" gives "Root" and "Child/Grandchild".
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : "";
    // The active scene goes first, and a root that matches there settles the search: if the rest
    // of the path is missing below it, the persistent scene is not tried.
    for (Scene* scene : {&engine.ActiveScene(), &engine.PersistentScene()}) {
        if (GameObject* root = scene->FindRoot(first)) {
            return rest.empty() ? root : root->FindChild(rest);
        }
    }
    return nullptr;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    UpdateActiveInHierarchy(parent_ == nullptr || parent_->activeInHierarchy_);
}

// Keeps activeInHierarchy_ true only while the object and its ancestors are all active themselves.
// An unchanged value ends the descent, because the subtree below already agrees with it.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    Engine& engine = Engine::Get();
    // Goes by index because a callback may add a component, and a growing vector would invalidate
    // iterators.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) {
            continue;
        }
        if (now) {
            engine.OnComponentEnabledChanged(c);
        } else if (c->enabledCalled_) {
            // The flag is cleared before OnDisable runs, so a nested deactivation from inside the
            // callback cannot deliver it twice. Components that never had the flag set get no
            // OnDisable.
            c->enabledCalled_ = false;
            engine.RefreshUpdateIdle(c);
            engine.StopRoutinesOf(c);
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        // Reads the member again instead of the local value, since a callback above may have
        // toggled this object in the meantime and the children must follow its current state.
        children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
    }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) {
        return;
    }
    // Starting at the new parent itself also rejects making an object its own parent.
    for (GameObject* p = parent; p != nullptr; p = p->parent_) {
        if (p == this) {
            return;  // would make a cycle
        }
    }
    // Taken before relinking, because all three are computed through the old ancestors.
    Vector3 worldPos = Position();
    float worldRot = Rotation();
    Vector3 worldScale = LossyScale();

    std::unique_ptr<GameObject> self;
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& from) {
        auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
        if (it != from.end()) {
            self = std::move(*it);
            from.erase(it);
        }
    };
    if (parent_ != nullptr) {
        take(parent_->children_);
    } else if (scene_ != nullptr) {
        take(scene_->roots_);
    }
    // Nothing has been changed yet if the object was not found in an owning list, so returning
    // here leaves the tree intact.
    if (!self) {
        return;
    }
    if (parent != nullptr) {
        parent_ = parent;
        scene_ = nullptr;
        parent->children_.push_back(std::move(self));
    } else {
        parent_ = nullptr;
        // A detached object joins the persistent or the currently active scene, whichever scene
        // its former root belonged to.
        Scene& scene = persistent_ ? Engine::Get().PersistentScene() : Engine::Get().ActiveScene();
        scene_ = &scene;
        scene.roots_.push_back(std::move(self));
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Divides out the new parent's scale: a world scale of 2 under a parent scaled by 4
        // becomes a local 0.5. An axis where the parent's scale is zero cannot be divided and gets
        // 0.
        Vector3 ps = parent_ != nullptr ? parent_->LossyScale() : Vector3{1, 1, 1};
        localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       ps.z != 0 ? worldScale.z / ps.z : 0};
    }
    UpdateActiveInHierarchy(parent_ == nullptr || parent_->activeInHierarchy_);
    // Needed even when the local values are kept, since new ancestors give the same local values a
    // different world transform.
    NotifyTransformChanged();
}

GameObject* GameObject::GetChild(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

size_t GameObject::SiblingIndex() const {
    const auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) {
            return i;
        }
    }
    return 0;
}

void GameObject::SetSiblingIndex(size_t index) {
    auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
    size_t from = SiblingIndex();
    // The list holds at least this object, so size - 1 cannot wrap around; a larger index means
    // the last place.
    index = std::min(index, list.size() - 1);
    if (from == index) {
        return;
    }
    auto self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // The index counts places after the removal, so it is the final position: moving A to 2 in [A,
    // B, C] gives [B, C, A].
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// Walks down one name at a time; an empty path returns this object. Inactive children are found
// too.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        std::string_view part = path.substr(0, path.find('/'));
        path = part.size() < path.size() ? path.substr(part.size() + 1) : std::string_view{};
        const GameObject* next = nullptr;
        for (const auto& child : node->children_) {
            // Among children of the same name, only the first one not awaiting destruction is
            // followed, with no return to a later one if the path fails below it.
            if (child->name_ == part && !child->destroyPending_) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        node = next;
    }
    return const_cast<GameObject*>(node);
}

Scene* GameObject::GetScene() const {
    const GameObject* o = this;
    while (o->parent_ != nullptr) {
        o = o->parent_;
    }
    return o->scene_;
}

// World transform: parent's transform applied to the local one (scale, then rotation, then
// translation), up the tree.
void GameObject::LocalToWorld(Vector3& pos, float& rot, Vector3& scale) const {
    pos = localPosition_;
    rot = localRotation_;
    scale = localScale_;
    for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
        // One step from a parent's space to the next one out. A position (1, 0) under a parent at
        // (5, 0), turned by 90 degrees and scaled by 2, becomes (2, 0), then (0, 2), then (5, 2).
        // The z value is scaled and shifted but not rotated.
        Vector3 s = Vector3::Scale(pos, p->localScale_);
        float r = p->localRotation_ * DEG_TO_RAD;
        float c = std::cos(r), sn = std::sin(r);
        pos = Vector3{s.x * c - s.y * sn, s.x * sn + s.y * c, s.z} + p->localPosition_;
        rot += p->localRotation_;
        scale = Vector3::Scale(scale, p->localScale_);
    }
}

Vector3 GameObject::Position() const {
    Vector3 p, s;
    float r;
    LocalToWorld(p, r, s);
    return p;
}

float GameObject::Rotation() const {
    float r = localRotation_;
    for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
        r += p->localRotation_;
    }
    return r;
}

Vector3 GameObject::LossyScale() const {
    Vector3 s = localScale_;
    for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
        s = Vector3::Scale(s, p->localScale_);
    }
    return s;
}

Vector3 GameObject::TransformPoint(Vector3 local) const {
    Vector3 s = Vector3::Scale(local, LossyScale());
    float r = Rotation() * DEG_TO_RAD;
    float c = std::cos(r), sn = std::sin(r);
    return Vector3{s.x * c - s.y * sn, s.x * sn + s.y * c, s.z} + Position();
}

// Undoes TransformPoint in reverse order: translation, rotation, scale. For an object at (5, 0),
// turned by 90 degrees and scaled by 2, the world point (5, 2) becomes (0, 2), then (2, 0), then
// (1, 0). An axis with zero scale has no inverse and yields 0.
Vector3 GameObject::InverseTransformPoint(Vector3 world) const {
    Vector3 d = world - Position();
    float r = -Rotation() * DEG_TO_RAD;
    float c = std::cos(r), sn = std::sin(r);
    Vector3 u{d.x * c - d.y * sn, d.x * sn + d.y * c, d.z};
    Vector3 s = LossyScale();
    return {s.x != 0 ? u.x / s.x : 0, s.y != 0 ? u.y / s.y : 0, s.z != 0 ? u.z / s.z : 0};
}

void GameObject::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    NotifyTransformChanged();
}

void GameObject::SetPosition(Vector3 p) {
    localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(p) : p;
    NotifyTransformChanged();
}

void GameObject::ResumeAllFixedUpdates() {
    // Cleared before the loop, so that a pause requested while components resume is not wiped out
    // afterwards.
    pausedFixedUpdates_ = false;
    for (const auto& c : components_) {
        c->ResumeFixedUpdate();
    }
}

// Writes the fields directly instead of using the setters, which would send OnTransformChanged to
// this object's components and those of its children.
void GameObject::SetPositionFromPhysics(Vector3 worldPosition, float worldRotation) {
    localPosition_ =
        parent_ != nullptr ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
    localRotation_ = worldRotation - (parent_ != nullptr ? parent_->Rotation() : 0.0f);
}

void GameObject::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    NotifyTransformChanged();
}

void GameObject::SetRotation(float degrees) {
    // World rotation is the plain sum of the angles up the tree, so a world angle of 90 under a
    // parent at 30 is stored as 60.
    localRotation_ = degrees - (parent_ != nullptr ? parent_->Rotation() : 0.0f);
    NotifyTransformChanged();
}

void GameObject::SetLocalScale(Vector3 s) {
    localScale_ = s;
    NotifyTransformChanged();
}

// Covers the whole subtree, because a child's world transform depends on its ancestors. Components
// hear of it only if they asked for these events, have awoken and are not destroyed; inactive
// objects are not skipped.
void GameObject::NotifyTransformChanged() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->wantsTransformEvents_ && c->awoken_ && !c->destroyed_) {
            c->OnTransformChanged();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        children_[i]->NotifyTransformChanged();
    }
}

void GameObject::AttachComponent(std::unique_ptr<Component> component, uint8_t callbackMask) {
    Component* c = component.get();
    // Owner, mask and list entry are in place before the engine sees the component. On an inactive
    // object the enabling step waits until UpdateActiveInHierarchy turns the object on.
    c->owner_ = this;
    c->callbackMask_ = callbackMask;
    components_.push_back(std::move(component));
    Engine& engine = Engine::Get();
    engine.RegisterComponent(c);
    if (activeInHierarchy_) {
        engine.OnComponentEnabledChanged(c);
    }
}

}  // namespace engine
