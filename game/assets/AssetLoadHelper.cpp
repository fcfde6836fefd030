/*
 * Finds sprites, sounds and templates by bundle and asset name through the asset manager, and
 * connects the UI framework to the same look-ups. A bundle that is not registered gives null
 * without a log entry, except when a popup is asked for, while an asset that fails in a registered
 * bundle is logged. Templates of TEMPLATES_BUNDLE are resolved by UIAssets, which calls back into
 * the provider installed here; those of other bundles are parsed and registered with UIAssets
 * first, so that a popup can then be created by name.
 */
#include "game/assets/AssetLoadHelper.h"

#include <set>

#include "engine/io/Log.h"
#include "engine/ui/Popup.h"
#include "engine/ui/UIAssets.h"
#include "game/assets/GameAssetManager.h"

namespace pigmora {
namespace {

// Null both when there is no asset manager and when the bundle is not registered. The shared
// pointer keeps the bundle alive while the caller reads from it.
std::shared_ptr<engine::AssetBundle> Bundle(std::string_view name) {
    GameAssetManager* registry = GameAssetManager::GetInstance();
    return registry != nullptr ? registry->GetAssetBundleForName(name) : nullptr;
}

// A missing asset of a bundle that is there is a content mistake: said once per asset.
void MissingOnce(std::string_view bundle, std::string_view asset, const std::string& why) {
    // Kept for the life of the program. The key joins both names, so the same asset name missing
    // from two bundles is reported once for each, and repeated look-ups stay quiet.
    static std::set<std::string, std::less<>> told;
    std::string key = std::string(bundle) + "/" + std::string(asset);
    if (told.insert(key).second) {
        engine::Debug::LogWarning(why);
    }
}

}  // namespace

bool AssetLoadHelper::IsBundleReady(std::string_view bundleName) {
    return Bundle(bundleName) != nullptr;
}

std::shared_ptr<const engine::Sprite> AssetLoadHelper::LoadSpriteFromBundle(
    std::string_view bundleName, std::string_view asset) {
    auto bundle = Bundle(bundleName);
    if (!bundle) {
        return nullptr;
    }
    auto sprite = bundle->LoadSprite(asset);
    if (!sprite) {
        MissingOnce(bundleName, asset, sprite.GetError().message);
        return nullptr;
    }
    return *sprite;
}

std::shared_ptr<const engine::AudioClip> AssetLoadHelper::LoadAudioClipFromBundle(
    std::string_view bundleName, std::string_view asset) {
    auto bundle = Bundle(bundleName);
    if (!bundle) {
        return nullptr;
    }
    auto clip = bundle->LoadAudioClip(asset);
    if (!clip) {
        MissingOnce(bundleName, asset, clip.GetError().message);
        return nullptr;
    }
    return *clip;
}

// The pointer is null if any step fails: finding the bundle, loading the asset, parsing it, or
// finding that it is a template.
const engine::Template* AssetLoadHelper::LoadTemplateFromBundle(std::string_view bundleName,
                                                                std::string_view asset) {
    if (bundleName == TEMPLATES_BUNDLE) {
        return IsBundleReady(bundleName) ? engine::ui::UIAssets::FindTemplate(asset) : nullptr;
    }
    auto bundle = Bundle(bundleName);
    if (!bundle) {
        return nullptr;
    }
    auto doc = bundle->LoadTemplate(asset);
    if (!doc) {
        MissingOnce(bundleName, asset, doc.GetError().message);
        return nullptr;
    }
    auto desc = engine::ui::Layouts::Parse((*doc)->document,
                                           std::string(bundleName) + "/" + std::string(asset));
    // Two different failures meet here: the document did not parse, or it parsed but is not a
    // template. The parse error may be read only in the first case, which is why the message is
    // chosen by testing desc again.
    if (!desc || !(*desc)->isTemplate) {
        MissingOnce(bundleName, asset,
                    desc ? std::string(bundleName) + "/" + std::string(asset) + " is not a template"
                         : desc.GetError().message);
        return nullptr;
    }
    // Registered under the asset name alone, without the bundle. Each call that gets this far
    // parses and registers the document again.
    return engine::ui::UIAssets::RegisterTemplate(std::string(asset), *desc, &(*desc)->Root());
}

engine::ui::Popup* AssetLoadHelper::LoadAndInstantiateUIPopup(std::string_view bundleName,
                                                              std::string_view asset,
                                                              std::string popupName) {
    // Unlike the plain look-ups, a missing bundle is logged as an error here, on every call.
    if (!IsBundleReady(bundleName)) {
        engine::Debug::LogError("Popup " + popupName + ": the bundle " + std::string(bundleName) +
                                " is not loaded");
        return nullptr;
    }
    if (bundleName == TEMPLATES_BUNDLE) {
        return engine::ui::Popup::Create(asset, std::move(popupName));
    }
    // Called for its effect: it registers the template, which must happen before Create, since
    // Create is given only the asset name and not the bundle.
    if (LoadTemplateFromBundle(bundleName, asset) == nullptr) {
        engine::Debug::LogError("Popup " + popupName + ": no template " + std::string(asset) +
                                " in the bundle " + std::string(bundleName));
        return nullptr;
    }
    return engine::ui::Popup::Create(asset, std::move(popupName));
}

void AssetLoadHelper::InstallUIProviders() {
    engine::ui::UIAssets::SetSpriteProvider(
        [](std::string_view bundle,
           std::string_view name) -> std::shared_ptr<const engine::Sprite> {
            // A request without a bundle name goes to the sprites already loaded into the asset
            // manager. It is fetched on each request, so the providers can be installed before it
            // exists.
            if (bundle.empty()) {
                GameAssetManager* registry = GameAssetManager::GetInstance();
                return registry != nullptr ? registry->FindSprite(name) : nullptr;
            }
            return LoadSpriteFromBundle(bundle, name);
        });
    engine::ui::UIAssets::SetClipProvider([](std::string_view bundle, std::string_view name) {
        return LoadAudioClipFromBundle(bundle, name);
    });
    engine::ui::UIAssets::SetTemplateProvider(
        [](std::string_view name) -> std::optional<engine::ui::UIAssets::TemplateDocument> {
            auto bundle = Bundle(TEMPLATES_BUNDLE);
            // Checked first so that an unknown name is answered quietly with none; only a template
            // that is in the bundle but fails to load is logged as an error.
            if (!bundle || !bundle->Contains(name)) {
                return std::nullopt;
            }
            auto doc = bundle->LoadTemplate(name);
            if (!doc) {
                engine::Debug::LogError(doc.GetError().message);
                return std::nullopt;
            }
            return engine::ui::UIAssets::TemplateDocument{
                (*doc)->document, std::string(TEMPLATES_BUNDLE) + "/" + std::string(name)};
        });
}

}  // namespace pigmora
