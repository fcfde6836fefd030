// The software path draws sprites itself: each kind of sprite must come out as SDL's own calls
// draw it (plain drawing), to within one level where SDL's plain blend rounds differently, and
// the cache of scaled and tinted pictures must stay within its budget.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/RenderTarget.h"
#include "engine/render/SoftwareSprites.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// A 32 x 32 block: opaque core, a soft rim of falling alpha, colours varying across it.
std::shared_ptr<const Texture> Block(int size = 32) {
    std::vector<uint8_t> px;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            auto alpha = static_cast<uint8_t>(edge >= 4 ? 255 : 40 + edge * 50);
            px.insert(px.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(200 - y * 5),
                                 static_cast<uint8_t>(90 + x + y), alpha});
        }
    }
    return Texture::FromRgba(size, size, px, "block");
}

struct Case {
    std::string name;
    ScreenRect rect;
    Color color;
    bool additive = false;
    bool clipped = false;
};

void Add(DrawList& list, const std::shared_ptr<const Texture>& tex, const Case& c) {
    ScreenRect clip{300, 300, 120, 90};
    list.SetClip(c.clipped ? &clip : nullptr);
    DrawCommand* cmd =
        list.AddSprite(0, 0, tex, {0, 0, tex->Width(), tex->Height()}, c.rect, c.color);
    ASSERT_NE(cmd, nullptr) << c.name;
    cmd->additive = c.additive;
    list.SetClip(nullptr);
}

// The largest difference of any colour channel between the two pictures, and how many pixels
// differ at all.
std::pair<int, int> Compare(const RenderTarget& a, const RenderTarget& b) {
    int worst = 0, pixels = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y += 1) {
        for (int x = 0; x < SCREEN_WIDTH; x += 1) {
            Color p = a.PixelAt(x, y), q = b.PixelAt(x, y);
            int d = std::max({std::abs(int(std::lround(p.r * 255)) - int(std::lround(q.r * 255))),
                              std::abs(int(std::lround(p.g * 255)) - int(std::lround(q.g * 255))),
                              std::abs(int(std::lround(p.b * 255)) - int(std::lround(q.b * 255)))});
            worst = std::max(worst, d);
            pixels += d > 0;
        }
    }
    return {worst, pixels};
}

class SoftwareSpritesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto f = RenderTarget::CreateOffscreen();
        auto p = RenderTarget::CreateOffscreen();
        ASSERT_TRUE(f && p);
        fast = std::move(*f);
        plain = std::move(*p);
        plain->SetPlainDrawing(true);
    }
    Engine engine;
    std::unique_ptr<RenderTarget> fast, plain;
};

}  // namespace

TEST_F(SoftwareSpritesTest, EachKindOfSpriteLooksAsSdlDrawsIt) {
    auto tex = Block();
    // Over a grey half-translucent backdrop, so that blending has something to mix with.
    const std::vector<Case> cases = {
        {"unscaled, untinted", {100, 100, 32, 32}, Color::White()},
        {"scaled up", {200, 100, 77, 51}, Color::White()},
        {"scaled down", {300, 100, 13, 20}, Color::White()},
        {"tinted, opaque", {100, 300, 64, 64}, Color{0.5f, 0.5f, 0.5f, 1}},
        {"tinted, translucent", {200, 300, 64, 64}, Color{1, 0.4f, 0.2f, 0.6f}},
        {"faded, untinted", {100, 500, 48, 48}, Color{1, 1, 1, 0.35f}},
        {"additive, tinted", {300, 500, 40, 40}, Color{0.9f, 0.7f, 0.3f, 0.8f}, true},
        {"additive over additive", {310, 510, 40, 40}, Color{1, 1, 1, 1}, true},
        {"clipped by a mask", {280, 280, 100, 100}, Color{0.2f, 0.9f, 0.9f, 1}, false, true},
        {"partly off screen", {-20, 1900, 64, 64}, Color::White()},
    };
    DrawList list;
    list.SetBackground(Color{0.1f, 0.2f, 0.3f, 1});
    list.AddFillRect(0, 0, {0, 0, 600, 700}, Color{0.5f, 0.5f, 0.5f, 0.5f});
    for (const Case& c : cases) {
        Add(list, tex, c);
    }
    list.Sort();
    fast->Draw(list);
    plain->Draw(list);
    auto [worst, pixels] = Compare(*fast, *plain);
    EXPECT_LE(worst, 1) << "pixels differing: " << pixels;
    // Most pixels are opaque or tinted, where the arithmetic is SDL's own.
    EXPECT_LT(pixels, 2000);
    EXPECT_GT(fast->SpriteCacheBytes(), 0u);
    EXPECT_EQ(plain->SpriteCacheBytes(), 0u);
}

// Every case on its own, so a fault names the kind of sprite it is in.
TEST_F(SoftwareSpritesTest, EachCaseAloneMatchesWithinOneLevel) {
    auto tex = Block();
    const std::vector<Case> cases = {
        {"opaque core copied", {100, 100, 32, 32}, Color::White()},
        {"grey tint", {100, 100, 96, 96}, Color{0.45f, 0.45f, 0.45f, 1}},
        {"fading", {100, 100, 50, 50}, Color{1, 1, 1, 0.5f}},
        {"spark", {100, 100, 12, 12}, Color{1, 0.8f, 0.2f, 0.7f}, true},
        {"masked", {250, 250, 200, 200}, Color::White(), false, true},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.SetBackground(Color{0.3f, 0.1f, 0.2f, 1});
        Add(list, tex, c);
        list.Sort();
        fast->Draw(list);
        plain->Draw(list);
        auto [worst, pixels] = Compare(*fast, *plain);
        EXPECT_LE(worst, 1) << c.name << ": " << pixels << " pixels differ";
    }
}

TEST_F(SoftwareSpritesTest, OpaqueAndTintedOpaqueSpritesAreExact) {
    // No translucent pixel at all: every value is a copy or SDL's own modulation.
    std::vector<uint8_t> px;
    for (int i = 0; i < 16 * 16; ++i) {
        px.insert(px.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77, 255});
    }
    auto tex = Texture::FromRgba(16, 16, px, "opaque");
    DrawList list;
    for (int i = 0; i < 12; ++i) {
        float f = static_cast<float>(i) / 11.0f;
        list.AddSprite(0, i, tex, {0, 0, 16, 16}, {40.0f * i, 600, 16.0f + 9 * i, 30},
                       Color{f, 1 - f, 0.5f, 1});
    }
    list.Sort();
    fast->Draw(list);
    plain->Draw(list);
    EXPECT_EQ(Compare(*fast, *plain), std::make_pair(0, 0));
}

TEST_F(SoftwareSpritesTest, TheCacheStaysWithinItsBudgetAndForgetsDeadTextures) {
    // Ever new sizes of a large picture, as a long zoom would ask for: a few frames are past
    // the budget.
    auto tex = Block(128);
    for (int frame = 0; frame < 6; ++frame) {
        DrawList list;
        for (int k = 0; k < 3; ++k) {
            float size = 700.0f + static_cast<float>(frame * 3 + k) * 20;
            list.AddSprite(0, 0, tex, {0, 0, 256, 256}, {10, 10, size, size},
                           Color{0.5f, 0.6f, 0.7f, 1});
        }
        list.Sort();
        fast->Draw(list);
        EXPECT_LE(fast->SpriteCacheBytes(), SoftwareSprites::BUDGET_BYTES) << "frame " << frame;
    }
    // Once the texture is gone its variants go with the next frame.
    tex.reset();
    DrawList empty;
    fast->Draw(empty);
    EXPECT_EQ(fast->SpriteCacheBytes(), 0u);
}

TEST(SoftwareSprites, DrawsOnlyIntoSurfacesItKnows) {
    struct Format {
        Uint32 format;
        bool direct;
    };
    for (Format f : {Format{SDL_PIXELFORMAT_ARGB8888, true}, Format{SDL_PIXELFORMAT_RGB888, true},
                     Format{SDL_PIXELFORMAT_ABGR8888, false}, Format{SDL_PIXELFORMAT_RGB565, false},
                     Format{SDL_PIXELFORMAT_RGB24, false}}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, f.format);
        ASSERT_NE(s, nullptr) << SDL_GetPixelFormatName(f.format);
        EXPECT_EQ(SoftwareSprites::CanDrawInto(s), f.direct) << SDL_GetPixelFormatName(f.format);
        SoftwareSprites sprites;
        std::vector<uint8_t> px(4 * 4 * 4, 255);
        auto tex = Texture::FromRgba(4, 4, px, "white");
        EXPECT_EQ(sprites.Draw(s, {0, 0, 8, 8}, tex, {0, 0, 4, 4}, {0, 0, 4, 4},
                               {255, 255, 255, 255}, false),
                  f.direct);
        SDL_FreeSurface(s);
    }
    EXPECT_FALSE(SoftwareSprites::CanDrawInto(nullptr));
}
