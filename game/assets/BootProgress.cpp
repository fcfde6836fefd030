/*
 * Polls the bootstrap in each LateUpdate and turns its state and item counts into a bar fill, a
 * status line and an error panel. It stores no progress of its own: the values already in the
 * widgets act as the memory, so the bar does not fall back and the error text is fitted again only
 * when its message changes. Retry hands over to GameBootstrap.
 */
#include "game/assets/BootProgress.h"

#include <algorithm>

#include "engine/ui/Components.h"
#include "game/assets/AssetBundleBootstrap.h"

namespace pigmora {
namespace {

// A reason of any length stays inside its box: the type gets smaller until it fits.
void FitText(engine::UIText& text) {
    constexpr float SMALLEST = 18.0f;
    // Each pass takes off a tenth, and the lower bound ends the loop even if the text is still too
    // tall: 19 would become 17.1, is raised to 18, and the loop stops.
    while (text.style.size > SMALLEST && text.PreferredSize().y > text.size.y) {
        text.style.size = std::max(SMALLEST, text.style.size * 0.9f);
    }
}

}  // namespace

void BootProgress::LateUpdate() {
    GameBootstrap* boot = GameBootstrap::Find();
    const AssetBundleBootstrap* b = boot != nullptr ? boot->Bootstrap() : nullptr;
    if (b == nullptr) {
        return;
    }
    using State = AssetBundleBootstrap::LoadingSceneState;
    // A total of zero counts as no progress, which avoids a division by zero.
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
            // With 5 of 10 items loaded, this gives 0.65.
            done = 0.3f + 0.7f * part;
            break;
        case State::LOADING_COMPLETE:
            done = 1.0f;
            break;
        case State::LOADING_ERROR:
            break;
    }
    if (engine::UIImage* image = bar.Get()) {
        // Taking the larger value keeps the bar where it was on LOADING_ERROR, which leaves done
        // at 0.
        image->fillAmount = std::max(image->fillAmount, std::clamp(done, 0.0f, 1.0f));
    }
    const bool stopped = b->State() == State::LOADING_ERROR;
    if (engine::UIText* text = status.Get()) {
        text->text = !stopped ? "Loading..." : errorPanel ? "" : "Cannot start: " + b->Problem();
    }
    if (engine::GameObject* panel = errorPanel.Get()) {
        if (panel->ActiveSelf() != stopped) {
            panel->SetActive(stopped);
        }
    }
    if (engine::UIText* text = errorText.Get(); text != nullptr && stopped) {
        std::string message = "Cannot start: " + b->Problem() + ".";
        if (text->text != message) {
            text->text = std::move(message);
            FitText(*text);
        }
    }
}

void BootProgress::Retry() {
    GameBootstrap::Retry();
}

void BootProgress::Register() {
    engine::ui::Components::Register<BootProgress>("BootProgress")
        .Field("bar", &BootProgress::bar)
        .Field("status", &BootProgress::status)
        .Field("errorPanel", &BootProgress::errorPanel)
        .Field("errorText", &BootProgress::errorText)
        .Method("Retry", &BootProgress::Retry);
}

}  // namespace pigmora
