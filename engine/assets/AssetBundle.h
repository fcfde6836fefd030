#pragma once
// Asset bundles: zip archives with a "manifest.json" that names every asset in them:
//
//   { "name": "cube", "format": 1, "assets": [
//       { "name": "Blue_block", "type": "sprite", "file": "sprites/Blue_block.png",
//         "rect": [0, 0, 128, 128], "pivot": [0.5, 0.5], "pixelsPerUnit": 128,
//         "border": [0, 0, 0, 0] },
//       { "name": "DM-CGS-01", "type": "sound", "file": "sounds/DM-CGS-01.wav" },
//       { "name": "GenericPopup", "type": "template", "file": "templates/GenericPopup.json" } ] }
//
// Several sprites may share one image (an atlas); `rect` (top-left origin, texture pixels)
// defaults to the whole image, `pivot` to the centre. A bundle is checked when opened (its
// directory, manifest, names, files present); a bundle file is read where it lies, an asset's
// bytes when the asset is first loaded (a bundle made from memory keeps those bytes); assets
// are decoded on first load and kept. Anything wrong (a missing, truncated or foreign file, a bad
// manifest, an asset that does not decode) is an error value with a message, never a crash.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/io/Result.h"
#include "engine/render/Texture.h"

typedef struct zip zip_t;

namespace engine {

enum class AssetType : uint8_t { SPRITE, SOUND, TEMPLATE, DATA };

const char* AssetTypeName(AssetType type);

// A template asset: a named JSON document (layouts and popups the UI framework builds).
struct TemplateAsset {
    std::string name;
    nlohmann::json document;
};

class AssetBundle {
  public:
    // A bundle's file, and the sum of its files unpacked, are at most this.
    static constexpr size_t MAX_BUNDLE_BYTES = 512u << 20;
    static constexpr size_t MAX_ENTRY_BYTES = 128u << 20;

    static Result<std::shared_ptr<AssetBundle>> LoadFromFile(const std::string& path);
    static Result<std::shared_ptr<AssetBundle>> LoadFromMemory(std::vector<uint8_t> bytes,
                                                               std::string origin = "memory");
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& Name() const { return name_; }
    // Every asset name, in manifest order.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;
    // The type of a named asset; an error when there is none.
    Result<AssetType> TypeOf(std::string_view name) const;

    Result<std::shared_ptr<const Sprite>> LoadSprite(std::string_view name);
    Result<std::shared_ptr<const AudioClip>> LoadAudioClip(std::string_view name);
    Result<std::shared_ptr<const TemplateAsset>> LoadTemplate(std::string_view name);
    // The raw bytes of any asset's file.
    Result<std::vector<uint8_t>> LoadBytes(std::string_view name);

  private:
    struct Entry {
        std::string name;
        AssetType type;
        std::string file;
        bool hasRect = false;
        RectInt rect;
        Vector2 pivot{0.5f, 0.5f};
        float pixelsPerUnit = 100.0f;
        SpriteBorder border;
    };
    AssetBundle() = default;
    Status ReadManifest();
    Result<std::vector<uint8_t>> ReadFile(const std::string& file) const;
    const Entry* Find(std::string_view name) const;
    Result<std::shared_ptr<const Texture>> TextureFor(const std::string& file);

    std::string origin_;
    std::string name_;
    std::vector<uint8_t> bytes_;
    zip_t* zip_ = nullptr;
    std::vector<Entry> entries_;
    std::map<std::string, size_t, std::less<>> index_;
    std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites_;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
    std::map<std::string, std::shared_ptr<const TemplateAsset>, std::less<>> templates_;
};

// Where the built bundles are: set by BundleFolder::Set (the --bundle-dir option), else
// $PIGMORA_BUNDLE_DIR, else "content/bundles" beside the executable's folder (the build and
// install layouts), else the build tree's folder.
class BundleFolder {
  public:
    static std::string Path();
    static void Set(std::string path);
    // Every bundle file in the folder (files are named after their bundle, without an
    // extension: "cube", "music", "templates"), sorted by name.
    static std::vector<std::string> List();
};

}  // namespace engine
