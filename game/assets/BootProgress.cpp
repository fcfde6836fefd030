/*
 * Turns the bootstrap's state and item counts into a bar fill and a status line, reading the
 * bootstrap afresh on each update and leaving both widgets alone while there is none.
 */
#include "game/assets/BootProgress.h"

#include <algorithm>

#include "engine/ui/Components.h"
#include "game/assets/AssetBundleBootstrap.h"

namespace pigmora {

void BootProgress::Update() {
    GameBootstrap* boot = GameBootstrap::Find();
    const AssetBundleBootstrap* b = boot != nullptr ? boot->Bootstrap() : nullptr;
    if (b == nullptr) {
        return;
    }
    using State = AssetBundleBootstrap::LoadingSceneState;
    // The cast forces a float division, and a total of zero counts as no progress. With 3 of 4
    // items loaded the part is 0.75, which gives 0.225 while bundles load and 0.825 while assets
    // load.
    float part = b->TotalItemsToLoad() > 0
                     ? static_cast<float>(b->CurrentItemsLoaded()) / b->TotalItemsToLoad()
                     : 0.0f;
    float done = 0.0f;
    switch (b->State()) {
        case State::LOADING_STARTUP:
            done = 0.0f;
            break;
        case State::LOADING_ASSETBUNDLES:
            done = 0.3f * part;  // reading the bundles is most of the wait
            break;
        case State::LOADING_DISCRETE:
            done = 0.3f;
            break;
        case State::LOADING_ASSETS:
            done = 0.3f + 0.7f * part;
            break;
        case State::LOADING_COMPLETE:
            done = 1.0f;
            break;
        case State::LOADING_ERROR:
            break;
    }
    // Taking the maximum keeps the bar from moving back, so in the error state, where done is 0,
    // it stays where it was.
    if (engine::UIImage* image = bar.Get()) {
        image->fillAmount = std::max(image->fillAmount, std::clamp(done, 0.0f, 1.0f));
    }
    if (engine::UIText* text = status.Get()) {
        text->text = b->Problem().empty() ? "Loading..." : "Cannot start: " + b->Problem();
    }
}

void BootProgress::Register() {
    engine::ui::Components::Register<BootProgress>("BootProgress")
        .Field("bar", &BootProgress::bar)
        .Field("status", &BootProgress::status);
}

}  // namespace pigmora
