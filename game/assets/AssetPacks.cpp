/*
 * Follows asset packs from the size query to the point where their sprites and bundles are in the
 * asset registry. A list component keeps one controller per pack name; each frame it polls the
 * delivery service and then updates the controllers. A controller is a state machine over one pack
 * object, which holds the open request and the answers that arrive through callbacks. It reads the
 * request's status, asks for consent when a download waits for Wi-Fi, and loads a finished
 * bundle's assets in portions before registering the bundle. Update never opens a request itself;
 * that takes a call to StartDownload.
 */
#include "game/assets/AssetPacks.h"

#include <algorithm>
#include <cstdint>

#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "game/assets/GameAssetManager.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"

namespace pigmora {

using Status = AssetPackController::AssetPackInfoStatus;

// The instance in use; Awake sets it and OnDestroy clears it, so it is null while no list
// component is alive.
AssetPackListController* AssetPackListController::instance = nullptr;

// ---- one pack ----

sdk::AssetDelivery* GameAssetPack::Service() {
    // Looked up on each call, so callers get null as soon as there is no SDK or no delivery
    // service, and each of them has to check for it.
    sdk::Sdk* sdk = ServicesManager::Sdk();
    return sdk != nullptr ? sdk->assetDelivery.get() : nullptr;
}

// Asks for the download size at once, but the answer may come later. Until it does, a pack that is
// not on the device stays pending in its controller.
GameAssetPack::GameAssetPack(std::string newAssetPackName, bool isSingleBundlePack)
    : assetPackName(std::move(newAssetPackName)), isSingleAssetBundlePack(isSingleBundlePack) {
    sdk::AssetDelivery* service = Service();
    if (service == nullptr) {
        engine::Debug::LogError("Error getting download size for " + assetPackName +
                                ": there is no asset delivery");
        return;
    }
    // The callback holds only a weak reference to the shared state and its own copy of the name,
    // because the pack object may be destroyed before the answer arrives.
    std::weak_ptr<State> weak = state;
    std::string name = assetPackName;
    service->GetDownloadSize(name, [weak, name](sdk::AssetDeliveryError error, uint64_t size) {
        auto st = weak.lock();
        if (!st) {
            return;
        }
        if (error != sdk::AssetDeliveryError::NONE) {
            engine::Debug::LogError("Error getting download size for " + name + ": " +
                                    sdk::AssetDeliveryErrorName(error));
            // The size is not marked valid on an error, so a controller does not offer a pack for
            // download on the strength of a failed query.
            return;
        }
        // Capped before the conversion, since a value above INT64_MAX would not fit the signed
        // field and would come out negative.
        st->size = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
        st->sizeValid = true;
    });
}

bool GameAssetPack::IsDownloaded() {
    if (isSingleAssetBundlePack && assetBundleRequest) {
        // While a bundle request is open, the request answers rather than the service.
        return assetBundleRequest->IsDone();
    }
    sdk::AssetDelivery* service = Service();
    return service != nullptr && service->IsDownloaded(assetPackName);
}

// Opens at most one request. Further calls do nothing until the request is taken by a Finish
// method or dropped, and without a service no request is made.
void GameAssetPack::StartDownload() {
    sdk::AssetDelivery* service = Service();
    if (service == nullptr) {
        return;
    }
    if (isSingleAssetBundlePack) {
        if (!assetBundleRequest) {
            assetBundleRequest = service->RetrieveBundle(assetPackName);
        }
    } else if (!assetPackRequest) {
        assetPackRequest = service->RetrievePack(assetPackName);
    }
}

// Hands the bundle to the caller and forgets the request, which lets a later StartDownload open a
// new one. Null comes back when there was no request or it holds no bundle.
std::shared_ptr<engine::AssetBundle> GameAssetPack::FinishBundleDownload() {
    auto request = std::move(assetBundleRequest);
    assetBundleRequest.reset();
    return request ? request->Bundle() : nullptr;
}

// Works like FinishBundleDownload, but returns the request itself, because a pack of loose files
// has no single bundle to hand over.
std::shared_ptr<sdk::AssetPackRequest> GameAssetPack::FinishPackDownload() {
    auto request = std::move(assetPackRequest);
    assetPackRequest.reset();
    return request;
}

sdk::AssetPackStatus GameAssetPack::GetStatus() const {
    if (assetBundleRequest) {
        return assetBundleRequest->Status();
    }
    if (assetPackRequest) {
        return assetPackRequest->Status();
    }
    // Pending therefore also stands for "nothing has been requested", not only for a request that
    // has yet to begin.
    return sdk::AssetPackStatus::PENDING;
}

sdk::AssetDeliveryError GameAssetPack::GetError() const {
    if (assetBundleRequest) {
        return assetBundleRequest->Error();
    }
    if (assetPackRequest) {
        return assetPackRequest->Error();
    }
    return sdk::AssetDeliveryError::NONE;
}

// Needed before a retry: StartDownload keeps an existing request, so a failed one left in place
// would block a new attempt.
void GameAssetPack::DropRequests() {
    assetBundleRequest.reset();
    assetPackRequest.reset();
}

// Asks for consent to download over cellular data, one question at a time. The active flag is
// raised before the service is called and the answer is read from the shared state afterwards, so
// it also works if the callback runs within the call.
void GameAssetPack::RequestCellularDataDownload() {
    if (state->confirmationActive) {
        return;
    }
    state->confirmationActive = true;
    state->approved = false;
    state->waitingForWifiToEnd = false;
    sdk::AssetDelivery* service = Service();
    if (service == nullptr) {
        // With nobody to ask, the question ends at once with approval still false, which the
        // controller reads as a refusal.
        state->confirmationActive = false;
        return;
    }
    std::weak_ptr<State> weak = state;
    service->ShowCellularDataConfirmation([weak](sdk::CellularDataAnswer answer) {
        auto st = weak.lock();
        if (!st) {
            return;
        }
        // Any answer other than an explicit acceptance counts as a refusal and closes the
        // question.
        if (answer != sdk::CellularDataAnswer::ACCEPTED) {
            st->approved = false;
            st->confirmationActive = false;
            return;
        }
        st->approved = true;
        // After an acceptance the question stays active until the request leaves its Wi-Fi wait.
        // If it closed at once, the controller could still see the old status and ask the user
        // again.
        st->waitingForWifiToEnd = true;
    });
}

void GameAssetPack::Update() {
    // Closes an accepted question once the status has moved on, whichever status follows. A
    // refused question never gets here, as the callback has closed it already.
    if (state->waitingForWifiToEnd && GetStatus() != sdk::AssetPackStatus::WAITING_FOR_WIFI) {
        state->waitingForWifiToEnd = false;
        state->confirmationActive = false;
    }
}

// ---- its controller ----

const char* AssetPackController::StatusName(AssetPackInfoStatus status) {
    switch (status) {
        case Status::PACKSTATUS_PENDING:
            return "PACKSTATUS_PENDING";
        case Status::PACKSTATUS_NEEDS_DOWNLOAD:
            return "PACKSTATUS_NEEDS_DOWNLOAD";
        case Status::PACKSTATUS_NEEDS_PERMISSION:
            return "PACKSTATUS_NEEDS_PERMISSION";
        case Status::PACKSTATUS_DOWNLOADING:
            return "PACKSTATUS_DOWNLOADING";
        case Status::PACKSTATUS_READY:
            return "PACKSTATUS_READY";
        case Status::PACKSTATUS_ERROR:
            return "PACKSTATUS_ERROR";
    }
    // Reached only for a value that is none of the enumerators, since each of them returns above.
    return "?";
}

void AssetPackController::SetStatus(AssetPackInfoStatus status) {
    // Callers may set the same status every frame, as UpdateDownloading does; only real changes
    // reach the event log.
    if (status == infoStatus) {
        return;
    }
    infoStatus = status;
    if (engine::EventLog::Enabled() && gameAssetPack) {
        engine::EventLog::Write("pack", gameAssetPack->AssetPackName(),
                                {{"status", StatusName(status)}});
    }
}

AssetPackController::AssetPackController() : gameAssetManager(GameAssetManager::GetInstance()) {
    // The controller lives on without a registry, so the methods that use the pointer test it
    // again.
    if (gameAssetManager == nullptr) {
        engine::Debug::LogError("Failed to find GameAssetManager");
    }
}

void AssetPackController::SetAssetPack(const std::string& assetPackName,
                                       bool isSingleAssetBundlePack) {
    gameAssetPack = std::make_unique<GameAssetPack>(assetPackName, isSingleAssetBundlePack);
    // Runs one update straight away, so a pack that is already on the device does not have to wait
    // a frame for its status.
    Update();
}

// The order of the checks matters. Assets still being loaded come first, then the states that wait
// for a user or a new request, then an open download, and only then what is on the device.
void AssetPackController::Update() {
    if (!gameAssetPack) {
        return;
    }
    gameAssetPack->Update();
    // By this time the request has been given up and the status still reads downloading, so the
    // held bundle is the only sign that work remains.
    if (loadingBundle) {
        LoadQueuedAssets();
        return;
    }
    switch (infoStatus) {
        case Status::PACKSTATUS_NEEDS_PERMISSION:
            // The answer is taken once: the flag is cleared first, and after a refusal the status
            // stays as it is until StartDownload asks again.
            if (waitingOnPermissionResult && !gameAssetPack->IsCellularConfirmationActive()) {
                waitingOnPermissionResult = false;
                PermissionResult(gameAssetPack->DidApproveCellularData());
            }
            return;
        case Status::PACKSTATUS_ERROR:
            return;  // the next request tries again
        default:
            break;
    }
    if (gameAssetPack->IsDownloadActive()) {
        UpdateDownloading();
        return;
    }
    if (infoStatus == Status::PACKSTATUS_READY) {
        return;
    }
    if (gameAssetPack->IsDownloaded()) {
        // A downloaded bundle that is not registered yet still has to be opened and loaded.
        const bool registered = !gameAssetPack->IsSingleAssetBundlePack() ||
                                (gameAssetManager != nullptr &&
                                 gameAssetManager->FindAssetBundle(gameAssetPack->AssetPackName()));
        if (registered) {
            SetReady();
            return;
        }
        // Such a bundle is offered as needing a download although it is on the device, because it
        // is StartDownload that makes the request which opens it. Its size does not matter here.
        if (infoStatus == Status::PACKSTATUS_PENDING) {
            SetStatus(Status::PACKSTATUS_NEEDS_DOWNLOAD);
        }
        return;
    }
    // A pack that is not on the device can be offered only once its size is known.
    if (infoStatus == Status::PACKSTATUS_PENDING && gameAssetPack->IsAssetPackSizeValid()) {
        SetStatus(Status::PACKSTATUS_NEEDS_DOWNLOAD);
    }
}

void AssetPackController::UpdateDownloading() {
    SetStatus(Status::PACKSTATUS_DOWNLOADING);
    const std::string& name = gameAssetPack->AssetPackName();
    switch (gameAssetPack->GetStatus()) {
        case sdk::AssetPackStatus::COMPLETED: {
            if (!gameAssetPack->IsSingleAssetBundlePack()) {
                auto request = gameAssetPack->FinishPackDownload();
                // The images are loaded within this one call, and the pack becomes ready even if
                // some of them, or all, could not be read.
                if (request) {
                    LoadDiscreteAssets(*request);
                }
                SetReady();
                return;
            }
            auto bundle = gameAssetPack->FinishBundleDownload();
            if (!bundle) {
                engine::Debug::LogError(
                    "Couldn't download pack " + name + " : " +
                    sdk::AssetDeliveryErrorName(sdk::AssetDeliveryError::BUNDLE_UNAVAILABLE));
                SetStatus(Status::PACKSTATUS_ERROR);
                return;
            }
            if (gameAssetManager != nullptr) {
                // The start-up loading may have registered the same bundle already. Loading from
                // that one keeps the sprites and the registered bundle together.
                if (auto registered = gameAssetManager->FindAssetBundle(name)) {
                    bundle = registered;  // the first registration is the one in use
                }
            }
            // Holding the bundle switches Update over to LoadQueuedAssets for the following
            // frames.
            loadingBundle = bundle;
            for (const std::string& asset : bundle->GetAllAssetNames()) {
                loadQueue.push_back(asset);
            }
            // The first portion loads in this same frame. A bundle without assets leaves the queue
            // empty, so it is registered and ready at once.
            LoadQueuedAssets();
            return;
        }
        case sdk::AssetPackStatus::WAITING_FOR_WIFI:
            engine::Debug::Log("Download status WaitingForWifi");
            // Marks the question as open so that Update looks for its answer. The request is not
            // dropped, so the same download can go on after consent.
            waitingOnPermissionResult = true;
            SetStatus(Status::PACKSTATUS_NEEDS_PERMISSION);
            gameAssetPack->RequestCellularDataDownload();
            return;
        case sdk::AssetPackStatus::FAILED:
            // The error is read from the request, so this has to come before DropRequests, after
            // which GetError would answer NONE.
            engine::Debug::LogError("Couldn't download pack " + name + " : " +
                                    sdk::AssetDeliveryErrorName(gameAssetPack->GetError()));
            gameAssetPack->DropRequests();
            SetStatus(Status::PACKSTATUS_ERROR);
            return;
        case sdk::AssetPackStatus::PENDING:
        case sdk::AssetPackStatus::DOWNLOADING:
            return;
    }
}

// Loads one portion of the queue per call and finishes the bundle when the queue runs dry. Names
// that are already registered use up a place in the portion too.
void AssetPackController::LoadQueuedAssets() {
    for (int i = 0; i < ASSETS_PER_FRAME && !loadQueue.empty(); ++i) {
        std::string asset = std::move(loadQueue.front());
        loadQueue.pop_front();
        if (gameAssetManager != nullptr && !gameAssetManager->HasSpriteAsset(asset)) {
            std::shared_ptr<const engine::Sprite> sprite;
            auto type = loadingBundle->TypeOf(asset);
            if (type && *type == engine::AssetType::SPRITE) {
                if (auto loaded = loadingBundle->LoadSprite(asset)) {
                    sprite = *loaded;
                } else {
                    engine::Debug::LogError(loaded.GetError().message);
                }
            }
            // Registered even when the sprite is null, which happens for an asset of another type
            // and for a sprite that failed to load.
            gameAssetManager->AddSpriteAsset(asset, std::move(sprite));
        }
        engine::Debug::Log("Finished load of " + asset);
    }
    if (!loadQueue.empty()) {
        return;
    }
    // Registered once its assets are: whoever finds the bundle finds all of it.
    if (gameAssetManager != nullptr &&
        !gameAssetManager->FindAssetBundle(gameAssetPack->AssetPackName())) {
        gameAssetManager->AddAssetBundle(gameAssetPack->AssetPackName(), loadingBundle);
    }
    // Releasing the bundle ends the loading phase; otherwise Update would come back here every
    // frame.
    loadingBundle.reset();
    SetReady();
}

// The request is not read: the service finds each image by pack and file name. Unlike bundle
// assets, the images are not spread over frames.
void AssetPackController::LoadDiscreteAssets(const sdk::AssetPackRequest&) {
    sdk::AssetDelivery* service = GameAssetPack::Service();
    if (service == nullptr || gameAssetManager == nullptr) {
        return;
    }
    for (const std::string& name : gameAssetManager->GetDiscreteAssetNameList()) {
        auto location = service->GetAssetLocation(gameAssetPack->AssetPackName(), name);
        // Skips names that this pack does not contain and names already registered, so the first
        // image under a name stays.
        if (!location || gameAssetManager->HasSpriteAsset(name)) {
            continue;
        }
        auto bytes = GameAssetManager::ReadFilePart(location->path.string(),
                                                    static_cast<int64_t>(location->offset),
                                                    static_cast<int64_t>(location->size));
        if (!bytes) {
            engine::Debug::LogError("Couldn't load discrete image " + name + " : " +
                                    bytes.GetError().message);
            // One unreadable image does not stop the others, and its name stays unregistered.
            continue;
        }
        engine::Debug::Log("Finished discrete load of " + name);
        gameAssetManager->AddSpriteAsset(
            name, GameAssetManager::GenerateSpriteFromRawImage(*bytes, name));
    }
}

void AssetPackController::StartDownload() {
    switch (infoStatus) {
        case Status::PACKSTATUS_NEEDS_DOWNLOAD:
        case Status::PACKSTATUS_ERROR:
            // The status has to leave the error state before the request is made, because Update
            // returns early in that state and would never follow the new download.
            SetStatus(Status::PACKSTATUS_DOWNLOADING);
            gameAssetPack->StartDownload();
            return;
        case Status::PACKSTATUS_NEEDS_PERMISSION:
            // While a question is open a second request is ignored; after a refusal the flag is
            // down and the user can be asked again.
            if (!waitingOnPermissionResult) {
                engine::Debug::Log("Cellular data request retry");
                waitingOnPermissionResult = true;
                gameAssetPack->RequestCellularDataDownload();
            }
            return;
        // A pack that is pending, downloading or ready has nothing to start, so repeated calls are
        // harmless.
        default:
            return;
    }
}

void AssetPackController::PermissionResult(bool allow) {
    // Consent only moves the status out of the waiting state; the download goes on with the
    // request already open, which the next Update follows.
    SetStatus(allow ? Status::PACKSTATUS_DOWNLOADING : Status::PACKSTATUS_NEEDS_PERMISSION);
}

// ---- all packs ----

void AssetPackListController::Awake() {
    // The first list to wake becomes the instance, and a second one does not replace it.
    if (instance == nullptr) {
        instance = this;
    }
}

void AssetPackListController::OnDestroy() {
    // Only the holder clears the pointer, so destroying a second list leaves the first one
    // reachable.
    if (instance == this) {
        instance = nullptr;
    }
}

// Builds the controllers as soon as a registry exists and does nothing once there are any. Start,
// Update and Find all call it, so it does not matter whether the registry or this component is
// there first.
void AssetPackListController::MakeControllers() {
    GameAssetManager* registry = GameAssetManager::GetInstance();
    if (!AssetPackControllers.empty() || registry == nullptr) {
        return;
    }
    std::vector<std::string> names = registry->GetAssetPackNameList();
    if (!registry->discreteAssetPackName.empty()) {
        // The pack of discrete images is kept apart from the other names in the registry but is
        // downloaded through the same kind of controller.
        names.push_back(registry->discreteAssetPackName);
    }
    for (const std::string& name : names) {
        // A name listed twice gets one controller. Testing before creating one also avoids a
        // second size query for the same pack.
        if (AssetPackControllers.count(name) != 0) {
            continue;
        }
        auto controller = std::make_unique<AssetPackController>();
        controller->SetAssetPack(name, registry->IsSingleAssetBundleAssetPack(name));
        AssetPackControllers.emplace(name, std::move(controller));
    }
}

void AssetPackListController::Start() {
    MakeControllers();
}

void AssetPackListController::Update() {
    MakeControllers();
    if (sdk::AssetDelivery* service = GameAssetPack::Service()) {
        // Polled before the controllers run, so that they act on the request statuses of this
        // frame rather than the last one.
        service->Poll();
    }
    for (auto& [name, controller] : AssetPackControllers) {
        controller->Update();
    }
}

// Builds the controllers if needed, so it can be called before Start. An unknown name gives null,
// and the list keeps ownership of what it returns.
AssetPackController* AssetPackListController::Find(std::string_view name) {
    MakeControllers();
    auto it = AssetPackControllers.find(name);
    return it == AssetPackControllers.end() ? nullptr : it->second.get();
}

void AssetPackListController::DownloadAssetPack(std::string_view name) {
    AssetPackController* controller = Find(name);
    if (controller == nullptr) {
        return;
    }
    switch (controller->GetStatus()) {
        case Status::PACKSTATUS_NEEDS_DOWNLOAD:
        case Status::PACKSTATUS_ERROR:
        // Asking again for a pack that waits for permission repeats the cellular data question
        // instead of opening another request.
        case Status::PACKSTATUS_NEEDS_PERMISSION:
            controller->StartDownload();
            return;
        default:
            return;
    }
}

}  // namespace pigmora
