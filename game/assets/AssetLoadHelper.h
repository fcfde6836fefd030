#pragma once
// Simple look-ups of one named asset in one named bundle of the asset registry, and the popup
// factory. Every look-up answers none when the bundle (or the asset) is not there: callers
// treat none as "not available yet".

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"
#include "engine/scene/Templates.h"

namespace engine::ui {
class Popup;
}

namespace pigmora {

class AssetLoadHelper {
  public:
    static constexpr const char* TEMPLATES_BUNDLE = "templates";

    static bool IsBundleReady(std::string_view bundleName);
    static std::shared_ptr<const engine::Sprite> LoadSpriteFromBundle(std::string_view bundleName,
                                                                      std::string_view asset);
    static std::shared_ptr<const engine::AudioClip> LoadAudioClipFromBundle(
        std::string_view bundleName, std::string_view asset);
    // A template asset as a template of the engine (made with Instantiate).
    static const engine::Template* LoadTemplateFromBundle(std::string_view bundleName,
                                                          std::string_view asset);
    // Makes a popup from a popup template of a bundle, on the canvas the template names, with
    // the popup name given. It is not shown: the caller sets it up and shows it. None, with the
    // reason logged, when the template is missing or not a popup; callers check.
    static engine::ui::Popup* LoadAndInstantiateUIPopup(std::string_view bundleName,
                                                        std::string_view asset,
                                                        std::string popupName);

    // Lets the UI framework draw the registry's images, play its sounds and build the
    // templates of the bundle "templates".
    static void InstallUIProviders();
};

}  // namespace pigmora
