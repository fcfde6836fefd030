#pragma once
// Scenes and scene loading. A scene is built by code: each build index is registered with a
// name and a function that creates its objects. Loading a scene takes effect at the end of
// the frame in which it was asked for: every object of the old scene is destroyed (objects
// marked to survive scene changes are kept), then the new scene's builder runs.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class Scene {
  public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();

    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    GameObject* FindRoot(std::string_view name) const;

  private:
    friend class GameObject;
    friend class Engine;
    friend class SceneManager;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
  public:
    static void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
    // Asks for a load at the end of this frame; the last request in a frame wins.
    static bool LoadScene(int buildIndex);
    static bool LoadScene(std::string_view name);
    static Scene& ActiveScene();
    static bool IsLoadPending();
    static void DontDestroyOnLoad(GameObject* object);
    static int BuildIndexOf(std::string_view name);  // -1 when unknown
};

}  // namespace engine
