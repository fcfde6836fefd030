/*
 * Runs the start-up loading as a chain of states and hosts it in the boot scene's component. A
 * state change starts a step; the step sets the two progress counters and starts a coroutine on
 * the owner, and CountItem moves to the next state once the last item is dealt with. Bundles come
 * either from the streaming folder or from asset packs, and both ways meet at the discrete images
 * and then at one queue of asset references that LoadOne works through. Some steps write the state
 * field and call the next step directly, so SetLoadingSceneState does not see every change.
 */
#include "game/assets/AssetBundleBootstrap.h"

#include <filesystem>
#include <fstream>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/assets/AssetPacks.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/GameAssetManager.h"
#include "game/core/Constants.h"
#include "game/services/AnalyticsLogger.h"
#include "sdk/FileNames.h"

namespace pigmora {
namespace {

using State = AssetBundleBootstrap::LoadingSceneState;

}  // namespace

// Static, so the result outlives the boot scene and its component; it stays set until Retry or
// ClearFailed resets it.
bool GameBootstrap::failed = false;

AssetBundleBootstrap::AssetBundleBootstrap(bool usingAssetPacks_, engine::Component* owner_,
                                           std::function<void()> onComplete)
    : usingAssetPacks(usingAssetPacks_),
      gameAssetManager(GameAssetManager::GetInstance()),
      owner(owner_),
      OnComplete(std::move(onComplete)) {
    // Constructing the object already starts the loading. The call stands in the body because the
    // step it starts reads the members initialised above.
    SetLoadingSceneState(State::LOADING_ASSETBUNDLES);
}

void AssetBundleBootstrap::SetLoadingSceneState(LoadingSceneState newState) {
    if (newState == loadingSceneState) {
        // Entering the current state again must not start its step a second time, which would
        // reset the counters under a running coroutine.
        return;
    }
    // Stored before the step starts, because a step with nothing to load calls this method again
    // for the following state. Storing it afterwards would put the older state back over the newer
    // one.
    loadingSceneState = newState;
    switch (newState) {
        case State::LOADING_ASSETBUNDLES:
            if (usingAssetPacks) {
                StartLoadingAssetBundlesFromAssetPacks();
            } else {
                StartLoadingAssetBundlesFromStreaming();
            }
            break;
        case State::LOADING_DISCRETE:
            // By now each bundle has been tried, so one that is not registered did not load. The
            // comma tells one name from several: "ui" gives "the asset bundle ui is missing",
            // while "blocks, ui" gives the plural sentence.
            if (std::string missing = MissingRequiredBundles(); !missing.empty()) {
                Fail(missing.find(',') == std::string::npos
                         ? "the asset bundle " + missing + " is missing"
                         : "the asset bundles " + missing + " are missing");
                // Fail has replaced LOADING_DISCRETE with LOADING_ERROR, and starting the discrete
                // step here would carry the loading on past the error.
                return;
            }
            if (usingAssetPacks) {
                StartLoadingDiscreteAssetPack();
            } else {
                SetupDiscreteAssetsStreaming();
            }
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

// Writes the state directly, since an error has no step to start. The coroutines look at this
// state before each bundle, and CountItem does not advance out of it.
void AssetBundleBootstrap::Fail(std::string reason) {
    problem = std::move(reason);
    engine::Debug::LogError("The game cannot start: " + problem);
    loadingSceneState = State::LOADING_ERROR;
    GameBootstrap::failed = true;
}

std::string AssetBundleBootstrap::MissingRequiredBundles() const {
    std::string missing;
    if (gameAssetManager == nullptr) {
        // Without a registry there is no list to check, so the result is empty, the same as when
        // nothing is missing. Both bundle steps report the absent registry themselves before this
        // is reached.
        return missing;
    }
    for (const std::string& name : gameAssetManager->requiredAssetBundleNames) {
        if (!gameAssetManager->FindAssetBundle(name)) {
            missing += (missing.empty() ? "" : ", ") + name;
        }
    }
    return missing;
}

// Has to be called exactly once per item, failed or skipped ones included, after the step has set
// the total. With a total of 3, the third call moves on; a missed call would leave the count at 2
// and the loading would wait forever.
void AssetBundleBootstrap::CountItem(LoadingSceneState nextState) {
    ++currentItemsLoaded;
    if (currentItemsLoaded == totalItemsToLoad && loadingSceneState != State::LOADING_ERROR) {
        // The next step starts inside this call and may reset both counters, so a caller cannot
        // rely on their values afterwards.
        SetLoadingSceneState(nextState);
    }
}

void AssetBundleBootstrap::StartLoadingAssetBundlesFromStreaming() {
    if (gameAssetManager == nullptr) {
        engine::Debug::LogError("Failed to find GameAssetManager");
        Fail("there is no asset registry");
        return;
    }
    std::vector<std::string> names = gameAssetManager->GetAssetBundleNameList();
    // Total and count are set before the coroutine starts, because CountItem compares them from
    // the first item on.
    totalItemsToLoad = static_cast<int32_t>(names.size());
    currentItemsLoaded = 0;
    if (names.empty()) {
        engine::Debug::LogWarning("There are no asset bundles in " + engine::BundleFolder::Path());
        // Nothing to wait for: on with the discrete images.
        SetLoadingSceneState(State::LOADING_DISCRETE);
        // With an empty folder the required bundles are still checked on entry to
        // LOADING_DISCRETE, so this way on ends in an error if the registry requires any.
        return;
    }
    owner->StartCoroutine(LoadAssetBundlesFromStreaming(std::move(names)));
}

// The names are taken by value so that they live in the coroutine's own frame; a reference to the
// caller's list would dangle after the first wait.
engine::Routine AssetBundleBootstrap::LoadAssetBundlesFromStreaming(
    std::vector<std::string> names) {
    const std::string folder = engine::BundleFolder::Path();
    for (const std::string& name : names) {
        // The state can change while the routine waits between frames, so it is looked at again
        // before each bundle.
        if (loadingSceneState == State::LOADING_ERROR) {
            co_return;
        }
        // The name is joined to the folder path below, so anything but a bare file name is
        // refused. It still counts as an item, or the step could not end.
        if (!sdk::IsBareFileName(name)) {
            engine::Debug::LogError("Couldn't load bundle " + name + " : not a bare file name");
            ++failedItems;
            CountItem(State::LOADING_DISCRETE);
            continue;
        }
        // A bundle registered already (a retry, a second boot) is not read again.
        if (gameAssetManager->FindAssetBundle(name)) {
            CountItem(State::LOADING_DISCRETE);
            continue;
        }
        auto bundle = engine::AssetBundle::LoadFromFile(folder + "/" + name);
        // One wait per bundle read spreads the reading over frames: five bundles that are not
        // registered yet take five waits. The bundle is kept in the coroutine frame meanwhile and
        // registered only after the wait.
        co_await engine::NextFrame{};
        if (!bundle) {
            engine::Debug::LogError("Couldn't load bundle " + name + " : " +
                                    bundle.GetError().message);
            // A failed bundle is counted here and again as a dealt-with item below; whether it was
            // a required one is decided when the step ends.
            ++failedItems;
        } else {
            gameAssetManager->AddAssetBundle(name, std::move(bundle.Value()));
        }
        CountItem(State::LOADING_DISCRETE);
    }
}

void AssetBundleBootstrap::StartLoadingAssetBundlesFromAssetPacks() {
    sdk::AssetDelivery* service = GameAssetPack::Service();
    if (gameAssetManager == nullptr || service == nullptr) {
        engine::Debug::LogError(gameAssetManager == nullptr ? "Failed to find GameAssetManager"
                                                            : "There is no asset delivery");
        Fail(gameAssetManager == nullptr ? "there is no asset registry"
                                         : "there is no asset delivery");
        return;
    }
    // Fast-follow packs are all waited for, while install-time and on-demand packs join only if
    // they are already on the device, so the start does not set off an on-demand download.
    std::vector<std::string> names = gameAssetManager->fastfollowAssetPackNameList;
    for (const auto* list : {&gameAssetManager->installtimeAssetPackNameList,
                             &gameAssetManager->ondemandAssetPackNameList}) {
        for (const std::string& name : *list) {
            if (service->IsDownloaded(name)) {
                names.push_back(name);
            }
        }
    }
    // A name that stands in two lists is counted twice. The total still works out, because the
    // second pass finds the bundle registered and counts it without loading it.
    totalItemsToLoad = static_cast<int32_t>(names.size());
    currentItemsLoaded = 0;
    if (names.empty()) {
        SetLoadingSceneState(State::LOADING_DISCRETE);
        return;
    }
    owner->StartCoroutine(LoadAssetBundlesFromAssetPacks(std::move(names)));
}

engine::Routine AssetBundleBootstrap::LoadAssetBundlesFromAssetPacks(
    std::vector<std::string> names) {
    for (const std::string& name : names) {
        if (loadingSceneState == State::LOADING_ERROR) {
            co_return;
        }
        if (gameAssetManager->FindAssetBundle(name)) {
            CountItem(State::LOADING_DISCRETE);
            continue;
        }
        // The service is fetched anew for each name and after each wait rather than kept, since it
        // may be gone by the time the coroutine continues.
        sdk::AssetDelivery* service = GameAssetPack::Service();
        auto request = service != nullptr ? service->RetrieveBundle(name) : nullptr;
        // A pack that waits for Wi-Fi does not hold up the start: its controller takes it over.
        while (request && !request->IsDone() &&
               request->Status() != sdk::AssetPackStatus::WAITING_FOR_WIFI) {
            co_await engine::NextFrame{};
            if (sdk::AssetDelivery* s = GameAssetPack::Service()) {
                s->Poll();
            }
        }
        // A finished request is not enough: it may have failed, or have completed without giving a
        // bundle. Each of these cases is logged and counted, and the loop goes on.
        if (!request || request->Status() != sdk::AssetPackStatus::COMPLETED ||
            !request->Bundle()) {
            // No request means there was no service to ask. A wait for Wi-Fi gets a name of its
            // own because it is a status rather than an error of the request.
            const char* code = !request ? "NoService"
                               : request->Status() == sdk::AssetPackStatus::WAITING_FOR_WIFI
                                   ? "WaitingForWifi"
                                   : sdk::AssetDeliveryErrorName(request->Error());
            engine::Debug::LogError("Couldn't load bundle " + name + " : " + code);
            ++failedItems;
        } else {
            gameAssetManager->AddAssetBundle(name, request->Bundle());
        }
        CountItem(State::LOADING_DISCRETE);
    }
}

void AssetBundleBootstrap::StartLoadingDiscreteAssetPack() {
    sdk::AssetDelivery* service = GameAssetPack::Service();
    const std::string& pack = gameAssetManager->discreteAssetPackName;
    // The discrete images are optional, so with no pack named, no service or no download the step
    // is passed over. The state is set by hand and the asset step called directly.
    if (pack.empty() || service == nullptr || !service->IsDownloaded(pack)) {
        loadingSceneState = State::LOADING_ASSETS;
        StartLoadingAssets();
        return;
    }
    totalItemsToLoad = 1;
    currentItemsLoaded = 0;
    owner->StartCoroutine(LoadDiscreteAssetPack(pack));
}

// The pack name is a copy, so the coroutine does not depend on the registry's string while it
// waits.
engine::Routine AssetBundleBootstrap::LoadDiscreteAssetPack(std::string packName) {
    sdk::AssetDelivery* service = GameAssetPack::Service();
    auto request = service != nullptr ? service->RetrievePack(packName) : nullptr;
    while (request && !request->IsDone()) {
        co_await engine::NextFrame{};
    }
    // Fetched again because frames may have passed since the first look, and the locations below
    // are asked of it.
    service = GameAssetPack::Service();
    if (!request || service == nullptr || request->Status() != sdk::AssetPackStatus::COMPLETED) {
        // Without the discrete images the game still starts; they are logged as missing.
        engine::Debug::LogError(
            "Couldn't load pack " + packName + " : " +
            (request ? sdk::AssetDeliveryErrorName(request->Error()) : "NoService"));
        ++failedItems;
    } else {
        for (const std::string& name : gameAssetManager->GetDiscreteAssetNameList()) {
            // A name that has no location in the pack is left out without a log entry.
            if (auto location = service->GetAssetLocation(packName, name)) {
                // The reference takes the size before the offset. Together with the path they mark
                // the stretch of the file that LoadOne reads later; nothing is read here.
                assetQueue.emplace_back(name, location->path.string(), nullptr,
                                        static_cast<int64_t>(location->size),
                                        static_cast<int64_t>(location->offset));
            }
        }
    }
    // Completes the single item of this step by hand. StartLoadingAssets then clears both counters
    // for its own count.
    ++currentItemsLoaded;
    loadingSceneState = State::LOADING_ASSETS;
    StartLoadingAssets();
}

void AssetBundleBootstrap::SetupDiscreteAssetsStreaming() {
    for (const std::string& name : gameAssetManager->GetDiscreteAssetNameList()) {
        // With neither a location nor a bundle, LoadOne falls through to its last case and reads
        // the file of that name from the streaming folder.
        assetQueue.emplace_back(name, "", nullptr, 0, 0);
    }
    if (loadingSceneState != State::LOADING_ASSETS) {
        loadingSceneState = State::LOADING_ASSETS;
        StartLoadingAssets();
    }
}

// Adds to the queue without clearing it, then takes the whole queue as the total: 3 discrete
// images and two bundles of 10 and 20 assets make 33 items. Bundles that failed to load are not
// registered and add nothing.
void AssetBundleBootstrap::StartLoadingAssets() {
    totalItemsToLoad = 0;
    currentItemsLoaded = 0;
    // The discrete images are queued already, and so load first.
    for (const std::string& bundleName : gameAssetManager->GetAssetBundleNameList()) {
        auto bundle = gameAssetManager->FindAssetBundle(bundleName);
        if (!bundle) {
            continue;
        }
        for (const std::string& asset : bundle->GetAllAssetNames()) {
            assetQueue.emplace_back(asset, "", bundle, 0, 0);
        }
    }
    totalItemsToLoad = static_cast<int32_t>(assetQueue.size());
    owner->StartCoroutine(LoadAssetsFromQueue());
}

// Picks the source by what the reference carries: a bundle first, then a part of a file, then a
// file in the streaming folder. False means only that the item is added to the failures; the
// caller goes on either way.
bool AssetBundleBootstrap::LoadOne(const GameAssetReference& ref) {
    // The first registration of a name is the one kept: a later one is not even read.
    if (gameAssetManager->HasSpriteAsset(ref.AssetName())) {
        return true;
    }
    if (ref.AssetBundle()) {
        std::shared_ptr<const engine::Sprite> sprite;
        auto type = ref.AssetBundle()->TypeOf(ref.AssetName());
        if (type && *type == engine::AssetType::SPRITE) {
            auto loaded = ref.AssetBundle()->LoadSprite(ref.AssetName());
            if (!loaded) {
                engine::Debug::LogError(loaded.GetError().message);
                // Nothing is registered for a sprite that fails to load, so a later queue entry
                // with the same name is still tried.
                return false;
            }
            sprite = *loaded;
        }
        // An asset that is not a sprite is registered under its name with a null sprite and counts
        // as a success.
        gameAssetManager->AddSpriteAsset(ref.AssetName(), std::move(sprite));
        return true;
    }
    if (!ref.AssetLocation().empty()) {
        auto bytes =
            GameAssetManager::ReadFilePart(ref.AssetLocation(), ref.AssetOffset(), ref.AssetSize());
        if (!bytes) {
            engine::Debug::LogError("Couldn't load discrete image " + ref.AssetName() + " : " +
                                    bytes.GetError().message);
            return false;
        }
        auto sprite = GameAssetManager::GenerateSpriteFromRawImage(*bytes, ref.AssetName());
        // The result is registered even if no sprite could be made from the bytes; the null then
        // makes the item count as failed. A read error above registers nothing.
        gameAssetManager->AddSpriteAsset(ref.AssetName(), sprite);
        return sprite != nullptr;
    }
    if (!sdk::IsBareFileName(ref.AssetName())) {
        engine::Debug::LogError("Couldn't load discrete image " + ref.AssetName() +
                                " : not a bare file name");
        return false;
    }
    std::string path = engine::BundleFolder::Path() + "/" + ref.AssetName();
    auto bytes = engine::ReadFile(path);
    if (!bytes) {
        engine::Debug::LogError("Couldn't load discrete image " + ref.AssetName() + " : " +
                                bytes.GetError().message);
        return false;
    }
    // Views the bytes just read without copying them, so the span is valid only as long as the
    // read result in this scope.
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    auto sprite = GameAssetManager::GenerateSpriteFromRawImage(data, ref.AssetName());
    gameAssetManager->AddSpriteAsset(ref.AssetName(), sprite);
    return sprite != nullptr;
}

engine::Routine AssetBundleBootstrap::LoadAssetsFromQueue() {
    if (assetQueue.empty()) {
        // With no items CountItem would never be called, so completion has to be set here.
        SetLoadingSceneState(State::LOADING_COMPLETE);
        co_return;
    }
    int inFrame = 0;
    while (!assetQueue.empty()) {
        // Moved out before the pop, which destroys the front element. The local reference also
        // keeps its bundle alive while the asset loads.
        GameAssetReference ref = std::move(assetQueue.front());
        assetQueue.pop_front();
        // A name that is taken costs nothing, so it takes no share of the frame: bundles whose
        // names are all registered already add no frames to the start.
        const bool taken = gameAssetManager->HasSpriteAsset(ref.AssetName());
        // Whether the name was taken has to be asked before this call, because LoadOne itself
        // registers the name.
        if (!LoadOne(ref)) {
            ++failedItems;
        }
        // For the last item this runs the completion callback, which loads the next scene, before
        // the routine itself has returned.
        CountItem(State::LOADING_COMPLETE);
        // The short-circuit keeps taken names out of the share, while failed loads do use it up.
        // With 40 new assets the routine waits after the 16th and the 32nd and loads the last 8 in
        // the third frame.
        if (!taken && ++inFrame >= ASSETS_PER_FRAME) {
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
    // This component is both the owner the coroutines run on and the holder of the loader, so the
    // callback's captured pointer belongs to the object that keeps the callback.
    bootstrap =
        std::make_unique<AssetBundleBootstrap>(usingAssetPacks, this, [this] { LoadNextScene(); });
}

void GameBootstrap::Retry() {
    // Cleared before the scene loads, so that a failure of the new run can set it again.
    failed = false;
    if (GameAssetManager* registry = GameAssetManager::GetInstance();
        registry != nullptr && !registry->usingAssetPacks) {
        // Only the streaming folder is read anew; a registry that uses asset packs is left as it
        // is.
        registry->UseStreamingFolder();
    }
    engine::SceneManager::LoadScene(Constants::SPLASH_SCENE_ID);
}

void GameBootstrap::LoadNextScene() {
    if (!engine::SceneManager::LoadScene(nextScene)) {
        // A scene that cannot be loaded is only logged: the loader stays in LOADING_COMPLETE and
        // the failed flag is not set.
        engine::Debug::LogError("The boot scene cannot load the scene '" + nextScene + "'");
    }
}

// Searches only the active scene and returns the first match among its roots, so the result is
// null once another scene without this component is active.
GameBootstrap* GameBootstrap::Find() {
    for (const auto& root : engine::SceneManager::ActiveScene().Roots()) {
        if (auto* b = root->GetComponentInChildren<GameBootstrap>(true)) {
            return b;
        }
    }
    return nullptr;
}

}  // namespace pigmora
