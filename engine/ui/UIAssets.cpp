/*
 * Resolves sprite, clip and template references through providers that are set at run time, and
 * caches the templates. TemplateSpec parses a document on first use and passes it to
 * RegisterTemplate, which stores the layout and registers an engine template that builds from it.
 * The cache owns the layouts while the registered builders only watch them, so ClearTemplates
 * records the names it drops and FindTemplate does not trust their old builders.
 */
#include "engine/ui/UIAssets.h"

#include <map>
#include <set>

#include "engine/io/Log.h"
#include "engine/ui/Builder.h"

namespace engine::ui {
namespace {

struct State {
    UIAssets::SpriteProvider sprites;
    UIAssets::ClipProvider clips;
    UIAssets::TemplateProvider templates;
    // Checked templates by name, and the names whose documents were bad (logged once).
    std::map<std::string, std::shared_ptr<const LayoutSpec>, std::less<>> descs;
    // Maps the name to its error message, which later calls return without reading the document
    // again.
    std::map<std::string, std::string, std::less<>> bad;
    // Templates whose documents were dropped: their registered builders would build nothing,
    // so the next use reads the document again.
    std::set<std::string, std::less<>> dropped;
};

State& S() {
    static State s;
    return s;
}

// Splits at the first slash only: "ui/icons/gear" gives "ui" and "icons/gear", while "gear" gives
// an empty bundle and "gear". Both views point into ref and live no longer than its text.
std::pair<std::string_view, std::string_view> Split(std::string_view ref) {
    size_t slash = ref.find('/');
    if (slash == std::string_view::npos) {
        return {{}, ref};
    }
    return {ref.substr(0, slash), ref.substr(slash + 1)};
}

}  // namespace

void UIAssets::SetSpriteProvider(SpriteProvider provider) {
    S().sprites = std::move(provider);
}
void UIAssets::SetClipProvider(ClipProvider provider) {
    S().clips = std::move(provider);
}
void UIAssets::SetTemplateProvider(TemplateProvider provider) {
    S().templates = std::move(provider);
}
void UIAssets::ClearProviders() {
    S().sprites = nullptr;
    S().clips = nullptr;
    S().templates = nullptr;
}

std::shared_ptr<const engine::Sprite> UIAssets::LoadSprite(std::string_view reference) {
    if (!S().sprites || reference.empty()) {
        return nullptr;
    }
    auto [bundle, name] = Split(reference);
    return S().sprites(bundle, name);
}

std::shared_ptr<const AudioClip> UIAssets::LoadClip(std::string_view reference) {
    if (!S().clips || reference.empty()) {
        return nullptr;
    }
    auto [bundle, name] = Split(reference);
    return S().clips(bundle, name);
}

const Template* UIAssets::RegisterTemplate(std::string name, std::shared_ptr<const LayoutSpec> desc,
                                           const ElementSpec* root) {
    // The builder keeps a weak reference, so registration alone does not keep the layout alive.
    // The raw root pointer must belong to that layout, and is used only while the lock holds it. A
    // layout that is not a template is not cached below, so its owner has to keep it alive.
    std::weak_ptr<const LayoutSpec> keep = desc;
    if (auto stale = S().dropped.find(name); stale != S().dropped.end()) {
        S().dropped.erase(stale);
    }
    Templates::Register(name, [keep, root](GameObject& object) {
        if (auto layout = keep.lock()) {
            LayoutBuilder::BuildInto(object, layout, *root);
        }
    });
    if (desc->isTemplate) {
        S().descs[name] = std::move(desc);
    }
    return Templates::Find(name);
}

Result<std::shared_ptr<const LayoutSpec>> UIAssets::TemplateSpec(std::string_view name) {
    auto it = S().descs.find(name);
    if (it != S().descs.end()) {
        return it->second;
    }
    if (auto bad = S().bad.find(name); bad != S().bad.end()) {
        return MakeError(bad->second);
    }
    if (!S().templates) {
        return MakeError("no template '" + std::string(name) + "' (no template source is set)");
    }
    auto doc = S().templates(name);
    // Not recorded as bad, so a later call asks the provider again and can find a document that
    // has arrived since.
    if (!doc) {
        return MakeError("no template '" + std::string(name) + "'");
    }
    auto desc = Layouts::Parse(doc->document, doc->origin);
    if (!desc) {
        Debug::LogError(desc.GetError().message);
        S().bad[std::string(name)] = desc.GetError().message;
        return desc.GetError();
    }
    if (!(*desc)->isTemplate) {
        std::string why = doc->origin + ": a template document needs \"template\" and \"root\"";
        Debug::LogError(why);
        S().bad[std::string(name)] = why;
        return MakeError(why);
    }
    std::shared_ptr<const LayoutSpec> s = *desc;
    // Also fills the cache, so the next call for this name returns at the first lookup.
    RegisterTemplate(std::string(name), s, &s->Root());
    return s;
}

const Template* UIAssets::FindTemplate(std::string_view name) {
    if (auto it = S().descs.find(name); it != S().descs.end()) {
        return Templates::Find(name);
    }
    // A dropped name must not reach the Templates lookup below, which would return a builder whose
    // layout may be gone.
    if (auto stale = S().dropped.find(name); stale != S().dropped.end()) {
        S().dropped.erase(stale);
    } else if (const Template* t = Templates::Find(name)) {
        return t;
    }
    auto desc = TemplateSpec(name);
    return desc ? Templates::Find(name) : nullptr;
}

void UIAssets::ClearTemplates() {
    for (const auto& [name, desc] : S().descs) {
        // Names are collected before the cache is cleared, since the engine templates registered
        // under them stay in place.
        S().dropped.insert(name);
    }
    S().descs.clear();
    S().bad.clear();
}

}  // namespace engine::ui
