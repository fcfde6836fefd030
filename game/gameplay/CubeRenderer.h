#pragma once
// The look of one block, on a child of the block object, driving four children by index:
// 0 the halo (a soft light behind the block), 1 the overlay (the required mark or the power
// icon), 2 the block image, 3 the landing image (never shown: the landing-site marker is off).
// The block fades in from transparent when it spawns. A missing sprite or child draws nothing.

#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "game/core/CubeColor.h"

namespace engine {
class GameObject;
}

namespace pigmora {

class CubeRenderer : public engine::Component {
  public:
    static constexpr float FADE_IN_TIME = 3.0f;
    // The GREY colour's tint of the white block.
    static engine::Color TintFor(CubeColor color);

    void StartFadeIn();
    void UpdateColor(CubeColor color);
    void UpdateRenderer(bool neededForWin, bool powered, CubeColor color);
    void SetHaloActive(engine::Vector3 scale, engine::Color color);
    void ChangeHaloAlpha(float amount);
    void DisableRenderer();

    // Builds the four children on the renderer's object, as the block template has them.
    static void BuildChildren(engine::GameObject& rendererObject);

    void Awake() override;
    // Advances the fade-in by a frame's time. The block drives it from its own frame work
    // while a fade runs, so that a field of resting blocks costs one frame call per block.
    void StepFade(float dt);
    bool Fading() const { return colorLerpTime != -1.0f; }

    CubeColor myColor = CubeColor::BLUE;
    engine::Color targetColor = engine::Color::White();
    float colorLerpTime = -1.0f;  // seconds into the fade-in; -1 when none runs
    // What the block shows, as last set.
    bool visible = true;
    bool showsRequiredMark = false;
    bool showsPowerMark = false;
    bool haloActive = false;
    engine::Vector3 haloScale{1, 1, 1};
    engine::Color haloColor = engine::Color::White();

    engine::Handle<engine::SpriteRenderer> m_halo;
    engine::Handle<engine::SpriteRenderer> m_overlay;
    engine::Handle<engine::SpriteRenderer> m_blockImage;
    engine::Handle<engine::SpriteRenderer> m_landingImage;

  private:
    void CacheChildren();
    void ShowHalo();
};

}  // namespace pigmora
