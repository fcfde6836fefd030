#include "game/gameplay/FieldLooks.h"

#include "engine/render/DrawList.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UIElement.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/FieldArt.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/ParticleEmitter.h"
#include "game/gameplay/SuckerScript.h"
#include "game/levels/WinLoseChecker.h"
#include "game/tutorials/InteractionIndicator.h"
#include "game/tutorials/TutorialMask.h"

namespace pigmora {
namespace {

// Below the sorting orders 1 and 2 given to the sucker and controller particles, so the streams
// and bursts sort in front of walls and floor.
constexpr int WALL_ORDER = -10;
constexpr float FIELD_TOP = 12.0f;  // above the top of the screen

// Position and scale are local to the parent, so the tiles follow a wall or floor that is moved
// later. The object is returned so that the caller can tint it.
engine::GameObject* Tile(engine::GameObject& parent, const FieldArt::SpritePtr& sprite,
                         engine::Vector3 at, engine::Vector3 scale) {
    engine::GameObject* o = engine::GameObject::Create("Tile", &parent);
    o->SetLocalPosition(at);
    o->SetLocalScale(scale);
    auto& r = o->AddComponent<engine::SpriteRenderer>();
    r.sprite = sprite;
    r.sortingOrder = WALL_ORDER;
    return o;
}

// Only records the anchors, size and position; nothing is placed until the caller runs
// ApplyLayout. In this file a full-range anchor pair goes with size 0 to fill the parent, and an
// equal pair goes with a fixed size.
engine::ui::UIElement& Element(engine::GameObject& o, engine::ui::ElementKind kind,
                               engine::Vector2 min, engine::Vector2 max, engine::Vector2 size,
                               engine::Vector2 position = {}) {
    auto& el = o.AddComponent<engine::ui::UIElement>();
    el.kind = kind;
    el.anchorMin = min;
    el.anchorMax = max;
    el.sizeDelta = size;
    el.anchoredPosition = position;
    return el;
}

SoundClip Cube(const char* role, const char* clip) {
    return SoundClip{role, AssetLoadHelper::LoadAudioClipFromBundle("cube", clip)};
}

}  // namespace

// The names inside must agree with each other: the button sends "LevelStart", the event of that
// name restores the time scale to 1 and hides "StartView", and that is the view holding the
// button. If one is renamed alone, the level stays frozen or covered.
const char* const FieldLooks::FALLBACK_LEVEL_LAYOUT = R"({
  "layout": "Level", "timeScale": 0,
  "events": {"LevelStart": [{"timeScale": 1}, {"hide": "StartView"}]},
  "elements": [{"name": "Canvas", "kind": "canvas", "children": [
    {"name": "StartView", "kind": "view", "shown": true, "anchor": "stretch",
     "color": "#00000080", "children": [
       {"name": "PlayButton", "kind": "button", "size": [420, 160], "color": "#3fa34d",
        "onClick": [{"send": "LevelStart"}],
        "label": {"text": "Play", "fontSize": 72, "font": "DejaVuSans-Bold"}}]}]}]
})";

// The emitter and the script are looked up separately, so a sucker that has just one of them still
// gets that half.
void FieldLooks::DressSucker(engine::GameObject& sucker) {
    FieldArt::Initialize();
    if (auto* ps = sucker.GetComponent<ParticleEmitter>()) {
        // A soft stream flowing into the nozzle, which faces +x until a layout turns it.
        ps->rateOverTime = 26.0f;
        ps->startLifetime = 1.0f;
        ps->startSize = 0.24f;
        ps->coneAngle = 20.0f;
        ps->coneRadius = 0.45f;
        ps->shapePosition = {0.5f, 0.0f, 0.0f};
        ps->sprite = FieldArt::particle;
        ps->additive = true;
        ps->trails = true;
        ps->sizeOverLifetime = {0.6f, 1.0f};
        ps->alphaOverLifetime = {0.15f, 1.0f};  // appearing out of the air, gone into the nozzle
        ps->sortingOrder = 1;
        // With the rate and lifetime above, about 26 particles live at once (26 a second for 1
        // second), so the cap leaves plenty of room for a stronger stream.
        ps->maxParticles = 300;
    }
    if (auto* s = sucker.GetComponent<SuckerScript>()) {
        s->suckingSound = Cube("suckingSound", "Suck");
        s->blowingSound = Cube("blowingSound", "Blow");
        s->stuckSound = Cube("stuckSound", "Stuck");
    }
}

void FieldLooks::DressFloor(engine::GameObject& floor) {
    FieldArt::Initialize();
    // The floor's top is 0.25 above its centre: one row of tiles there, and below it the base
    // of the bucket down past the bottom of the screen, darker.
    for (int row = 0; row < 5; ++row) {
        for (int i = 0; i < 10; ++i) {
            // Ten tiles, centred from x -4.5 to 4.5, span ten units around the floor's centre. Row
            // 0 is centred at y -0.25 and row 4 at -4.25, which makes 50 tiles in all.
            engine::GameObject* t =
                Tile(floor, FieldArt::floor, {-4.5f + i, -0.25f - row, 0}, {1, 1, 1});
            if (row > 0) {
                t->GetComponent<engine::SpriteRenderer>()->color = {0.42f, 0.45f, 0.56f, 1.0f};
            }
        }
    }
}

void FieldLooks::DressWall(engine::GameObject& wall) {
    FieldArt::Initialize();
    // From the floor's top (y -6.5 for a wall at 0) up past the top of the screen.
    for (float y = -6.0f; y < FIELD_TOP; y += 1.0f) {
        // Centres run from y -6 to 11, 18 tiles, because 12 itself is excluded; the last one
        // reaches 11.5. Whole steps are exact in float, so the count cannot drift. The x scale of
        // 0.5 makes the wall half a tile wide.
        Tile(wall, FieldArt::wall, {0, y, 0}, {0.5f, 1, 1});
    }
}

void FieldLooks::DressController(engine::GameObject& controller) {
    FieldArt::Initialize();
    if (auto* ps = controller.GetComponent<ParticleEmitter>()) {
        // Bursts and sparkles: bright, adding light, shrinking as they go.
        ps->startLifetime = 0.8f;
        ps->startSize = 0.5f;
        // No steady stream: particles appear only when something emits them explicitly, as the
        // blocks do for their bursts.
        ps->rateOverTime = 0.0f;
        ps->sprite = FieldArt::spark;
        ps->additive = true;
        ps->gravityModifier = 0.15f;
        // The pair is the size factor at birth and at death, so a particle of size 0.5 ends at
        // 0.075. The sucker's pair runs the other way and grows.
        ps->sizeOverLifetime = {1.0f, 0.15f};
        ps->colorBoost = 0.45f;
        ps->sortingOrder = 2;
        // The blocks emit through this one controller, so the cap is shared by all bursts running
        // at the same time.
        ps->maxParticles = 2000;
    }
    if (auto* c = controller.GetComponent<GameControlScript>()) {
        c->matchSound = Cube("matchSound", "Match");
    }
}

void FieldLooks::DressChecker(WinLoseChecker& checker) {
    checker.winSound = Cube("winSound", "Win");
    checker.loseSound = Cube("loseSound", "Lose");
}

void FieldLooks::BuildBackdrop() {
    FieldArt::Initialize();
    using engine::ui::ElementKind;
    engine::GameObject* backdrop = engine::GameObject::Create("Backdrop");
    Element(*backdrop, ElementKind::CANVAS, {0, 0}, {1, 1}, {0, 0});
    auto& canvas = backdrop->AddComponent<engine::UICanvas>();
    canvas.sortingLayer = engine::SortingLayers::BACKGROUND;
    engine::GameObject* background = engine::GameObject::Create("Background", backdrop);
    Element(*background, ElementKind::IMAGE, {0, 0}, {1, 1}, {0, 0});
    auto& bg = background->AddComponent<engine::UIImage>();
    bg.sprite = FieldArt::background;
    // An image whose sprite did not load is switched off, so that no empty rectangle takes its
    // place; the frame below follows the same rule.
    bg.SetEnabled(bg.sprite != nullptr);
    // The bucket: around the walls, from below the floor's top to the top of the field.
    engine::GameObject* frame = engine::GameObject::Create("Frame", backdrop);
    Element(*frame, ElementKind::IMAGE, {0.5f, 0.5f}, {0.5f, 0.5f}, {930, 1500}, {0, 110});
    auto& f = frame->AddComponent<engine::UIImage>();
    f.sprite = FieldArt::frame;
    f.type = engine::ImageType::SLICED;
    f.borderScale = 0.6f;
    f.SetEnabled(f.sprite != nullptr);
    // Runs last, once both children and their anchors exist.
    engine::ui::UIElement::Of(backdrop)->ApplyLayout();
}

void FieldLooks::DressLevelCanvas(engine::GameObject& canvasObject, engine::GameObject& text,
                                  engine::GameObject& mask, engine::GameObject& indicator) {
    using engine::ui::ElementKind;
    // Above the level's own views, below its popups; its children use screen pixels.
    auto& canvas = canvasObject.AddComponent<engine::UICanvas>();
    canvas.sortingOrder = 10;
    // The mask takes every UI press, so nothing under it can be pressed while it shows; the
    // tap in its hole is read by the tutorial itself.
    Element(mask, ElementKind::IMAGE, {0, 0}, {1, 1}, {0, 0});
    mask.AddComponent<TutorialMask>();
    engine::ui::UIElement::Of(&mask)->raycastTarget = true;
    Element(text, ElementKind::TEXT, {0.5f, 0.5f}, {0.5f, 0.5f}, {940, 360}, {0, 420});
    auto& t = text.AddComponent<engine::UIText>();
    t.style.font = "DejaVuSans-Bold";
    t.style.size = 56.0f;
    t.shadowColor = engine::Color{0, 0, 0, 0.8f};
    Element(indicator, ElementKind::IMAGE, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
    auto& ring = indicator.AddComponent<engine::UIImage>();
    ring.sprite = AssetLoadHelper::LoadSpriteFromBundle("cube", "TouchIndicator");
    ring.color = engine::Color{1, 1, 1, 0};
    indicator.AddComponent<InteractionIndicator>();
    for (engine::GameObject* o : {&mask, &text, &indicator}) {
        engine::ui::UIElement::Of(o)->ApplyLayout();
    }
}

}  // namespace pigmora
