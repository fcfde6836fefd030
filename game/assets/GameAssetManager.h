#pragma once
// The asset registry: the asset bundles the game has loaded, by name, and the images loaded
// from them (and the discrete image files), by asset name. One instance lives for the whole
// run, on an object kept across scenes; registering a bundle or an image twice keeps the first
// and logs a warning.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace pigmora {

class GameAssetManager : public engine::Component {
  public:
    // Scene settings: the discrete image files, and the bundle names by delivery (in the
    // streaming folder all bundles are install-time ones).
    std::vector<std::string> discreteAssetNameList;
    std::vector<std::string> installtimeAssetPackNameList;
    std::vector<std::string> fastfollowAssetPackNameList;
    std::vector<std::string> ondemandAssetPackNameList;
    std::string discreteAssetPackName;
    // Bundles the game cannot start without (the blocks, the UI): the start-up loading stops
    // on the error screen when one of them is missing. Empty: none is required.
    std::vector<std::string> requiredAssetBundleNames;
    // The bundles the game ships (scene setting): in the streaming folder each is asked for
    // whether its file is there or not, so that a missing one is logged by name.
    std::vector<std::string> expectedAssetBundleNames;
    // How the bundles arrive (scene setting): the streaming folder, or asset packs.
    bool usingAssetPacks = false;

    static GameAssetManager* GetInstance();
    // The scene settings of a game whose bundles ship in the streaming folder: the expected
    // and the required bundles and every other bundle there are install-time bundles (sorted
    // by name), every picture file (.png) a discrete image.
    void UseStreamingFolder();

    // Install-time, then fast-follow, then on-demand names, in list order.
    std::vector<std::string> GetAssetPackNameList() const;
    std::vector<std::string> GetAssetBundleNameList() const { return GetAssetPackNameList(); }
    const std::vector<std::string>& GetDiscreteAssetNameList() const {
        return discreteAssetNameList;
    }
    bool IsSingleAssetBundleAssetPack(std::string_view assetPackName) const {
        return assetPackName != discreteAssetPackName;
    }

    // The registered bundle; when there is none, the pack of that name is asked for (once per
    // call: it downloads if it can) and none is returned.
    std::shared_ptr<engine::AssetBundle> GetAssetBundleForName(std::string_view assetBundleName);
    // The registered bundle or none, asking for nothing (for checks made every frame).
    std::shared_ptr<engine::AssetBundle> FindAssetBundle(std::string_view assetBundleName) const;
    void AddAssetBundle(const std::string& assetBundleName,
                        std::shared_ptr<engine::AssetBundle> assetBundle);
    // Registers an image (none for an asset that is not one), then tells the listeners.
    void AddSpriteAsset(const std::string& spriteAssetPath,
                        std::shared_ptr<const engine::Sprite> newSprite);

    const std::map<std::string, std::shared_ptr<engine::AssetBundle>, std::less<>>& AssetBundles()
        const {
        return assetBundles;
    }
    const std::map<std::string, std::shared_ptr<const engine::Sprite>, std::less<>>& SpriteAssets()
        const {
        return spriteAssets;
    }
    // Whether a name is registered (as an image or as none).
    bool HasSpriteAsset(std::string_view name) const { return spriteAssets.count(name) != 0; }
    // The registered image of a name, or none.
    std::shared_ptr<const engine::Sprite> FindSprite(std::string_view name) const;

    // Listeners of new image registrations.
    int AddNewSpriteListener(std::function<void()> listener);
    void RemoveNewSpriteListener(int id);

    // An image file's bytes as an image of the whole picture, pivot at its centre, 100 pixels
    // a world unit; none (with the reason logged) when the bytes are not an image.
    static std::shared_ptr<const engine::Sprite> GenerateSpriteFromRawImage(
        std::span<const uint8_t> data, std::string name = "image");
    // `size` bytes at `offset` of a file, as an asset's location says; an error (never a read
    // past the end) when the range is not inside the file.
    static engine::Result<std::vector<uint8_t>> ReadFilePart(const std::string& path,
                                                             int64_t offset, int64_t size);

    void Awake() override;
    void OnDestroy() override;

  private:
    std::map<std::string, std::shared_ptr<engine::AssetBundle>, std::less<>> assetBundles;
    std::map<std::string, std::shared_ptr<const engine::Sprite>, std::less<>> spriteAssets;
    std::vector<std::pair<int, std::function<void()>>> newSpriteEvent;
    int nextListener = 1;
    static GameAssetManager* instance;
};

}  // namespace pigmora
