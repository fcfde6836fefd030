#pragma once
// Where the UI framework gets its images, sounds and templates: from providers the game sets
// (its asset registry). A reference is "bundle/name" (an asset of a bundle) or a bare name
// (an image registered by name). Without a provider, or when the provider has nothing yet,
// the answer is none: a missing image draws nothing.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/io/Result.h"
#include "engine/render/Texture.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

class UIAssets {
  public:
    // `bundle` is empty for a bare name.
    using SpriteProvider = std::function<std::shared_ptr<const Sprite>(std::string_view bundle,
                                                                       std::string_view name)>;
    using ClipProvider = std::function<std::shared_ptr<const AudioClip>(std::string_view bundle,
                                                                        std::string_view name)>;
    // The JSON document of a template asset, and where it comes from (for messages); none when
    // there is no such template (yet).
    struct TemplateDocument {
        nlohmann::json document;
        std::string origin;
    };
    using TemplateProvider = std::function<std::optional<TemplateDocument>(std::string_view name)>;

    static void SetSpriteProvider(SpriteProvider provider);
    static void SetClipProvider(ClipProvider provider);
    static void SetTemplateProvider(TemplateProvider provider);
    static void ClearProviders();

    static std::shared_ptr<const engine::Sprite> LoadSprite(std::string_view reference);
    static std::shared_ptr<const AudioClip> LoadClip(std::string_view reference);

    // A layout template by name: one a scene layout registered, else one from the provider
    // (read, checked and cached on first use). A bad template document is logged once.
    static Result<std::shared_ptr<const LayoutSpec>> TemplateSpec(std::string_view name);
    // The same as an engine template (built with Instantiate), or null.
    static const Template* FindTemplate(std::string_view name);
    // Registers a checked template under its name: as a layout template and an engine template.
    static const Template* RegisterTemplate(std::string name,
                                            std::shared_ptr<const LayoutSpec> desc,
                                            const ElementSpec* root);
    // Forgets cached templates (a new run, tests).
    static void ClearTemplates();
};

}  // namespace engine::ui
