// What a frame draws: world sprites through the camera, UI canvases in hierarchy order with
// masks and group alphas, and the offscreen picture that screenshots save.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/render/Fonts.h"
#include "engine/render/RenderModule.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UI.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

// A 4 x 2 texture: left half red, right half blue, so tests can see which way it was drawn.
std::shared_ptr<const Sprite> TwoTone(float ppu = 4.0f) {
    std::vector<uint8_t> px;
    // Both rows get the same colours, so this picture can show a horizontal mirror but not a
    // vertical one.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            bool left = x < 2;
            px.insert(px.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255), 255});
        }
    }
    // At the default 4 pixels per unit the sprite measures 4 / 4 by 2 / 4, that is 1 x 0.5 units.
    return Sprite::FromTexture(Texture::FromRgba(4, 2, px, "two-tone"), ppu);
}

// Google Test makes a new fixture for each test, and the engine member is built before SetUp runs,
// so objects can already be created there.
class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* cam = GameObject::Create("Camera");
        camera = &cam->AddComponent<Camera>();
        // The size is half the view's height in units: 1920 / (2 x 9.6) = 100. The pixel values
        // expected in the tests below rest on this.
        camera->orthographicSize = 9.6f;  // 100 logical pixels per unit
        camera->backgroundColor = Color{0, 0, 0, 1};
    }
    // The list is handed out by reference, not copied, so a test checks one frame's commands
    // before it asks for the next frame.
    const DrawList& Frame() {
        engine.RunFrame(1.0 / 60);
        return RenderModule::Get().LastFrame();
    }
    Engine engine;
    Camera* camera = nullptr;
};

}  // namespace

TEST_F(RenderTest, SpritesAreDrawnAtTheirObjectThroughTheCamera) {
    GameObject* o = GameObject::Create("Block");
    o->SetPosition({1, 2, 0});
    o->SetLocalScale({2, 3, 1});
    auto& r = o->AddComponent<SpriteRenderer>();
    r.sprite = TwoTone();  // 1 x 0.5 units
    r.color = Color{1, 1, 1, 0.5f};
    const DrawList& f = Frame();
    ASSERT_EQ(f.Size(), 1u);
    const DrawCommand& c = f.Commands()[0];
    // 2 x 1.5 units → 200 x 150 pixels, centred at (540 + 100, 960 + 200).
    EXPECT_FLOAT_EQ(c.rect.w, 200);
    EXPECT_FLOAT_EQ(c.rect.h, 150);
    // The rect starts at its lower-left corner: 640 - 200 / 2 = 540, and below it 1160 - 150 / 2 =
    // 1085.
    EXPECT_FLOAT_EQ(c.rect.x, 540);
    EXPECT_FLOAT_EQ(c.rect.y, 1085);
    EXPECT_FLOAT_EQ(c.color.a, 0.5f);
    EXPECT_FALSE(c.flipX);
}

TEST_F(RenderTest, NegativeScaleMirrorsAndHiddenRenderersAreNotDrawn) {
    GameObject* a = GameObject::Create("Mirrored");
    a->SetLocalScale({-1, 1, 1});
    auto& ra = a->AddComponent<SpriteRenderer>();
    ra.sprite = TwoTone();
    ra.sortingOrder = 1;
    GameObject* b = GameObject::Create("Off");
    b->AddComponent<SpriteRenderer>().sprite = TwoTone();
    // Two ways of hiding are covered: here the whole object is inactive, while the next object
    // stays active and has its renderer disabled.
    b->SetActive(false);
    GameObject* c = GameObject::Create("Disabled");
    auto& rc = c->AddComponent<SpriteRenderer>();
    rc.sprite = TwoTone();
    rc.SetEnabled(false);
    const DrawList& f = Frame();
    ASSERT_EQ(f.Size(), 1u);
    EXPECT_TRUE(f.Commands()[0].flipX);
    // The count leaves out the inactive and the disabled renderer as well, so it agrees with the
    // one command drawn.
    EXPECT_EQ(RenderModule::Get().RendererCount(), 1u);
    b->SetActive(true);
    // The reactivated object joins the mirrored one without being set up again. The disabled
    // renderer still stays out.
    EXPECT_EQ(Frame().Size(), 2u);
}

TEST_F(RenderTest, GroupAlphaMultipliesDownTheTree) {
    GameObject* parent = GameObject::Create("Panel");
    parent->AddComponent<AlphaGroup>().alpha = 0.5f;
    GameObject* child = GameObject::Create("Child", parent);
    child->AddComponent<AlphaGroup>().alpha = 0.5f;
    auto& r = child->AddComponent<SpriteRenderer>();
    r.sprite = TwoTone();
    r.color = Color{1, 1, 1, 0.8f};
    const DrawList& f = Frame();
    ASSERT_EQ(f.Size(), 1u);
    // Both groups and the sprite's own alpha multiply: 0.5 x 0.5 x 0.8 = 0.2. The comparison
    // allows for float rounding.
    EXPECT_NEAR(f.Commands()[0].color.a, 0.2f, 1e-6);
    parent->GetComponent<AlphaGroup>()->alpha = 0.0f;
    // A group alpha of zero takes the sprite out of the list altogether instead of adding an
    // invisible command.
    EXPECT_EQ(Frame().Size(), 0u);
}

TEST_F(RenderTest, CanvasesDrawInHierarchyOrderWithMasks) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<UICanvas>();
    // Positions are in screen space and not relative to the parent: Row is given the same 500, 500
    // as its parent List and is still expected at 500 - 50 = 450.
    auto image = [&](const char* name, GameObject* parent, Vector3 at) {
        GameObject* o = GameObject::Create(name, parent);
        o->SetPosition(at);
        auto& img = o->AddComponent<UIImage>();
        img.size = {100, 100};
        return o;
    };
    GameObject* front = image("Front", canvas, {210, 210, 0});
    GameObject* list = GameObject::Create("List", canvas);
    list->SetPosition({500, 500, 0});
    auto& mask = list->AddComponent<UIClipRect>();
    // The mask is centred on its object, so it covers 350 to 650 on both axes. Row spans 450 to
    // 550 and lies inside; Hidden starts at 850 and lies outside.
    mask.size = {300, 300};
    image("Row", list, {500, 500, 0});
    image("Hidden", list, {900, 900, 0});  // wholly outside the mask: culled
    GameObject* back = image("Back", canvas, {200, 200, 0});
    // Made last, but moved to be the first child: drawn behind its siblings.
    back->SetSiblingIndex(0);
    (void)front;

    // World sprites draw below the UI layer however they are ordered.
    auto& world = GameObject::Create("World")->AddComponent<SpriteRenderer>();
    world.sprite = TwoTone();
    world.sortingOrder = 100;

    const DrawList& f = Frame();
    // The four are World, Back, Front and Row. Canvas and List carry no image and add no command
    // of their own.
    ASSERT_EQ(f.Size(), 4u);
    // The layer is compared before the sorting order, so an order of 100 does not lift the world
    // sprite above the UI.
    EXPECT_EQ(f.Commands()[0].layer, SortingLayers::DEFAULT);
    EXPECT_FLOAT_EQ(f.Commands()[1].rect.x, 150);  // Back
    EXPECT_FLOAT_EQ(f.Commands()[2].rect.x, 160);  // Front
    // Front is a sibling of List, not a child, so the list's mask does not reach it.
    EXPECT_FALSE(f.Commands()[2].clipped);
    EXPECT_FLOAT_EQ(f.Commands()[3].rect.x, 450);  // Row, clipped by the list
    EXPECT_TRUE(f.Commands()[3].clipped);
    EXPECT_EQ(f.Commands()[3].clip, (ScreenRect{350, 350, 300, 300}));
}

TEST_F(RenderTest, SlicedImagesKeepTheirCorners) {
    std::vector<uint8_t> px(32 * 32 * 4, 255);
    auto tex = Texture::FromRgba(32, 32, px, "panel");
    // The last argument is the border: 8 pixels on each side, which cuts the 32 x 32 picture into
    // three columns and three rows.
    auto sprite = Sprite::Create("panel", tex, {0, 0, 32, 32}, {0.5f, 0.5f}, 100, {8, 8, 8, 8});
    ASSERT_TRUE(sprite);
    GameObject* o = GameObject::Create("Panel");
    o->AddComponent<UICanvas>();
    o->SetPosition({500, 500, 0});
    auto& img = o->AddComponent<UIImage>();
    img.sprite = sprite.Value();
    img.type = ImageType::SLICED;
    img.size = {400, 200};
    const DrawList& f = Frame();
    // Three columns by three rows give nine commands, one for each slice.
    ASSERT_EQ(f.Size(), 9u);
    // Bottom-left corner: 8 x 8 logical pixels from the texture's bottom-left 8 x 8 pixels.
    const DrawCommand& corner = f.Commands()[0];
    // The panel's lower-left corner is 500 - 400 / 2 = 300 and 500 - 200 / 2 = 400. The corner
    // keeps its 8 x 8 size although the panel is far larger than the texture.
    EXPECT_EQ(corner.rect, (ScreenRect{300, 400, 8, 8}));
    // Source rows count from the top of the texture, unlike screen rows, so the bottom 8 of 32
    // rows start at 32 - 8 = 24.
    EXPECT_EQ(corner.source, (RectInt{0, 24, 8, 8}));
    // The centre stretches.
    EXPECT_EQ(f.Commands()[4].rect, (ScreenRect{308, 408, 384, 184}));
}

TEST(Offscreen, DrawsTheListIntoTheLogicalScreen) {
    auto target = RenderTarget::CreateOffscreen();
    ASSERT_TRUE(target) << target.GetError().message;
    // The first star opens the result and the second follows the pointer in it, so target must
    // outlive this reference.
    RenderTarget& t = **target;
    DrawList list;
    list.SetBackground(Color{0, 1, 0, 1});
    list.AddFillRect(0, 0, {100, 100, 200, 100}, Color{1, 0, 0, 1});
    // The higher order puts this blue square above the red rectangle wherever they overlap.
    list.AddFillRect(0, 1, {150, 100, 50, 50}, Color{0, 0, 1, 0.5f});
    // A sprite mirrored horizontally: its blue half lands on the left.
    list.AddSprite(0, 0, TwoTone()->GetTexture(), {0, 0, 4, 2}, {600, 600, 400, 200},
                   Color::White(), 0, {800, 700}, true);
    ScreenRect mask{0, 1000, 100, 100};
    // The clip holds for commands added from here on; the rectangles and the sprite above were
    // added without one.
    list.SetClip(&mask);
    // The square spans 50 to 250 across and 1050 to 1250 up, so the mask leaves just its
    // lower-left 50 x 50 pixels.
    list.AddFillRect(0, 0, {50, 1050, 200, 200}, Color{1, 1, 1, 1});
    list.Sort();
    t.Draw(list);
    // Alpha is not compared, and each channel may be off by 0.02, about 5 steps of 255, to allow
    // for 8-bit rounding and blending.
    auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f &&
               std::abs(a.b - b.b) < 0.02f;
    };
    EXPECT_TRUE(near(t.PixelAt(10, 10), {0, 1, 0, 1}));          // background
    EXPECT_TRUE(near(t.PixelAt(120, 150), {1, 0, 0, 1}));        // the red rectangle (y up)
    // Half of blue over half of red gives 0.5, 0, 0.5. Had the red been drawn last, the pixel
    // would be pure red.
    EXPECT_TRUE(near(t.PixelAt(160, 120), {0.5f, 0, 0.5f, 1}));  // half-transparent blue on red
    EXPECT_TRUE(near(t.PixelAt(650, 700), {0, 0, 1, 1}));        // mirrored: blue on the left
    EXPECT_TRUE(near(t.PixelAt(950, 700), {1, 0, 0, 1}));
    EXPECT_TRUE(near(t.PixelAt(75, 1075), {1, 1, 1, 1}));   // inside the mask
    EXPECT_TRUE(near(t.PixelAt(150, 1075), {0, 1, 0, 1}));  // cut off by the mask
}

TEST(Offscreen, TextIsDrawnWhereItIsLaidOut) {
    TextStyle style;
    style.size = 60;
    Vector2 one = Fonts::Measure("Pigmora", style);
    Vector2 two = Fonts::Measure("Pigmora Pigmora", style);
    ASSERT_GT(one.x, 100);
    // The measured width of one word is the yardstick, so the test does not depend on the font's
    // exact metrics.
    EXPECT_GT(two.x, one.x * 1.8f);
    // Wrapped to a narrow box the text takes two lines.
    Vector2 wrapped = Fonts::Measure("Pigmora Pigmora", style, one.x * 1.2f);
    EXPECT_NEAR(wrapped.y, 2 * one.y, 1.0f);
    EXPECT_LE(wrapped.x, one.x * 1.2f);

    auto target = RenderTarget::CreateOffscreen();
    ASSERT_TRUE(target);
    DrawList list;
    list.SetBackground(Color::Black());
    // Left alignment starts the text at the box's edge, x = 100, which the inside test below
    // counts on.
    style.align = TextAlign::LEFT;
    list.AddText(0, 0, "Pigmora", {100, 1000, 800, 100}, style, Color::White());
    (*target)->Draw(list);
    int lit = 0, litOutside = 0;
    // The scan covers more than the text box on all four sides, so stray pixels are found too.
    // Taking each second row and column reads a quarter of the pixels.
    for (int y = 900; y < 1200; y += 2) {
        for (int x = 50; x < 1000; x += 2) {
            bool on = (*target)->PixelAt(x, y).r > 0.5f;
            // The right limit comes from the measured width plus two pixels of slack, so drawing
            // and measuring are checked against each other.
            bool inside = x >= 100 && x < 100 + one.x + 2 && y >= 1000 && y < 1100;
            (inside ? lit : litOutside) += on ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(litOutside, 0);
}

TEST(Fonts, AMissingFontIsOneLoggedErrorAndNoText) {
    LogCapture log;
    TextStyle style;
    style.font = "NoSuchFont";
    EXPECT_EQ(Fonts::Measure("x", style).x, 0);
    EXPECT_EQ(Fonts::Measure("y", style).x, 0);
    // Two measurements with different texts leave one message: the failure is reported per font,
    // not per call.
    EXPECT_EQ(log.Count("Font 'NoSuchFont' cannot be opened"), 1u);
}

TEST_F(RenderTest, ACaptureSavesTheFrameAtItsEnd) {
    auto& img = GameObject::Create("Red")->AddComponent<UIImage>();
    // Centred at 540, 960, the image covers the whole 1080 x 1920 screen, so any pixel could be
    // sampled.
    img.Owner()->SetPosition({540, 960, 0});
    img.size = {1080, 1920};
    img.color = Color{1, 0, 0, 1};
    std::string path = ::testing::TempDir() + "capture.png";
    // A picture left by an earlier run would let the load below succeed even if nothing was saved
    // now.
    std::remove(path.c_str());
    bool saved = false;
    // The callback writes to a local variable by reference. It has run by the time Frame()
    // returns, as the assertion after it requires.
    RenderModule::Get().RequestCapture(path, [&](const Status& st) { saved = st.Ok(); });
    Frame();
    ASSERT_TRUE(saved);
    auto shot = Texture::LoadFromFile(path);
    ASSERT_TRUE(shot) << shot.GetError().message;
    EXPECT_EQ((*shot)->Width(), 1080);
    EXPECT_EQ((*shot)->Height(), 1920);
    Color c = (*shot)->GetPixel(540, 960);
    EXPECT_GT(c.r, 0.95f);
    EXPECT_LT(c.g, 0.05f);

    LogCapture log;
    Status bad = RenderModule::Get().SaveLastFrame("/no/such/folder/shot.png");
    EXPECT_FALSE(bad);
    // A failed save must not leave its temporary file behind either.
    EXPECT_FALSE(std::filesystem::exists("/no/such/folder/shot.png.tmp"));
}

TEST(FallbackCamera, DrawsOnlyWhileThereIsNoMainCamera) {
    Engine engine;
    auto& fallback = GameObject::Create("Placeholder")->AddComponent<Camera>();
    fallback.isMain = false;
    fallback.orthographicSize = 5.0f;
    RenderModule::Get().SetFallbackCamera(&fallback);
    auto& r = GameObject::Create("Block")->AddComponent<SpriteRenderer>();
    r.sprite = TwoTone(1.0f);  // 4 x 2 units
    r.Owner()->SetPosition({1, 0, 0});
    EXPECT_EQ(Camera::Main(), nullptr);  // game code never sees the fallback
    DrawList list;
    // The list is built directly, without running a frame, so the camera choice is tested on its
    // own.
    RenderModule::Get().BuildDrawList(list);
    ASSERT_EQ(list.Size(), 1u);
    // At size 5 a unit takes 1920 / (2 x 5) = 192 pixels, which shows that the fallback camera was
    // used.
    EXPECT_FLOAT_EQ(list.Commands()[0].rect.w, 4 * 192.0f);  // 192 px per unit at size 5

    GameObject* main = GameObject::Create("Main");
    main->AddComponent<Camera>().orthographicSize = 9.6f;
    main->SetPosition({1, 0, 0});
    RenderModule::Get().BuildDrawList(list);
    // The same list is filled again and still holds one command, so building replaces the old
    // contents.
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_FLOAT_EQ(list.Commands()[0].rect.w, 400);
    // Block and camera both stand at x = 1, so the sprite is centred on 540 and starts at 540 -
    // 400 / 2 = 340.
    EXPECT_FLOAT_EQ(list.Commands()[0].rect.x, 340);  // centred: the camera is over the block
}
