/*
 * Draws one sucker by setting sprites, tints and scales on three child sprite renderers found by
 * index. Cache() fills the handles and runs again at the start of the calls that use them, so
 * these also work before Awake. SetToEmptyVisuals and HoldingBlockColor switch between the two
 * looks and record what is shown, while SetFlipX mirrors the art and shifts the object sideways to
 * match.
 */
#include "game/gameplay/SuckerRenderer.h"

#include "engine/scene/GameObject.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/FieldArt.h"
#include "game/core/Constants.h"
#include "game/gameplay/CubeRenderer.h"
#include "game/gameplay/GraphicsQualityController.h"

namespace pigmora {
namespace {

engine::SpriteRenderer* RendererOf(engine::GameObject* o, size_t child) {
    if (o == nullptr || child >= o->ChildCount()) {
        return nullptr;
    }
    return o->GetChild(child)->GetComponent<engine::SpriteRenderer>();
}

}  // namespace

// The order of creation matters: Cache() reads halo, body and nozzle light as children 0, 1 and 2,
// so root must have no children yet.
void SuckerRenderer::BuildChildren(engine::GameObject& root) {
    engine::GameObject* halo = engine::GameObject::Create("Halo", &root);
    auto& h = halo->AddComponent<engine::SpriteRenderer>();
    h.sortingOrder = 2;
    h.additive = true;
    halo->SetActive(false);
    engine::GameObject* body = engine::GameObject::Create("Body", &root);
    body->AddComponent<engine::SpriteRenderer>().sortingOrder = 3;
    engine::GameObject* light = engine::GameObject::Create("NozzleLight", &root);
    auto& l = light->AddComponent<engine::SpriteRenderer>();
    l.sortingOrder = 4;
    l.additive = true;
    l.color = engine::Color{1.0f, 0.85f, 0.55f, 0.35f};
    light->SetLocalPosition({0.95f, 0, 0});
    light->SetLocalScale({0.45f, 0.9f, 1});
}

void SuckerRenderer::Cache() {
    engine::GameObject* o = Owner();
    if (!halo_) {
        halo_ = RendererOf(o, 0);
    }
    if (!body_) {
        body_ = RendererOf(o, 1);
    }
    if (!second_) {
        second_ = RendererOf(o, 2);
    }
}

void SuckerRenderer::Awake() {
    Cache();
    if (engine::SpriteRenderer* h = halo_.Get()) {
        h->sprite = FieldArt::halo;
    }
    if (engine::SpriteRenderer* s = second_.Get()) {
        s->sprite = FieldArt::halo;
    }
    // A held block may have been shown before Awake; its sprite must not be replaced by the empty
    // one.
    if (engine::SpriteRenderer* b = body_.Get(); b != nullptr && !holding) {
        b->sprite = SuckerAssets::emptySucker;
    }
}

void SuckerRenderer::Start() {
    // A renderer nobody flipped applies its own setting.
    if (!flipXSet) {
        SetFlipX(flipX);
    }
}

void SuckerRenderer::SetFlipX(bool flip) {
    // The flipXSet test lets the first call through even when flip equals the default false, since
    // the object's offset below still has to be set.
    if (flipXSet && flipX == flip) {
        return;
    }
    Cache();
    flipX = flip;
    flipXSet = true;
    for (engine::SpriteRenderer* r : {body_.Get(), second_.Get()}) {
        if (r != nullptr) {
            r->flipX = flip;
        }
    }
    Owner()->SetLocalPosition({flip ? 0.5f : -0.5f, 0, 0});
    // Child 2 stands on the other side when mirrored, and back where it was when not.
    if (engine::SpriteRenderer* s = second_.Get(); s != nullptr && flip != secondMirrored_) {
        // With the built x of 0.95 a flip gives -0.95 and flipping back gives 0.95 again;
        // secondMirrored_ keeps x from being negated twice for the same side.
        engine::Vector3 p = s->Owner()->LocalPosition();
        s->Owner()->SetLocalPosition({-p.x, p.y, 0});
        secondMirrored_ = flip;
    }
}

void SuckerRenderer::SetToEmptyVisuals() {
    Cache();
    holding = false;
    haloActive = false;
    if (engine::SpriteRenderer* h = halo_.Get()) {
        h->Owner()->SetActive(false);
    }
    if (engine::SpriteRenderer* b = body_.Get()) {
        b->sprite = SuckerAssets::emptySucker;
        b->color = engine::Color::White();
    }
}

void SuckerRenderer::HoldingBlockColor(CubeColor color, bool isPowered) {
    Cache();
    holding = true;
    heldColor = color;
    heldPowered = isPowered;
    if (engine::SpriteRenderer* b = body_.Get()) {
        b->sprite = SuckerAssets::GetSpriteForColor(color);
        b->color = CubeRenderer::TintFor(color);
    }
    haloActive = GraphicsQualityController::ShouldUseEffect(
        GraphicsQualityController::EffectType::SUCKER_LIGHT);
    if (engine::SpriteRenderer* h = halo_.Get()) {
        // A halo ruled out by the graphics settings is still scaled and coloured, only left
        // inactive.
        h->Owner()->SetActive(haloActive);
        float s = isPowered ? 3.0f : 2.0f;
        h->Owner()->SetLocalScale({s, s, 1});
        h->color = Constants::ColorOf(color).WithAlpha(0.8f);
        if (!h->sprite) {
            h->sprite = FieldArt::halo;
        }
    }
}

}  // namespace pigmora
