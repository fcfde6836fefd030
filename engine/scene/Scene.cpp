/*
 * Looks up scenes and records load requests, with the registry, the pending index and the
 * persistent scene all kept on the Engine singleton. LoadScene checks that the scene is registered
 * and stores its index, so the caller's objects are still there when it returns.
 */
#include "engine/scene/Scene.h"

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace engine {

// Defined here, where GameObject is a complete type, because destroying roots_ has to delete the
// objects.
Scene::~Scene() = default;

GameObject* Scene::FindRoot(std::string_view name) const {
    for (const auto& root : roots_) {
        if (root->Name() == name && !root->IsDestroyPending()) {
            return root.get();
        }
    }
    return nullptr;
}

void SceneManager::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
    // Registering an index again replaces its entry. Indices must be 0 or more, since negative
    // values mean "unknown" and "no load pending".
    Engine::Get().sceneRegistry[buildIndex] = {std::move(name), std::move(builder)};
}

bool SceneManager::LoadScene(int buildIndex) {
    Engine& e = Engine::Get();
    if (e.sceneRegistry.find(buildIndex) == e.sceneRegistry.end()) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded: it is not registered");
        return false;
    }
    // A rejected request returns before this point, so it leaves an earlier pending load in place.
    e.pendingSceneLoad = buildIndex;
    return true;
}

bool SceneManager::LoadScene(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Debug::LogError("Scene '" + std::string(name) +
                        "' couldn't be loaded: it is not registered");
        return false;
    }
    return LoadScene(index);
}

int SceneManager::BuildIndexOf(std::string_view name) {
    for (const auto& [index, entry] : Engine::Get().sceneRegistry) {
        if (entry.name == name) {
            return index;
        }
    }
    return -1;
}

Scene& SceneManager::ActiveScene() {
    return Engine::Get().ActiveScene();
}

bool SceneManager::IsLoadPending() {
    return Engine::Get().pendingSceneLoad >= 0;
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
    if (object == nullptr) {
        return;
    }
    // Scenes own only root objects, so the whole tree that holds the object is kept, not just the
    // object.
    while (object->Parent() != nullptr) {
        object = object->Parent();
    }
    Engine& e = Engine::Get();
    if (object->scene_ == &e.PersistentScene()) {
        return;
    }
    auto& from = object->scene_->roots_;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->get() == object) {
            // Ownership is taken out before the erase; erasing a slot that still owned the object
            // would destroy it.
            std::unique_ptr<GameObject> self = std::move(*it);
            from.erase(it);
            object->persistent_ = true;
            object->scene_ = &e.PersistentScene();
            e.PersistentScene().roots_.push_back(std::move(self));
            return;
        }
    }
}

}  // namespace engine
