#pragma once
// The start-up loading of the game's assets: every asset bundle of the streaming folder (the
// folder the build fills with bundles) is registered, then the discrete image files of that
// folder, then every asset of the registered bundles is loaded into the image registry; at the
// end the completion callback loads the next scene. The work runs as step routines on its
// owner component, a little every frame, so the loading screen keeps drawing.
//
// The loading never stalls: every item of a step counts once it has been dealt with, loaded or
// not; each failure is logged and the loading goes on. Only a missing required bundle (the
// registry's `requiredAssetBundleNames`: the blocks and the UI) stops it, in LOADING_ERROR,
// with the reason for the loading screen. An asset whose name is registered already is not
// loaded again.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace pigmora {

class GameAssetManager;

// One asset to load: from a bundle, from `size` bytes at `offset` of a file, or (neither) the
// streaming folder's file of that name.
class GameAssetReference {
  public:
    GameAssetReference(std::string aName, std::string aLocation,
                       std::shared_ptr<engine::AssetBundle> aBundle, int64_t aSize, int64_t aOffset)
        : assetName(std::move(aName)),
          assetLocation(std::move(aLocation)),
          assetBundle(std::move(aBundle)),
          assetSize(aSize),
          assetOffset(aOffset) {}

    const std::string& AssetName() const { return assetName; }
    const std::string& AssetLocation() const { return assetLocation; }
    const std::shared_ptr<engine::AssetBundle>& AssetBundle() const { return assetBundle; }
    int64_t AssetSize() const { return assetSize; }
    int64_t AssetOffset() const { return assetOffset; }

  private:
    std::string assetName;
    std::string assetLocation;
    std::shared_ptr<engine::AssetBundle> assetBundle;
    int64_t assetSize;
    int64_t assetOffset;
};

class AssetBundleBootstrap {
  public:
    enum class LoadingSceneState : int32_t {
        LOADING_STARTUP = 0,
        LOADING_ASSETBUNDLES = 1,
        LOADING_DISCRETE = 2,
        LOADING_ASSETS = 3,
        LOADING_COMPLETE = 4,
        LOADING_ERROR = 5,
    };
    // Assets loaded in one frame before the next frame is waited for: a few dozen take a few
    // milliseconds. A name registered already is passed over and not counted here.
    static constexpr int ASSETS_PER_FRAME = 16;

    AssetBundleBootstrap(bool usingAssetPacks, engine::Component* owner,
                         std::function<void()> onComplete);

    LoadingSceneState State() const { return loadingSceneState; }
    int32_t TotalItemsToLoad() const { return totalItemsToLoad; }
    int32_t CurrentItemsLoaded() const { return currentItemsLoaded; }
    // What stopped the loading, for the loading screen; empty while all goes well.
    const std::string& Problem() const { return problem; }
    // Items of any step that could not be loaded (logged as they failed).
    int32_t FailedItems() const { return failedItems; }

  private:
    void SetLoadingSceneState(LoadingSceneState newState);
    void StartLoadingAssetBundlesFromStreaming();
    void StartLoadingAssetBundlesFromAssetPacks();
    void SetupDiscreteAssetsStreaming();
    void StartLoadingDiscreteAssetPack();
    engine::Routine LoadAssetBundlesFromAssetPacks(std::vector<std::string> names);
    engine::Routine LoadDiscreteAssetPack(std::string packName);
    void StartLoadingAssets();
    engine::Routine LoadAssetBundlesFromStreaming(std::vector<std::string> names);
    engine::Routine LoadAssetsFromQueue();
    bool LoadOne(const GameAssetReference& reference);
    // One item of the current step is dealt with; the step ends when all are.
    void CountItem(LoadingSceneState nextState);
    // Stops the loading with a reason the loading screen shows.
    void Fail(std::string reason);
    // The required bundles that are not registered, comma-separated; empty when all are.
    std::string MissingRequiredBundles() const;

    LoadingSceneState loadingSceneState = LoadingSceneState::LOADING_STARTUP;
    int32_t totalItemsToLoad = 0;
    int32_t currentItemsLoaded = 0;
    std::deque<GameAssetReference> assetQueue;
    bool usingAssetPacks;
    GameAssetManager* gameAssetManager;
    engine::Component* owner;
    std::function<void()> OnComplete;
    std::string problem;
    int32_t failedItems = 0;
};

// The boot scene's component: starts the loading when it starts, and loads the next scene
// ("SplashScreen", or a scene the start-up names) when the loading is complete.
class GameBootstrap : public engine::Component {
  public:
    bool usingAssetPacks = false;
    std::string nextScene = "SplashScreen";

    void Start() override;
    void LoadNextScene();
    // Loads the boot scene again, with the bundle folder read anew (the error screen's Retry).
    static void Retry();
    // The loading stopped for good in this run (the run ends with exit code 3 headless).
    static bool Failed() { return failed; }
    static void ClearFailed() { failed = false; }
    const AssetBundleBootstrap* Bootstrap() const { return bootstrap.get(); }
    static GameBootstrap* Find();

  private:
    friend class AssetBundleBootstrap;
    std::unique_ptr<AssetBundleBootstrap> bootstrap;
    static bool failed;
};

}  // namespace pigmora
