#pragma once
// Asset delivery: asset packs the game downloads when it needs them. The local service finds
// the packs in a packs folder, one subfolder per pack; a "pack.json" in a pack may say how it
// is delivered ({"delivery": "install-time" | "fast-follow" | "on-demand"}, on-demand if not
// said). Install-time packs are there from the start and are read where they are; the others
// are "downloaded" into "assetpacks/" in the data folder (a copy made under a temporary name
// and renamed into place when complete) and stay downloaded across runs. Fast-follow packs
// start downloading on their own when the service starts.
//
// A pack that holds one asset bundle keeps it as a file named after the pack (or as its only
// file); RetrieveBundle downloads the pack and opens that bundle. A pack may also be a plain
// bundle file in the packs folder (as the content build makes them), delivered as the
// settings' `deliveries` say (on-demand if not said). The packs may come from an http(s) base
// URL instead of a folder (BASE/NAME, one bundle file per pack); those are single-bundle packs.
// The discrete pack named in the settings is the folder of that name, or else the packs
// folder's loose files.
//
// The network is a setting: on Wi-Fi downloads run; on mobile data a download waits for Wi-Fi
// until the player agrees in the confirmation dialog (the game's own, when it installs one;
// else answered as set); offline every download fails. A download speed, when set, makes a
// download take its size divided by the speed in (unscaled) engine time; Poll, once a frame,
// moves such downloads on.
//
// Threads: call from the main thread. Requests are polled: their state changes only on the
// main thread, at the start of a frame. Other completions also run on the main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class AssetBundle;
}

namespace sdk {

enum class AssetPackStatus { PENDING, DOWNLOADING, WAITING_FOR_WIFI, COMPLETED, FAILED };
const char* AssetPackStatusName(AssetPackStatus status);

enum class AssetDeliveryError {
    NONE,
    PACK_UNAVAILABLE,  // no such pack
    INVALID_REQUEST,   // e.g. a pack name that is not a bare name
    BUNDLE_UNAVAILABLE,
    INSUFFICIENT_STORAGE,
    INTERNAL_ERROR,
    NETWORK_ERROR,  // no connection
};
const char* AssetDeliveryErrorName(AssetDeliveryError error);

enum class AssetPackDelivery { INSTALL_TIME, FAST_FOLLOW, ON_DEMAND };

enum class CellularDataAnswer { ACCEPTED, DECLINED, CANCELLED };

// Where an asset's bytes are: `size` bytes at `offset` of the file at `path`.
struct AssetLocation {
    std::filesystem::path path;
    uint64_t offset = 0;
    uint64_t size = 0;
};

class AssetPackRequest {
  public:
    explicit AssetPackRequest(std::string packName, bool wantsBundle);

    const std::string& PackName() const { return packName_; }
    bool WantsBundle() const { return wantsBundle_; }
    AssetPackStatus Status() const { return status_; }
    AssetDeliveryError Error() const { return error_; }
    bool IsDone() const {
        return status_ == AssetPackStatus::COMPLETED || status_ == AssetPackStatus::FAILED;
    }
    uint64_t TotalBytes() const { return totalBytes_; }
    uint64_t BytesDownloaded() const { return bytesDownloaded_; }
    // The opened bundle of a bundle request, once COMPLETED.
    std::shared_ptr<engine::AssetBundle> Bundle() const { return bundle_; }

  private:
    friend class LocalAssetDelivery;
    std::string packName_;
    bool wantsBundle_;
    AssetPackStatus status_ = AssetPackStatus::PENDING;
    AssetDeliveryError error_ = AssetDeliveryError::NONE;
    uint64_t totalBytes_ = 0;
    uint64_t bytesDownloaded_ = 0;
    std::shared_ptr<engine::AssetBundle> bundle_;
};

class AssetDelivery {
  public:
    virtual ~AssetDelivery() = default;
    virtual void GetDownloadSize(std::string_view packName,
                                 std::function<void(AssetDeliveryError, uint64_t)> onComplete) = 0;
    virtual bool IsDownloaded(std::string_view packName) = 0;
    // A running request for the same pack (and kind) is shared.
    virtual std::shared_ptr<AssetPackRequest> RetrievePack(std::string_view packName) = 0;
    virtual std::shared_ptr<AssetPackRequest> RetrieveBundle(std::string_view packName) = 0;
    // An asset (a path of bare names joined by '/') inside a downloaded pack.
    virtual std::optional<AssetLocation> GetAssetLocation(std::string_view packName,
                                                          std::string_view assetPath) = 0;
    // Asks the player to allow downloads over mobile data; waiting downloads go on if allowed.
    virtual void ShowCellularDataConfirmation(std::function<void(CellularDataAnswer)> onAnswer) = 0;
    // Deletes a downloaded pack (install-time packs stay).
    virtual void RemovePack(std::string_view packName) = 0;
    // Once a frame: moves timed downloads on.
    virtual void Poll() {}
};

enum class NetworkKind { WIFI, CELLULAR, OFFLINE };
// "wifi", "cellular", "offline"; nullopt for anything else.
std::optional<NetworkKind> ParseNetworkKind(std::string_view text);

// Shows the player the mobile-data question and hands the answer to the callback, later.
using CellularDialog = std::function<void(std::function<void(CellularDataAnswer)>)>;

struct LocalAssetDeliverySettings {
    std::filesystem::path packsFolder;  // empty: no packs
    std::string packsUrl;               // an http(s) base URL instead of the folder
    std::filesystem::path dataFolder;   // empty: the engine's data folder
    bool onMobileData = false;
    bool offline = false;
    CellularDataAnswer cellularAnswer = CellularDataAnswer::ACCEPTED;
    uint64_t maxPackBytes = 1ull << 30;
    // Delivery of packs that have no "pack.json" (plain bundle files, URL packs).
    std::map<std::string, AssetPackDelivery, std::less<>> deliveries;
    std::string discretePack;   // the discrete pack's name, if any
    double bytesPerSecond = 0;  // > 0: simulated download speed
};

class LocalAssetDelivery : public AssetDelivery {
  public:
    static constexpr const char* DOWNLOAD_FOLDER = "assetpacks";

    explicit LocalAssetDelivery(LocalAssetDeliverySettings settings = {});
    ~LocalAssetDelivery() override;

    void GetDownloadSize(std::string_view packName,
                         std::function<void(AssetDeliveryError, uint64_t)> onComplete) override;
    bool IsDownloaded(std::string_view packName) override;
    std::shared_ptr<AssetPackRequest> RetrievePack(std::string_view packName) override;
    std::shared_ptr<AssetPackRequest> RetrieveBundle(std::string_view packName) override;
    std::optional<AssetLocation> GetAssetLocation(std::string_view packName,
                                                  std::string_view assetPath) override;
    void ShowCellularDataConfirmation(std::function<void(CellularDataAnswer)> onAnswer) override;
    void RemovePack(std::string_view packName) override;
    void Poll() override;
    // The game's own mobile-data dialog; without one the settings' answer is given.
    void SetCellularDialog(CellularDialog dialog);

    // How a pack is delivered, from its "pack.json"; nullopt for an unknown pack.
    std::optional<AssetPackDelivery> DeliveryOf(std::string_view packName) const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    void EnsureStarted();
    std::shared_ptr<AssetPackRequest> Retrieve(std::string_view packName, bool wantsBundle);
    static void Transfer(const std::shared_ptr<Impl>& impl, std::shared_ptr<AssetPackRequest> r,
                         bool needsCopy);
    static void Finish(const std::shared_ptr<Impl>& impl,
                       const std::shared_ptr<AssetPackRequest>& r, AssetPackStatus status,
                       AssetDeliveryError error, uint64_t total,
                       std::shared_ptr<engine::AssetBundle> bundle);
    static void Update(AssetPackRequest& r, AssetPackStatus status, AssetDeliveryError error,
                       uint64_t total, uint64_t done, std::shared_ptr<engine::AssetBundle> bundle);
};

}  // namespace sdk
