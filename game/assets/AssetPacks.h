#pragma once
// Asset packs: one controller per pack follows the pack's download (asking the player's consent
// for a download over mobile data when the service wants it) and loads its content into the
// asset registry. The list controller keeps them all, updates them every frame and starts a
// pack's download when the game asks for a bundle it does not have.
//
// A pack is READY only once every asset of its bundle is registered. A failed download is
// ERROR (logged with the service's code) and the next request for the pack tries again. A
// refused consent leaves the pack NEEDS_PERMISSION; the next request asks again.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/AssetBundle.h"
#include "engine/scene/Component.h"
#include "sdk/AssetDelivery.h"

namespace pigmora {

class GameAssetManager;

class GameAssetPack {
  public:
    // Starts the size query.
    GameAssetPack(std::string newAssetPackName, bool isSingleBundlePack);

    const std::string& AssetPackName() const { return assetPackName; }
    bool IsSingleAssetBundlePack() const { return isSingleAssetBundlePack; }
    bool IsAssetPackSizeValid() const { return state->sizeValid; }
    int64_t AssetPackSize() const { return state->size; }
    bool IsCellularConfirmationActive() const { return state->confirmationActive; }
    bool DidApproveCellularData() const { return state->approved; }

    bool IsDownloaded();
    void StartDownload();
    std::shared_ptr<engine::AssetBundle> FinishBundleDownload();
    std::shared_ptr<sdk::AssetPackRequest> FinishPackDownload();
    bool IsDownloadActive() const { return assetBundleRequest || assetPackRequest; }
    // The held request's status, else pending.
    sdk::AssetPackStatus GetStatus() const;
    sdk::AssetDeliveryError GetError() const;
    // Forgets a failed request, so that the next StartDownload makes a new one.
    void DropRequests();
    void RequestCellularDataDownload();
    // Every frame: ends the consent wait once the request no longer waits for Wi-Fi, whatever
    // it does instead (it may have failed).
    void Update();

    static sdk::AssetDelivery* Service();

  private:
    // Shared with the service's callbacks, which may outlive the pack.
    struct State {
        bool sizeValid = false;
        int64_t size = 0;
        bool confirmationActive = false;
        bool approved = false;
        bool waitingForWifiToEnd = false;
    };
    std::string assetPackName;
    bool isSingleAssetBundlePack;
    std::shared_ptr<sdk::AssetPackRequest> assetBundleRequest;
    std::shared_ptr<sdk::AssetPackRequest> assetPackRequest;
    std::shared_ptr<State> state = std::make_shared<State>();
};

class AssetPackController {
  public:
    enum class AssetPackInfoStatus : int32_t {
        PACKSTATUS_PENDING = 0,
        PACKSTATUS_NEEDS_DOWNLOAD = 1,
        PACKSTATUS_NEEDS_PERMISSION = 2,
        PACKSTATUS_DOWNLOADING = 3,
        PACKSTATUS_READY = 4,
        PACKSTATUS_ERROR = 5,
    };
    // Assets of a downloaded bundle registered in one frame.
    static constexpr int ASSETS_PER_FRAME = 16;

    AssetPackController();
    void SetAssetPack(const std::string& assetPackName, bool isSingleAssetBundlePack);
    void Update();
    void StartDownload();
    AssetPackInfoStatus GetStatus() const { return infoStatus; }
    void SetReady() { SetStatus(AssetPackInfoStatus::PACKSTATUS_READY); }
    void PermissionResult(bool allow);
    const GameAssetPack* Pack() const { return gameAssetPack.get(); }

    static const char* StatusName(AssetPackInfoStatus status);

  private:
    // Every change is a "pack" row of the event log, so a run shows what its packs went through.
    void SetStatus(AssetPackInfoStatus status);
    void UpdateDownloading();
    void LoadDiscreteAssets(const sdk::AssetPackRequest& request);
    void LoadQueuedAssets();

    GameAssetManager* gameAssetManager;
    std::unique_ptr<GameAssetPack> gameAssetPack;
    AssetPackInfoStatus infoStatus = AssetPackInfoStatus::PACKSTATUS_PENDING;
    bool waitingOnPermissionResult = false;
    std::shared_ptr<engine::AssetBundle> loadingBundle;
    std::deque<std::string> loadQueue;
};

class AssetPackListController : public engine::Component {
  public:
    static AssetPackListController* GetInstance() { return instance; }
    void DownloadAssetPack(std::string_view name);
    // None for a pack it does not know.
    AssetPackController* Find(std::string_view name);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void MakeControllers();
    std::map<std::string, std::unique_ptr<AssetPackController>, std::less<>> AssetPackControllers;
    static AssetPackListController* instance;
};

}  // namespace pigmora
