/*
 * Draws one block through its child sprites and keeps the state of its fade-in and halo. Setters
 * that may run before Awake look up the children themselves, then write sprites, tints and active
 * flags directly. StartFadeIn resets a timer that StepFade advances until it returns to -1, which
 * ends the fade. Halo changes are stored first and then applied by ShowHalo. UpdateColor has to
 * come before StartFadeIn, because the fade takes its tint from myColor and UpdateColor paints the
 * block in its full tint.
 */
#include "game/gameplay/CubeRenderer.h"

#include <algorithm>

#include "engine/render/DrawList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/FieldArt.h"
#include "game/core/Constants.h"
#include "game/gameplay/GraphicsQualityController.h"

namespace pigmora {
namespace {

// A missing object or child gives null, which leaves the handle empty, and drawing code skips it.
engine::SpriteRenderer* RendererOf(engine::GameObject* o, size_t child) {
    if (o == nullptr || child >= o->ChildCount()) {
        return nullptr;
    }
    return o->GetChild(child)->GetComponent<engine::SpriteRenderer>();
}

engine::Color Lerp(engine::Color a, engine::Color b, float t) {
    // The last fade step usually overshoots, say 3.02 / 3.0; the clamp makes it end on the target
    // colour.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

engine::Color CubeRenderer::TintFor(CubeColor color) {
    return color == CubeColor::GREY ? Constants::ColorOf(CubeColor::GREY) : engine::Color::White();
}

void CubeRenderer::BuildChildren(engine::GameObject& root) {
    struct Part {
        const char* name;
        int order;
        bool additive;
    };
    // Drawn behind to front: the halo, the block, its mark; the landing image below all.
    const Part parts[] = {
        {"Halo", -1, true}, {"Overlay", 1, false}, {"Block", 0, false}, {"Landing", -2, false}};
    // Creation order fixes the index by which CacheChildren finds each child, while the sorting
    // order sets the depth: the overlay is child 1 yet draws over the block, child 2. Reordering
    // the table would bind handles to the wrong sprites.
    for (const Part& p : parts) {
        engine::GameObject* o = engine::GameObject::Create(p.name, &root);
        auto& r = o->AddComponent<engine::SpriteRenderer>();
        r.sortingOrder = p.order;
        r.additive = p.additive;
    }
    root.GetChild(0)->SetActive(false);  // the halo shows only when asked
    root.GetChild(1)->SetActive(false);
    root.GetChild(3)->SetActive(false);
}

// Fills only handles that are still empty, so repeated calls are cheap and a child missing earlier
// is looked for again.
void CubeRenderer::CacheChildren() {
    engine::GameObject* o = Owner();
    if (!m_halo) {
        m_halo = RendererOf(o, 0);
    }
    if (!m_overlay) {
        m_overlay = RendererOf(o, 1);
    }
    if (!m_blockImage) {
        m_blockImage = RendererOf(o, 2);
    }
    if (!m_landingImage) {
        m_landingImage = RendererOf(o, 3);
    }
}

void CubeRenderer::Awake() {
    CacheChildren();
    if (engine::SpriteRenderer* halo = m_halo.Get()) {
        halo->sprite = FieldArt::halo;
    }
}

void CubeRenderer::StartFadeIn() {
    CacheChildren();
    targetColor = TintFor(myColor);
    if (engine::SpriteRenderer* block = m_blockImage.Get()) {
        block->sprite = CubeAssets::GetSpriteForColor(myColor);
        block->color = targetColor.WithAlpha(0.0f);
    }
    colorLerpTime = 0.0f;
}

void CubeRenderer::StepFade(float dt) {
    if (colorLerpTime == -1.0f) {
        return;
    }
    if (engine::SpriteRenderer* block = m_blockImage.Get()) {
        // Read again each step, so a colour change during the fade shows the new sprite.
        block->sprite = CubeAssets::GetSpriteForColor(myColor);
        colorLerpTime += dt;
        // From the colour reached so far: an ease towards the target.
        block->color = Lerp(block->color, targetColor, colorLerpTime / FADE_IN_TIME);
    } else {
        // The timer runs even without a block image; otherwise Fading would stay true and the
        // block could never pause its frame work.
        colorLerpTime += dt;
    }
    if (colorLerpTime >= FADE_IN_TIME) {
        colorLerpTime = -1.0f;
    }
}

void CubeRenderer::UpdateColor(CubeColor color) {
    CacheChildren();
    myColor = color;
    engine::Color tint = TintFor(color);
    SpritePtr sprite = CubeAssets::GetSpriteForColor(color);
    if (engine::SpriteRenderer* block = m_blockImage.Get()) {
        block->sprite = sprite;
        block->color = tint;
    }
    if (engine::SpriteRenderer* landing = m_landingImage.Get()) {
        landing->sprite = sprite;
        landing->color = tint.WithAlpha(0.5f);
        // The landing-site marker stays off.
        landing->Owner()->SetActive(GraphicsQualityController::ShouldShowBlockLandingSite());
    }
}

void CubeRenderer::UpdateRenderer(bool neededForWin, bool powered, CubeColor color) {
    CacheChildren();
    myColor = color;
    engine::SpriteRenderer* overlay = m_overlay.Get();
    // A required block that is also powered shows the required mark only.
    showsRequiredMark = neededForWin;
    showsPowerMark = !neededForWin && powered;
    if (overlay != nullptr) {
        overlay->sprite = neededForWin ? CubeAssets::requiredForWinSprite
                          : powered    ? CubeAssets::GetPowerSpriteForColor(color)
                                       : nullptr;
        // Once DisableRenderer has cleared visible, a later update cannot bring the mark back.
        overlay->Owner()->SetActive((neededForWin || powered) && visible);
    }
    if (neededForWin && GraphicsQualityController::ShouldUseEffect(
                            GraphicsQualityController::EffectType::BLOCK_LIGHT)) {
        SetHaloActive({2, 2, 2}, Constants::ColorOf(color));
    }
}

void CubeRenderer::SetHaloActive(engine::Vector3 scale, engine::Color color) {
    CacheChildren();
    haloActive = true;
    haloScale = scale;
    haloColor = color;
    ShowHalo();
}

// The stored alpha is not clamped; ShowHalo limits only what it draws. Starting from alpha 1,
// CubeScript's steps of -0.03 switch the halo off on the 34th call.
void CubeRenderer::ChangeHaloAlpha(float amount) {
    haloColor.a += amount;
    ShowHalo();
}

void CubeRenderer::ShowHalo() {
    engine::SpriteRenderer* halo = m_halo.Get();
    if (halo == nullptr) {
        return;
    }
    halo->Owner()->SetActive(haloActive && haloColor.a > 0.0f);
    halo->Owner()->SetLocalScale(haloScale);
    halo->color = haloColor.WithAlpha(std::clamp(haloColor.a, 0.0f, 1.0f));
    // Covers a halo that is shown before Awake ran or whose sprite was still empty then.
    if (!halo->sprite) {
        halo->sprite = FieldArt::halo;
    }
}

// The halo is not switched off here, so a cleared block's glow can go on fading through
// ChangeHaloAlpha.
void CubeRenderer::DisableRenderer() {
    CacheChildren();
    visible = false;
    for (engine::SpriteRenderer* r : {m_overlay.Get(), m_blockImage.Get(), m_landingImage.Get()}) {
        if (r != nullptr) {
            r->Owner()->SetActive(false);
        }
    }
}

}  // namespace pigmora
