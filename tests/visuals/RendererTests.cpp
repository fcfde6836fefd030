// The block, sucker and UI block renderers, the touch indicator and the floating points, with
// the game's own sprites; and what they do when a sprite is not there.

#include "engine/render/RenderModule.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UI.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Templates.h"
#include "engine/ui/UIElement.h"
#include "game/gameplay/CubeRenderer.h"
#include "game/gameplay/GraphicsQualityController.h"
#include "game/gameplay/PointPopupController.h"
#include "game/gameplay/SuckerRenderer.h"
#include "game/gameplay/UICubeRenderer.h"
#include "game/tutorials/InteractionIndicator.h"
#include "tests/visuals/VisualsFixture.h"

namespace pigmora::test {
namespace {

using Level = GameState::GraphicsQualityLevel;

// The tint expected wherever grey is shown, on blocks, suckers and UI blocks alike. It has to
// change together with the game's own grey, and so does the 0.4 that the fade test checks as a
// literal.
const engine::Color GREY{0.4f, 0.4f, 0.4f, 1.0f};

// Parts are found by child index, so these tests depend on the child order that BuildChildren sets
// up. On a block 0 is the halo, 1 the mark, 2 the block and 3 the landing image; on a sucker 0 is
// the halo and 1 the body.
engine::SpriteRenderer* Part(engine::GameObject* looks, size_t i) {
    return looks->GetChild(i)->GetComponent<engine::SpriteRenderer>();
}

class Renderers : public VisualsTest {
  protected:
    // The children are built before the component is added, so they are already there when the
    // renderer joins the object. The reference belongs to a component of the new object, and
    // Owner() leads back to it.
    CubeRenderer& Cube() {
        engine::GameObject* looks = engine::GameObject::Create("Renderer");
        CubeRenderer::BuildChildren(*looks);
        return looks->AddComponent<CubeRenderer>();
    }
    SuckerRenderer& Sucker() {
        engine::GameObject* looks = engine::GameObject::Create("Renderer");
        SuckerRenderer::BuildChildren(*looks);
        return looks->AddComponent<SuckerRenderer>();
    }
};

TEST_F(Renderers, BlocksShowTheirSpriteTintAndMark) {
    LoadBundles();
    // A null mark means that no mark is expected: the mark's child must be inactive and its sprite
    // null.
    struct Case {
        CubeColor color;
        bool required, powered;
        SpritePtr block, mark;
        engine::Color tint;
    };
    // The table copies the sprite pointers as they are at this moment, so it has to come after
    // LoadBundles; built earlier, it would hold empty ones.
    const Case cases[] = {
        {CubeColor::BLUE, false, false, CubeAssets::blueCubeSprite, nullptr, {1, 1, 1, 1}},
        {CubeColor::ORANGE,
         false,
         true,
         CubeAssets::orangeCubeSprite,
         CubeAssets::orangePowerSprite,
         {1, 1, 1, 1}},
        // A required powered block shows the required mark only.
        {CubeColor::RED,
         true,
         true,
         CubeAssets::redCubeSprite,
         CubeAssets::requiredForWinSprite,
         {1, 1, 1, 1}},
        {CubeColor::WHITE,
         false,
         true,
         CubeAssets::whiteCubeSprite,
         CubeAssets::whitePowerSprite,
         {1, 1, 1, 1}},
        // Grey is the white block tinted grey; grey and black share the clock.
        {CubeColor::GREY, false, true, CubeAssets::whiteCubeSprite, CubeAssets::greyPowerSprite,
         GREY},
        {CubeColor::BLACK,
         false,
         true,
         CubeAssets::blackCubeSprite,
         CubeAssets::greyPowerSprite,
         {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        CubeRenderer& r = Cube();
        // Without this check a sprite that failed to load would compare null with null below and
        // pass.
        ASSERT_NE(c.block, nullptr);
        r.UpdateColor(c.color);
        r.UpdateRenderer(c.required, c.powered, c.color);
        engine::GameObject* looks = r.Owner();
        EXPECT_EQ(Part(looks, 2)->sprite, c.block) << static_cast<int>(c.color);
        EXPECT_EQ(Part(looks, 2)->color, c.tint) << static_cast<int>(c.color);
        EXPECT_EQ(looks->GetChild(1)->ActiveSelf(), c.mark != nullptr);
        EXPECT_EQ(Part(looks, 1)->sprite, c.mark) << static_cast<int>(c.color);
        // The landing image has the block's look at half alpha, and is never shown.
        EXPECT_EQ(Part(looks, 3)->sprite, c.block);
        EXPECT_FLOAT_EQ(Part(looks, 3)->color.a, 0.5f);
        EXPECT_FALSE(looks->GetChild(3)->ActiveSelf());
        // Required blocks glow in their colour while block lights are on.
        EXPECT_EQ(looks->GetChild(0)->ActiveSelf(), c.required);
        // Only the red row is required, so it alone checks the glow's size and colour; for the
        // other rows the halo just has to be off.
        if (c.required) {
            EXPECT_EQ(looks->GetChild(0)->LocalScale(), (engine::Vector3{2, 2, 2}));
            EXPECT_EQ(Part(looks, 0)->color, Constants::ColorOf(c.color));
        }
    }
    // The lowest level turns block lights off, so even a required block must leave its halo
    // inactive. A new block is used so that nothing set in the loop carries over.
    Globals::GameState()->graphicsQualityLevel = Level::LOWEST;
    CubeRenderer& dim = Cube();
    dim.UpdateRenderer(true, false, CubeColor::BLUE);
    EXPECT_FALSE(dim.Owner()->GetChild(0)->ActiveSelf());
}

TEST_F(Renderers, ABlockFadesInOverThreeSecondsAndItsHaloFadesOut) {
    LoadBundles();
    CubeRenderer& r = Cube();
    // StartFadeIn takes no colour and works from myColor, so that is set first. Grey is a useful
    // choice because the end of the fade must then arrive at the tint and not at plain white.
    r.myColor = CubeColor::GREY;
    r.StartFadeIn();
    engine::SpriteRenderer* block = Part(r.Owner(), 2);
    EXPECT_EQ(block->sprite, CubeAssets::whiteCubeSprite);
    EXPECT_FLOAT_EQ(block->color.a, 0.0f);
    // The block's frame work steps the fade, a frame's time at a time.
    float last = 0.0f;
    // Halfway through the three seconds the alpha may not have dropped at any step and must lie
    // between 0.3 and 1. The loose bounds leave the exact curve of the fade open.
    for (int i = 0; i < 90; ++i) {  // 1.5 s
        r.StepFade(static_cast<float>(FRAME));
        EXPECT_GE(block->color.a, last);
        last = block->color.a;
    }
    EXPECT_GT(last, 0.3f);
    EXPECT_LT(last, 1.0f);
    // 90 + 92 = 182 frames make about 3.03 s, a little past the end, so rounding in the summed
    // frame times cannot leave the fade unfinished.
    for (int i = 0; i < 92; ++i) {
        r.StepFade(static_cast<float>(FRAME));
    }
    // -1 is the value that colorLerpTime holds once no fade is running.
    EXPECT_EQ(r.colorLerpTime, -1.0f);
    EXPECT_NEAR(block->color.a, 1.0f, 0.02f);
    EXPECT_NEAR(block->color.r, 0.4f, 0.02f);

    r.SetHaloActive({3, 3, 3}, engine::Color{1, 0, 0, 1});
    r.DisableRenderer();
    EXPECT_TRUE(r.Owner()->GetChild(0)->ActiveSelf());  // the halo stays to fade
    for (int i : {1, 2, 3}) {
        EXPECT_FALSE(r.Owner()->GetChild(i)->ActiveSelf()) << i;
    }
    // 40 steps of 0.03 take off 1.2, more than a full alpha of 1, so the last calls also show that
    // fading an already invisible halo does no harm.
    for (int i = 0; i < 40; ++i) {
        r.ChangeHaloAlpha(-0.03f);
    }
    EXPECT_FALSE(r.Owner()->GetChild(0)->ActiveSelf());  // faded out: not drawn
}

TEST_F(Renderers, SuckersMirrorOnceAndBackAndShowWhatTheyHold) {
    LoadBundles();
    SuckerRenderer& r = Sucker();
    engine::GameObject* looks = r.Owner();
    // Kept from before any flip, as the value that both directions are measured against.
    engine::Vector3 second = looks->GetChild(2)->LocalPosition();
    r.SetFlipX(true);
    // The repeated call must change nothing. If SetFlipX negated the position on each call, the
    // second one would bring x back to second.x and the check below would fail.
    r.SetFlipX(true);
    EXPECT_EQ(looks->LocalPosition(), (engine::Vector3{0.5f, 0, 0}));
    EXPECT_FLOAT_EQ(looks->GetChild(2)->LocalPosition().x, -second.x);
    EXPECT_TRUE(Part(looks, 1)->flipX);
    EXPECT_TRUE(Part(looks, 2)->flipX);
    r.SetFlipX(false);
    // Flipping back puts the whole object at -0.5, the mirror of the flipped offset, and not at
    // zero.
    EXPECT_EQ(looks->LocalPosition(), (engine::Vector3{-0.5f, 0, 0}));
    EXPECT_FLOAT_EQ(looks->GetChild(2)->LocalPosition().x, second.x);
    EXPECT_FALSE(Part(looks, 1)->flipX);

    // The halo is the expected scale of child 0: 2 for a plain block held, 3 for a powered one.
    struct Case {
        CubeColor color;
        bool powered;
        SpritePtr body;
        engine::Color tint;
        float halo;
    };
    const Case cases[] = {
        {CubeColor::RED, false, SuckerAssets::redSucker, {1, 1, 1, 1}, 2.0f},
        {CubeColor::PURPLE, true, SuckerAssets::purpleSucker, {1, 1, 1, 1}, 3.0f},
        {CubeColor::GREY, false, SuckerAssets::whiteSucker, GREY, 2.0f},
        {CubeColor::BLACK, true, SuckerAssets::blackSucker, {1, 1, 1, 1}, 3.0f},
    };
    // One renderer goes through all the rows, so each row also starts from what SetToEmptyVisuals
    // left. After the grey row, for example, the tint must be white again before black is held.
    for (const Case& c : cases) {
        ASSERT_NE(c.body, nullptr);
        r.HoldingBlockColor(c.color, c.powered);
        EXPECT_EQ(Part(looks, 1)->sprite, c.body) << static_cast<int>(c.color);
        EXPECT_EQ(Part(looks, 1)->color, c.tint) << static_cast<int>(c.color);
        EXPECT_TRUE(looks->GetChild(0)->ActiveSelf());
        EXPECT_FLOAT_EQ(looks->GetChild(0)->LocalScale().x, c.halo);
        r.SetToEmptyVisuals();
        EXPECT_EQ(Part(looks, 1)->sprite, SuckerAssets::emptySucker);
        EXPECT_EQ(Part(looks, 1)->color, engine::Color::White());
        EXPECT_FALSE(looks->GetChild(0)->ActiveSelf());
    }
}

TEST_F(Renderers, UIBlocksShowTheirColourAndMark) {
    LoadBundles();
    const engine::Template* t = engine::ui::UIAssets::FindTemplate("UICube");
    ASSERT_NE(t, nullptr);
    // The icon comes whole from the template, its UICubeRenderer included, so this also checks
    // that the template carries the component.
    engine::GameObject* icon = engine::Instantiate(*t);
    auto* r = icon->GetComponent<UICubeRenderer>();
    ASSERT_NE(r, nullptr);
    // Here the parts are UIImages, with the block at child 1 and the mark at child 2.
    auto image = [&](size_t i) { return icon->GetChild(i)->GetComponent<engine::UIImage>(); };
    r->UpdateRenderer(false, true, CubeColor::GREEN);
    EXPECT_EQ(image(1)->sprite, CubeAssets::greenCubeSprite);
    EXPECT_EQ(image(2)->sprite, CubeAssets::greenPowerSprite);
    EXPECT_TRUE(icon->GetChild(2)->ActiveSelf());
    // The same icon is updated again, so the new look must fully replace the green one: sprite,
    // tint and mark all change, and the required mark wins over the power mark.
    r->UpdateRenderer(true, true, CubeColor::GREY);
    EXPECT_EQ(image(1)->sprite, CubeAssets::whiteCubeSprite);
    EXPECT_EQ(image(1)->color, GREY);
    EXPECT_EQ(image(2)->sprite, CubeAssets::requiredForWinSprite);
    r->UpdateRenderer(false, false, CubeColor::BLUE);
    EXPECT_FALSE(icon->GetChild(2)->ActiveSelf());
}

// Without the bundle nothing is loaded: the renderers draw nothing and go on.
TEST_F(Renderers, AMissingSpriteDrawsNothing) {
    CubeAssets::Initialize();  // no registry, no bundle: stays empty
    // If the sprites were loaded after all, the rest of the test would say nothing about missing
    // ones, so it stops here.
    ASSERT_FALSE(CubeAssets::Initialized());
    engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    CubeRenderer& cube = Cube();
    cube.UpdateColor(CubeColor::RED);
    cube.UpdateRenderer(true, true, CubeColor::RED);
    cube.StartFadeIn();
    SuckerRenderer& sucker = Sucker();
    sucker.HoldingBlockColor(CubeColor::GREY, true);
    Frames(5);
    const auto& frame = engine::RenderModule::Get().LastFrame();
    // Other kinds of draw command may be in the frame; only sprites are ruled out.
    for (const auto& c : frame.Commands()) {
        EXPECT_NE(c.kind, engine::DrawKind::SPRITE);
    }
}

TEST_F(Renderers, TheTouchIndicatorWaitsInRealTimeThenPulses) {
    engine::GameObject* o = engine::GameObject::Create("Indicator");
    auto& image = o->AddComponent<engine::UIImage>();
    auto& indicator = o->AddComponent<InteractionIndicator>();
    Frames(1);
    // With scaled time at a standstill, the countdown and the pulse can only move on if the
    // indicator runs on unscaled time.
    engine::Time::SetTimeScale(0.0f);  // a tutorial pauses the game
    indicator.startCountdown(5.0f);
    Frames(290);  // 4.83 s
    EXPECT_FLOAT_EQ(image.color.a, 0.0f);
    // 290 + 20 = 310 frames are about 5.17 s, past the 5 s wait, so the pulse is already under way
    // when sampling starts.
    Frames(20);
    float high = 0.0f;
    bool cameDown = false;
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        high = std::max(high, image.color.a);
        // Since high is a running maximum, a low alpha counts only after a peak above 0.6 has been
        // seen. A value of 0.1 on the first rise does not set the flag, but the same value after
        // the peak does.
        cameDown = cameDown || (high > 0.6f && image.color.a < 0.3f);
        EXPECT_LE(image.color.a, 0.62f);
        EXPECT_GE(image.color.a, 0.03f);
    }
    EXPECT_GT(high, 0.6f);
    EXPECT_TRUE(cameDown);
}

TEST_F(Renderers, FloatingPointsRiseFromTheBlockAndGoAfterASecond) {
    auto& camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera.orthographicSize = 10.8f;
    engine::GameObject* canvas = engine::GameObject::Create("LevelCanvas");
    canvas->AddComponent<engine::UICanvas>();
    // This sibling is there before the label, so finding the label at index 0 shows that it was
    // put ahead of the existing children and not appended.
    engine::GameObject::Create("Other", canvas);
    engine::Templates::Register("TestPoints", &PointPopupController::BuildTextTemplate);
    PointPopupController::Initialize(engine::Templates::Find("TestPoints"), canvas);
    PointPopupController::CreateFloatingText("64", engine::Color{0, 0, 1, 1}, {1, -2, 0});
    engine::GameObject* label = canvas->GetChild(0);  // in front of nothing: the first child
    ASSERT_NE(label->GetComponent<FloatingText>(), nullptr);
    engine::Vector3 screen = camera.WorldToScreenPoint({1, -2, 0});
    // The label starts 45 above the point where the camera shows the block's world position.
    EXPECT_FLOAT_EQ(label->LocalPosition().y, screen.y + 45.0f);
    std::vector<engine::UIText*> texts;
    label->GetComponentsInChildren<engine::UIText>(texts, true);
    ASSERT_FALSE(texts.empty());
    for (auto* t : texts) {
        EXPECT_EQ(t->text, "64");
    }
    // The colour is checked on the last text only, while the string has to be the same in all of
    // them.
    EXPECT_EQ(texts.back()->color, (engine::Color{0, 0, 1, 1}));
    // The label is destroyed during the frames below, and a raw pointer could not tell. The handle
    // turns false once its object is gone.
    engine::Handle<engine::GameObject> handle(label);
    Frames(30);
    EXPECT_GT(label->LocalPosition().y, screen.y + 45.0f + 50.0f);
    // 30 + 32 = 62 frames are about 1.03 s, just over the label's second of life, so label must
    // not be used from here on.
    Frames(32);
    EXPECT_FALSE(handle);
}

}  // namespace
}  // namespace pigmora::test
