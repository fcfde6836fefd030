/*
 * Keeps bundles and images in two maps keyed by name, where the first entry for a name wins.
 * UseStreamingFolder builds the name lists from disk, ReadFilePart and GenerateSpriteFromRawImage
 * turn file bytes into images, and the Add methods store what was loaded. Lookups give null for an
 * unknown name, and only GetAssetBundleForName also asks the pack list controller for a download.
 * The maps and the listener list have no lock, so callers must not change them from several
 * threads at once.
 */
#include "game/assets/GameAssetManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/io/Log.h"
#include "game/assets/AssetPacks.h"

namespace pigmora {

GameAssetManager* GameAssetManager::instance = nullptr;

GameAssetManager* GameAssetManager::GetInstance() {
    return instance;
}

// A second component leaves the pointer alone, and OnDestroy clears it only for its owner, so
// destroying the spare does not unregister the first.
void GameAssetManager::Awake() {
    if (instance != nullptr && instance != this) {
        engine::Debug::LogWarning("A second GameAssetManager is not used; the first one stays");
        return;
    }
    instance = this;
}

void GameAssetManager::OnDestroy() {
    if (instance == this) {
        instance = nullptr;
    }
}

void GameAssetManager::UseStreamingFolder() {
    // The set merges the three sources without duplicates and sorts them. Expected and required
    // names go in even without a file, so a bundle that is both required and present is listed
    // once.
    std::set<std::string> names(expectedAssetBundleNames.begin(), expectedAssetBundleNames.end());
    names.insert(requiredAssetBundleNames.begin(), requiredAssetBundleNames.end());
    for (const std::string& path : engine::BundleFolder::List()) {
        names.insert(std::filesystem::path(path).filename().string());
    }
    installtimeAssetPackNameList.assign(names.begin(), names.end());
    discreteAssetNameList.clear();
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(engine::BundleFolder::Path(), ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".png") {
            discreteAssetNameList.push_back(entry.path().filename().string());
        }
    }
    // Directory order is unspecified, so sorting makes the list the same on each run.
    std::sort(discreteAssetNameList.begin(), discreteAssetNameList.end());
}

std::vector<std::string> GameAssetManager::GetAssetPackNameList() const {
    std::vector<std::string> out = installtimeAssetPackNameList;
    out.insert(out.end(), fastfollowAssetPackNameList.begin(), fastfollowAssetPackNameList.end());
    out.insert(out.end(), ondemandAssetPackNameList.begin(), ondemandAssetPackNameList.end());
    return out;
}

std::shared_ptr<engine::AssetBundle> GameAssetManager::FindAssetBundle(
    std::string_view assetBundleName) const {
    auto it = assetBundles.find(assetBundleName);
    return it == assetBundles.end() ? nullptr : it->second;
}

std::shared_ptr<engine::AssetBundle> GameAssetManager::GetAssetBundleForName(
    std::string_view assetBundleName) {
    auto it = assetBundles.find(assetBundleName);
    if (it != assetBundles.end()) {
        return it->second;
    }
    // The bundle name doubles as the pack name. Null is returned even when a download starts, so
    // the caller has to look again after the bundle is registered.
    if (AssetPackListController* packs = AssetPackListController::GetInstance()) {
        packs->DownloadAssetPack(assetBundleName);
    }
    return nullptr;
}

engine::Result<std::vector<uint8_t>> GameAssetManager::ReadFilePart(const std::string& path,
                                                                    int64_t offset, int64_t size) {
    // Ruling out negative values first makes the unsigned casts below valid, and the upper limit
    // on size bounds the buffer allocated later.
    if (offset < 0 || size <= 0 ||
        size > static_cast<int64_t>(engine::AssetBundle::MAX_ENTRY_BYTES)) {
        return engine::Error{"offset " + std::to_string(offset) + " and size " +
                             std::to_string(size) + " are out of range"};
    }
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(path, ec);
    if (ec) {
        return engine::Error{"'" + path + "' cannot be read"};
    }
    // Subtracting from the file size avoids the overflow that offset + size could cause. In a file
    // of 100 bytes, offset 90 leaves 10, so a size of 20 is refused and a size of 10 passes.
    if (static_cast<uint64_t>(offset) > fileSize ||
        static_cast<uint64_t>(size) > fileSize - static_cast<uint64_t>(offset)) {
        return engine::Error{std::to_string(size) + " bytes at " + std::to_string(offset) +
                             " are past the end of '" + path + "' (" + std::to_string(fileSize) +
                             " bytes)"};
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (!in || !in.seekg(offset) || !in.read(reinterpret_cast<char*>(out.data()), size)) {
        return engine::Error{"'" + path + "' cannot be read"};
    }
    return out;
}

void GameAssetManager::AddAssetBundle(const std::string& assetBundleName,
                                      std::shared_ptr<engine::AssetBundle> assetBundle) {
    if (assetBundles.count(assetBundleName) != 0) {
        engine::Debug::LogWarning("Asset bundle " + assetBundleName +
                                  " is registered already; the first one is kept");
        return;
    }
    assetBundles.emplace(assetBundleName, std::move(assetBundle));
}

void GameAssetManager::AddSpriteAsset(const std::string& spriteAssetPath,
                                      std::shared_ptr<const engine::Sprite> newSprite) {
    if (spriteAssets.count(spriteAssetPath) != 0) {
        engine::Debug::LogWarning("Image " + spriteAssetPath +
                                  " is registered already; the first one is kept");
        return;
    }
    // A null image is stored too: HasSpriteAsset then says true while FindSprite gives null.
    // Storing comes before the calls, so listeners can already find the new entry.
    spriteAssets.emplace(spriteAssetPath, std::move(newSprite));
    // The loop runs over a copy because a listener may add or remove listeners, which would
    // invalidate iterators into newSpriteEvent. One removed during the round is therefore still
    // called in it, and one added waits for the next image.
    auto listeners = newSpriteEvent;
    for (auto& [id, fn] : listeners) {
        fn();
    }
}

std::shared_ptr<const engine::Sprite> GameAssetManager::FindSprite(std::string_view name) const {
    auto it = spriteAssets.find(name);
    return it == spriteAssets.end() ? nullptr : it->second;
}

int GameAssetManager::AddNewSpriteListener(std::function<void()> listener) {
    // Ids count up and are not handed out again after a removal, so an old id cannot remove a
    // newer listener.
    int id = nextListener++;
    newSpriteEvent.emplace_back(id, std::move(listener));
    return id;
}

void GameAssetManager::RemoveNewSpriteListener(int id) {
    newSpriteEvent.erase(std::remove_if(newSpriteEvent.begin(), newSpriteEvent.end(),
                                        [id](const auto& l) { return l.first == id; }),
                         newSpriteEvent.end());
}

// The bytes are copied into a vector for the decoder, so the caller's buffer is not handed over.
// At 100 pixels a unit, a picture 250 pixels wide spans 2.5 units.
std::shared_ptr<const engine::Sprite> GameAssetManager::GenerateSpriteFromRawImage(
    std::span<const uint8_t> data, std::string name) {
    auto texture =
        engine::Texture::FromEncoded(std::vector<uint8_t>(data.begin(), data.end()), name);
    if (!texture) {
        engine::Debug::LogError("Image " + name + " cannot be read: " + texture.GetError().message);
        return nullptr;
    }
    return engine::Sprite::FromTexture(*texture, 100.0f);
}

}  // namespace pigmora
