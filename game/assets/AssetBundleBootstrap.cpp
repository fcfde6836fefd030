/*
 * Loads the game's assets in steps, each of which starts the next: bundles are registered,
 * discrete image names are queued, the assets of the bundles are queued behind them, and the queue
 * is emptied into the asset manager. SetLoadingSceneState drives the steps, while two coroutines
 * on the owner component spread the reading over frames. The two counters serve both stages, first
 * counting bundles and then assets, and a stage ends when they are equal. GameBootstrap starts all
 * this from the boot scene and passes the callback that loads the next scene.
 */
#include "game/assets/AssetBundleBootstrap.h"

#include <filesystem>
#include <fstream>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/GameAssetManager.h"
#include "game/core/Constants.h"
#include "game/services/AnalyticsLogger.h"

namespace pigmora {
namespace {

using State = AssetBundleBootstrap::LoadingSceneState;

// Reads `size` bytes at `offset` of a file; empty when it cannot.
std::vector<uint8_t> ReadPart(const std::string& path, int64_t offset, int64_t size) {
    std::vector<uint8_t> out;
    // The size is checked before the buffer is made, so a wrong value cannot cause a huge
    // allocation.
    if (offset < 0 || size <= 0 ||
        size > static_cast<int64_t>(engine::AssetBundle::MAX_ENTRY_BYTES)) {
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.seekg(offset)) {
        return out;
    }
    out.resize(static_cast<size_t>(size));
    // A read that ends early leaves zeros in the rest of the buffer, so the whole result is
    // dropped and the caller gets either all the bytes or none.
    if (!in.read(reinterpret_cast<char*>(out.data()), size)) {
        out.clear();
    }
    return out;
}

}  // namespace

// Loading begins inside the constructor, so the owner must already be able to run coroutines. With
// no bundles, this call goes on through the discrete step and queues the assets before the
// constructor returns.
AssetBundleBootstrap::AssetBundleBootstrap(bool usingAssetPacks_, engine::Component* owner_,
                                           std::function<void()> onComplete)
    : usingAssetPacks(usingAssetPacks_),
      gameAssetManager(GameAssetManager::GetInstance()),
      owner(owner_),
      OnComplete(std::move(onComplete)) {
    if (usingAssetPacks) {
        engine::Debug::LogWarning(
            "Asset packs are not delivered yet: the bundles of the streaming folder are used");
        usingAssetPacks = false;
    }
    SetLoadingSceneState(State::LOADING_ASSETBUNDLES);
}

void AssetBundleBootstrap::SetLoadingSceneState(LoadingSceneState newState) {
    // Setting the current state again does nothing, so a step is not started twice.
    if (newState == loadingSceneState) {
        return;
    }
    // Stored before the step runs, because a step may itself move on to a later state; storing it
    // afterwards would overwrite that later state.
    loadingSceneState = newState;
    switch (newState) {
        case State::LOADING_ASSETBUNDLES:
            StartLoadingAssetBundlesFromStreaming();
            break;
        case State::LOADING_DISCRETE:
            SetupDiscreteAssetsStreaming();
            break;
        case State::LOADING_ASSETS:
            StartLoadingAssets();
            break;
        case State::LOADING_COMPLETE:
            if (OnComplete) {
                OnComplete();
            }
            break;
        case State::LOADING_STARTUP:
        case State::LOADING_ERROR:
            break;
    }
}

void AssetBundleBootstrap::StartLoadingAssetBundlesFromStreaming() {
    if (gameAssetManager == nullptr) {
        problem = "there is no asset registry";
        engine::Debug::LogError("Failed to find GameAssetManager");
        loadingSceneState = State::LOADING_ERROR;
        return;
    }
    std::vector<std::string> names = gameAssetManager->GetAssetBundleNameList();
    totalItemsToLoad = static_cast<int32_t>(names.size());
    currentItemsLoaded = 0;
    if (names.empty()) {
        engine::Debug::LogWarning("There are no asset bundles in " + engine::BundleFolder::Path());
        // Nothing to wait for: on with the discrete images.
        SetLoadingSceneState(State::LOADING_DISCRETE);
        return;
    }
    owner->StartCoroutine(LoadAssetBundlesFromStreaming(std::move(names)));
}

// The names are taken by value: the coroutine goes on after its caller has returned and needs its
// own copy.
engine::Routine AssetBundleBootstrap::LoadAssetBundlesFromStreaming(
    std::vector<std::string> names) {
    const std::string folder = engine::BundleFolder::Path();
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        auto bundle = engine::AssetBundle::LoadFromFile(path);
        // At most one bundle is read per frame, so the loading screen can draw between them.
        co_await engine::NextFrame{};
        if (!bundle) {
            // The file could not be had: the loading stops here.
            problem =
                "the asset bundle " + name + " cannot be read (" + bundle.GetError().message + ")";
            engine::Debug::LogError("Couldn't load bundle " + name + " : " +
                                    bundle.GetError().message);
            loadingSceneState = State::LOADING_ERROR;
            continue;
        }
        // After a failure no further bundle is registered. With three bundles and the second
        // failing, the count stays at 1 of 3 and the discrete step is not reached.
        if (loadingSceneState == State::LOADING_ERROR) {
            continue;
        }
        // The bundle is registered under its file name without folders: "a/b" becomes "b".
        gameAssetManager->AddAssetBundle(std::filesystem::path(name).filename().string(),
                                         std::move(bundle.Value()));
        ++currentItemsLoaded;
        if (currentItemsLoaded == totalItemsToLoad) {
            SetLoadingSceneState(State::LOADING_DISCRETE);
        }
    }
}

void AssetBundleBootstrap::SetupDiscreteAssetsStreaming() {
    for (const std::string& name : gameAssetManager->GetDiscreteAssetNameList()) {
        // With neither a bundle nor a location, LoadOne takes the name as a file of the streaming
        // folder.
        assetQueue.emplace_back(name, "", nullptr, 0, 0);
    }
    if (loadingSceneState != State::LOADING_ASSETS) {
        loadingSceneState = State::LOADING_ASSETS;
        StartLoadingAssets();
    }
}

void AssetBundleBootstrap::StartLoadingAssets() {
    totalItemsToLoad = 0;
    currentItemsLoaded = 0;
    // The discrete images are queued already, and so load first.
    for (const std::string& bundleName : gameAssetManager->GetAssetBundleNameList()) {
        auto bundle = gameAssetManager->GetAssetBundleForName(bundleName);
        // A name without a registered bundle adds nothing to the queue, and so nothing to the
        // total.
        if (!bundle) {
            continue;
        }
        for (const std::string& asset : bundle->GetAllAssetNames()) {
            assetQueue.emplace_back(asset, "", bundle, 0, 0);
        }
    }
    // Counted from the finished queue: 5 discrete images and bundles of 20 and 10 assets give 35.
    totalItemsToLoad = static_cast<int32_t>(assetQueue.size());
    owner->StartCoroutine(LoadAssetsFromQueue());
}

// Tries the bundle first, then the file location, then the streaming folder. The result says
// whether the asset counts towards the total, not whether a sprite came out of it.
bool AssetBundleBootstrap::LoadOne(const GameAssetReference& ref) {
    if (ref.AssetBundle()) {
        std::shared_ptr<const engine::Sprite> sprite;
        auto type = ref.AssetBundle()->TypeOf(ref.AssetName());
        if (type && *type == engine::AssetType::SPRITE) {
            auto loaded = ref.AssetBundle()->LoadSprite(ref.AssetName());
            if (loaded) {
                sprite = *loaded;
            } else {
                engine::Debug::LogError(loaded.GetError().message);
            }
        }
        // An asset that is not a sprite, or whose sprite fails to load, is registered with a null
        // sprite and still counts; a sound in a bundle therefore does not hold up completion.
        gameAssetManager->AddSpriteAsset(ref.AssetName(), std::move(sprite));
        return true;
    }
    if (!ref.AssetLocation().empty()) {
        // ReadPart takes the offset before the size, the reverse of the GameAssetReference
        // constructor.
        auto bytes = ReadPart(ref.AssetLocation(), ref.AssetOffset(), ref.AssetSize());
        gameAssetManager->AddSpriteAsset(
            ref.AssetName(), GameAssetManager::GenerateSpriteFromRawImage(bytes, ref.AssetName()));
        return true;
    }
    std::string path = engine::BundleFolder::Path() + "/" + ref.AssetName();
    auto bytes = engine::ReadFile(path);
    // This is the one case that is not counted. The total is then not reached, the completion
    // callback does not run, and Problem() names the image.
    if (!bytes) {
        problem = "the image " + ref.AssetName() + " cannot be read";
        engine::Debug::LogError("Couldn't load discrete image " + ref.AssetName() + " : " +
                                bytes.GetError().message);
        return false;
    }
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    gameAssetManager->AddSpriteAsset(
        ref.AssetName(), GameAssetManager::GenerateSpriteFromRawImage(data, ref.AssetName()));
    return true;
}

engine::Routine AssetBundleBootstrap::LoadAssetsFromQueue() {
    // With nothing queued the loop below would not run at all, and neither would its completion
    // check, so completion is reported here.
    if (assetQueue.empty()) {
        SetLoadingSceneState(State::LOADING_COMPLETE);
        co_return;
    }
    int inFrame = 0;
    while (!assetQueue.empty()) {
        GameAssetReference ref = std::move(assetQueue.front());
        assetQueue.pop_front();
        if (LoadOne(ref)) {
            ++currentItemsLoaded;
        }
        // Checked before the frame wait, so a queue of exactly 16 completes in its first frame. 35
        // assets take three rounds: 16, 16 and 3.
        if (currentItemsLoaded == totalItemsToLoad) {
            SetLoadingSceneState(State::LOADING_COMPLETE);
        }
        if (++inFrame >= ASSETS_PER_FRAME) {
            inFrame = 0;
            co_await engine::NextFrame{};
        }
    }
}

// ---- the boot scene ----

void GameBootstrap::Start() {
    AnalyticsLogger::SetScreen("SplashScreen", "SplashScreen");
    CubeAssets::Initialize();
    Constants::Init();
    // Created last because its constructor starts the loading at once; the set-up calls above must
    // be done by then.
    bootstrap =
        std::make_unique<AssetBundleBootstrap>(usingAssetPacks, this, [this] { LoadNextScene(); });
}

void GameBootstrap::LoadNextScene() {
    // On failure the error is logged and nothing is tried again.
    if (!engine::SceneManager::LoadScene(nextScene)) {
        engine::Debug::LogError("The boot scene cannot load the scene '" + nextScene + "'");
    }
}

// Gives the first one found among the roots of the active scene, or null, for example once another
// scene has taken over.
GameBootstrap* GameBootstrap::Find() {
    for (const auto& root : engine::SceneManager::ActiveScene().Roots()) {
        if (auto* b = root->GetComponentInChildren<GameBootstrap>(true)) {
            return b;
        }
    }
    return nullptr;
}

}  // namespace pigmora
