/*
 * Polls the ad network once a frame and turns the change between an ad showing and none into
 * opening or closing a cover over the game. AdViewHost::Update drives both: Open runs when an ad
 * appears and CloseView when it is gone, with covering as the latch between them. The close button
 * only asks the network to end the ad; the cover goes in a later Update that finds nothing
 * showing.
 */
#include "game/ui/AdView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"

namespace pigmora {
namespace {

sdk::AdNetwork* Network() {
    sdk::Sdk* s = ServicesManager::Sdk();
    return s != nullptr ? s->ads.get() : nullptr;
}

}  // namespace

void AdView::Close() {
    if (sdk::AdNetwork* network = Network()) {
        network->CloseShowing();
    }
}

void AdViewHost::Ensure() {
    if (engine::GameObject::Find(OBJECT_NAME) != nullptr) {
        return;
    }
    engine::GameObject* host = engine::GameObject::Create(OBJECT_NAME);
    host->AddComponent<AdViewHost>();
    engine::SceneManager::DontDestroyOnLoad(host);
}

void AdViewHost::Update() {
    sdk::AdNetwork* network = Network();
    auto showing = network != nullptr ? network->Showing() : std::nullopt;
    if (!showing) {
        if (covering) {
            CloseView();
        }
        return;
    }
    if (!covering) {
        Open(showing->format == sdk::AdFormat::REWARDED);
    }
    AdView* v = view.Get();
    if (v == nullptr) {
        return;
    }
    if (engine::UIText* text = v->countdown.Get()) {
        if (showing->durationSeconds > 0) {
            // An ad past its stated length shows 0 rather than a negative number.
            const double left = std::max(0.0, showing->durationSeconds - showing->elapsedSeconds);
            // Rounded up, so 4.2 seconds left reads 5 and 0 appears only at the end. The 1e-9
            // keeps floating-point noise from adding a second: 3.0000000001 reads 3, not 4.
            text->text = std::to_string(static_cast<int>(std::ceil(left - 1e-9)));
        } else {
            text->text = "";
        }
    }
}

void AdViewHost::Open(bool rewarded) {
    const engine::Template* tmpl = AssetLoadHelper::LoadTemplateFromBundle(
        AssetLoadHelper::TEMPLATES_BUNDLE, AdView::TEMPLATE_NAME);
    engine::Engine& e = engine::Engine::Get();
    // Set before anything can fail. Otherwise a missing template would make Update call Open again
    // on the next frame, and that call would store 0 in pausedFrom.
    covering = true;
    pausedFrom = e.timeScale;
    e.timeScale = 0.0f;
    if (tmpl == nullptr) {
        engine::Debug::LogWarning("The ad view's template is not available; the ad plays unseen");
        view = nullptr;
        return;
    }
    engine::GameObject* object = engine::Instantiate(*tmpl, Owner());
    AdView* v = object != nullptr ? object->GetComponentInChildren<AdView>(true) : nullptr;
    if (v == nullptr) {
        engine::Debug::LogWarning("The ad view's template has no AdView component");
        if (object != nullptr) {
            engine::Destroy(object);
        }
        return;
    }
    if (engine::UIText* heading = v->heading.Get()) {
        heading->text = rewarded ? "Watch to the end for your reward" : "Advertisement";
    }
    view = v;
}

void AdViewHost::CloseView() {
    if (AdView* v = view.Get()) {
        engine::Destroy(v->Owner());
    }
    view.Reset();
    covering = false;
    // Back to the time scale the ad interrupted, unless something else has set one since.
    engine::Engine& e = engine::Engine::Get();
    if (e.timeScale == 0.0f) {
        e.timeScale = pausedFrom;
    }
}

void AdViewHost::OnDestroy() {
    view.Reset();
}

}  // namespace pigmora
