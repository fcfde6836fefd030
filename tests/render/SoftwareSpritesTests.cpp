// The software path draws sprites itself: each kind of sprite must come out as SDL's own calls
// draw it (plain drawing), to within one level where SDL's plain blend rounds differently, and
// the cache of scaled and tinted pictures must stay within its budget.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
    // Draws a sorted list our way and SDL's; answers Compare's figures for the two frames.
    std::pair<int, int> DrawBoth(const DrawList& list) {
        fast->Draw(list);
        plain->Draw(list);
        return Compare(*fast, *plain);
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
    auto [worst, pixels] = DrawBoth(list);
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
        auto [worst, pixels] = DrawBoth(list);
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
    EXPECT_EQ(DrawBoth(list), std::make_pair(0, 0));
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

namespace {

// A backdrop of varied colours and alphas for what is drawn over it to blend with.
void Backdrop(DrawList& list) {
    list.SetBackground(Color{0.1f, 0.2f, 0.3f, 1});
    list.AddSprite(0, 0, Block(64), {0, 0, 64, 64}, {0, 0, 1080, 1920}, Color::White());
}

}  // namespace

// Rectangles, text and lines are drawn straight into the surface too: each must come out as
// SDL's own calls draw it.
TEST_F(SoftwareSpritesTest, RectanglesAreExactlyAsSdlFillsThem) {
    struct Rect {
        std::string name;
        ScreenRect rect;
        Color color;
        float outline = 0;  // thickness; 0 for a filled rectangle
        bool clipped = false;
    };
    const std::vector<Rect> cases = {
        {"dimming over everything", {0, 0, 1080, 1920}, Color{0, 0, 0.1f, 0.55f}},
        {"fractional corner and size", {100.4f, 200.7f, 333.6f, 81.5f}, Color{1, 0.5f, 0.2f, 0.3f}},
        {"thinner than a pixel", {500.2f, 900.9f, 0.4f, 0.3f}, Color{1, 1, 1, 0.8f}},
        {"opaque", {50, 50, 70, 70}, Color{0.2f, 0.8f, 0.4f, 1}},
        {"white, translucent", {700, 1500, 200, 120}, Color{1, 1, 1, 0.5f}},
        {"partly off screen", {-40.5f, 1880.2f, 130, 100}, Color{0.9f, 0.1f, 0.6f, 0.7f}},
        {"clipped by a mask", {250, 250, 200, 200}, Color{0.3f, 0.3f, 0.9f, 0.6f}, 0, true},
        {"outline", {600.3f, 300.6f, 240.2f, 150.1f}, Color{1, 0.9f, 0.1f, 0.75f}, 3.5f},
        {"outline, thicker than half", {800, 700, 10, 6}, Color{0.5f, 1, 1, 0.4f}, 9},
    };
    for (const Rect& r : cases) {
        DrawList list;
        Backdrop(list);
        ScreenRect clip{300, 300, 120, 90};
        list.SetClip(r.clipped ? &clip : nullptr);
        if (r.outline > 0) {
            list.AddOutlineRect(1, 0, r.rect, r.color, r.outline);
        } else {
            list.AddFillRect(1, 0, r.rect, r.color);
        }
        list.SetClip(nullptr);
        list.Sort();
        auto [worst, pixels] = DrawBoth(list);
        EXPECT_EQ(worst, 0) << r.name << ": " << pixels << " pixels differ";
    }
}

TEST_F(SoftwareSpritesTest, TextLooksAsSdlDrawsIt) {
    struct Text {
        std::string name;
        Color color;
        bool clipped = false;
    };
    const std::vector<Text> cases = {
        {"white", Color::White()},
        {"coloured", Color{0.95f, 0.8f, 0.1f, 1}},
        {"fading", Color{1, 1, 1, 0.4f}},
        {"coloured and fading", Color{0.3f, 0.2f, 0.6f, 0.7f}},
        {"cut by a mask", Color::White(), true},
    };
    TextStyle style;
    style.size = 64;
    for (const Text& t : cases) {
        DrawList list;
        Backdrop(list);
        ScreenRect clip{100, 1000, 500, 60};
        list.SetClip(t.clipped ? &clip : nullptr);
        list.AddText(1, 0, "Points to go 998230, and a second line", {40, 900, 1000, 300}, style,
                     t.color);
        list.SetClip(nullptr);
        list.Sort();
        auto [worst, pixels] = DrawBoth(list);
        EXPECT_LE(worst, 1) << t.name << ": " << pixels << " pixels differ";
        EXPECT_LT(pixels, 500) << t.name;
    }
}

TEST_F(SoftwareSpritesTest, LinesAreExactlyAsSdlDrawsThemAcrossBands) {
    // Long, steep, thick and thin lines with fading colours cross many bands of rows; each band
    // draws its part with a renderer of its own.
    DrawList list;
    Backdrop(list);
    for (int i = 0; i < 24; ++i) {
        float f = static_cast<float>(i);
        list.AddLine(1, i, {30 + 40 * f, 20 + 7 * f}, {1050 - 13 * f, 1900 - 61 * f},
                     0.5f + static_cast<float>(i % 6) * 2.3f, Color{1, 1, 1, 0.9f},
                     Color{0.2f + f / 30, 0.5f, 1, 0.05f * f});
    }
    ScreenRect clip{200, 600, 400, 333};
    list.SetClip(&clip);
    list.AddLine(2, 0, {0, 0}, {1080, 1920}, 20, Color{1, 0, 0, 0.6f}, Color{0, 1, 0, 0.6f});
    list.SetClip(nullptr);
    list.Sort();
    auto [worst, pixels] = DrawBoth(list);
    EXPECT_EQ(worst, 0) << pixels << " pixels differ";
}

TEST_F(SoftwareSpritesTest, WhatSdlStillDrawsKeepsItsPlaceInTheList) {
    // A rotated sprite is SDL's: the bands stop for it and go on afterwards, so what lies under
    // and over it stays under and over it.
    auto tex = Block();
    DrawList list;
    Backdrop(list);
    list.AddSprite(1, 0, tex, {0, 0, 32, 32}, {100, 100, 300, 300}, Color{1, 0.3f, 0.3f, 1});
    list.AddSprite(1, 1, tex, {0, 0, 32, 32}, {200, 200, 300, 300}, Color::White(), 30, {350, 350});
    list.AddFillRect(1, 2, {250, 250, 100, 100}, Color{0, 0, 1, 0.5f});
    list.AddSprite(1, 3, tex, {0, 0, 32, 32}, {150, 380, 200, 200}, Color::White(), 0, {}, true);
    list.AddLine(1, 4, {100, 100}, {600, 600}, 6, Color::White(), Color::White());
    list.Sort();
    auto [worst, pixels] = DrawBoth(list);
    EXPECT_LE(worst, 1) << pixels << " pixels differ";
    EXPECT_EQ(fast->PixelAt(300, 300), plain->PixelAt(300, 300));  // the fill over the turned one
}

TEST_F(SoftwareSpritesTest, ThePictureIsTheSameOnOneThreadAndOnSeveral) {
    auto tex = Block();
    DrawList list;
    Backdrop(list);
    for (int i = 0; i < 200; ++i) {
        float f = static_cast<float>(i);
        DrawCommand* c =
            list.AddSprite(1, i, tex, {0, 0, 32, 32},
                           {std::fmod(f * 97, 1000.0f), std::fmod(f * 61, 1850.0f), 70, 70},
                           Color{1, 1 - f / 400, 0.8f, i % 3 == 0 ? 0.6f : 1});
        c->additive = i % 4 == 0;
        list.AddLine(1, i, {std::fmod(f * 37, 1080.0f), std::fmod(f * 89, 1920.0f)},
                     {std::fmod(f * 53, 1080.0f), std::fmod(f * 71, 1920.0f)}, 3, Color::White(),
                     Color{1, 1, 1, 0});
    }
    TextStyle style;
    list.AddText(2, 0, "Paused", {0, 900, 1080, 200}, style, Color{0.4f, 0.2f, 0.7f, 1});
    list.AddFillRect(2, 1, {0, 0, 1080, 1920}, Color{0, 0, 0, 0.4f});
    list.Sort();
    fast->SetDrawThreads(1);
    fast->Draw(list);
    plain->SetPlainDrawing(false);
    plain->SetDrawThreads(4);
    plain->Draw(list);
    SDL_Surface* a = fast->Surface();
    SDL_Surface* b = plain->Surface();
    ASSERT_EQ(a->pitch, b->pitch);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h), 0);
}

TEST_F(SoftwareSpritesTest, TintedSpritesAreExactlyAsSdlModulatesThem) {
    // Passing tints (drawn pixel by pixel), baked ones and additive ones over a varied
    // backdrop, at odd widths and cut at odd columns, so that every pixel of a row is mixed
    // both four at a time and one by one.
    auto tex = Block();
    struct Tinted {
        std::string name;
        Color color;
        bool additive;
    };
    const std::vector<Tinted> cases = {
        {"fading, coloured", Color{0.9f, 0.4f, 0.7f, 0.45f}, false},
        {"fading, white", Color{1, 1, 1, 0.3f}, false},
        {"opaque tint", Color{0.3f, 0.8f, 0.5f, 1}, false},
        {"spark", Color{1, 0.8f, 0.2f, 0.7f}, true},
        {"white glow", Color{1, 1, 1, 1}, true},
    };
    for (const Tinted& c : cases) {
        DrawList list;
        Backdrop(list);
        for (int i = 0; i < 9; ++i) {
            float f = static_cast<float>(i);
            DrawCommand* cmd =
                list.AddSprite(1, i, tex, {0, 0, 32, 32},
                               {-3.0f + 101 * f, 500 + 37 * f, 5 + 13 * f, 31}, c.color);
            cmd->additive = c.additive;
        }
        list.Sort();
        auto [worst, pixels] = DrawBoth(list);
        EXPECT_EQ(worst, 0) << c.name << ": " << pixels << " pixels differ";
    }
}

TEST_F(SoftwareSpritesTest, OnlyAnOpaqueBackdropSavesTheClear) {
    // Over the last frame's pixels: where a backdrop is not opaque everywhere the clear must
    // still show through it.
    std::vector<uint8_t> opaque;
    for (int i = 0; i < 8 * 8; ++i) {
        opaque.insert(opaque.end(), {200, static_cast<uint8_t>(i * 3), 90, 255});
    }
    std::vector<uint8_t> holed = opaque;
    holed[(3 * 8 + 5) * 4 + 3] = 100;  // one translucent pixel
    struct Backdrop {
        std::string name;
        std::shared_ptr<const Texture> texture;
        ScreenRect rect;
    };
    const std::vector<Backdrop> cases = {
        {"opaque, the whole screen", Texture::FromRgba(8, 8, opaque, "opaque"), {0, 0, 1080, 1920}},
        {"one translucent pixel", Texture::FromRgba(8, 8, holed, "holed"), {0, 0, 1080, 1920}},
        {"opaque, short of the top", Texture::FromRgba(8, 8, opaque, "short"), {0, 0, 1080, 1900}},
    };
    for (const Backdrop& b : cases) {
        for (RenderTarget* t : {fast.get(), plain.get()}) {
            DrawList last;
            last.SetBackground(Color::White());
            t->Draw(last);
            DrawList list;
            list.SetBackground(Color{0.1f, 0.6f, 0.2f, 1});
            list.AddSprite(0, 0, b.texture, {0, 0, 8, 8}, b.rect, Color::White());
            list.Sort();
            t->Draw(list);
        }
        auto [worst, pixels] = Compare(*fast, *plain);
        EXPECT_LE(worst, 1) << b.name << ": " << pixels << " pixels differ";
    }
}

TEST_F(SoftwareSpritesTest, FlippedSpritesLookAsSdlFlipsThem) {
    // Asymmetric pixels, so that a mirror the wrong way round shows.
    std::vector<uint8_t> px;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 20; ++x) {
            px.insert(px.end(), {static_cast<uint8_t>(x * 12), static_cast<uint8_t>(y * 10), 60,
                                 static_cast<uint8_t>(x < 3 || y > 20 ? 90 : 255)});
        }
    }
    auto tex = Texture::FromRgba(20, 24, px, "arrow");
    struct Flipped {
        std::string name;
        ScreenRect rect;
        Color color;
        bool flipX, flipY;
        bool additive = false;
    };
    const std::vector<Flipped> cases = {
        {"mirrored, own size", {100, 100, 20, 24}, Color::White(), true, false},
        {"mirrored, scaled", {200.3f, 300.6f, 77.2f, 93.9f}, Color::White(), true, false},
        {"upside down", {300, 500, 40, 48}, Color::White(), false, true},
        {"both ways, tinted", {400.5f, 700.25f, 61, 35}, Color{0.5f, 0.9f, 1, 1}, true, true},
        {"mirrored, fading", {500, 900, 60, 72}, Color{1, 1, 1, 0.5f}, true, false},
        {"mirrored, additive", {600, 1100, 30, 36}, Color{1, 0.7f, 0.4f, 0.8f}, true, false, true},
    };
    for (const Flipped& f : cases) {
        DrawList list;
        Backdrop(list);
        DrawCommand* c =
            list.AddSprite(1, 0, tex, {0, 0, 20, 24}, f.rect, f.color, 0, {}, f.flipX, f.flipY);
        ASSERT_NE(c, nullptr);
        c->additive = f.additive;
        list.Sort();
        auto [worst, pixels] = DrawBoth(list);
        EXPECT_LE(worst, 1) << f.name << ": " << pixels << " pixels differ";
        EXPECT_LT(pixels, 200) << f.name;
    }
}

TEST_F(SoftwareSpritesTest, FramesAndStripedRowsLookAsSdlDrawsThem) {
    // Rows of every shape a picture's rows are cut into: an opaque border around a clear middle
    // (a frame), stripes too short to be stretches of their own, and a row of more stretches
    // than are kept.
    const int w = 64, h = 12;
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t a = 0;
            if (y < 4) {
                a = x < 10 || x >= w - 10 ? 255 : 0;  // frame
            } else if (y < 8) {
                a = (x / 5) % 3 == 0 ? 255 : (x / 5) % 3 == 1 ? 0 : 120;  // short stripes
            } else {
                a = (x / 9) % 2 == 0 ? 255 : static_cast<uint8_t>(x % 2 == 0 ? 0 : 70);
            }
            px.insert(px.end(),
                      {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 20), 150, a});
        }
    }
    auto tex = Texture::FromRgba(w, h, px, "frame");
    const std::vector<Case> cases = {
        {"untinted, own size", {100, 100, 64, 12}, Color::White()},
        {"untinted, scaled", {100, 300, 301, 57}, Color::White()},
        {"tinted", {100, 500, 128, 24}, Color{0.4f, 0.7f, 1, 1}},
        {"fading", {100, 700, 128, 24}, Color{1, 0.8f, 0.8f, 0.5f}},
        {"additive", {100, 900, 128, 24}, Color{1, 1, 1, 1}, true},
        {"cut by a mask", {280, 280, 200, 200}, Color::White(), false, true},
    };
    for (const Case& c : cases) {
        DrawList list;
        Backdrop(list);
        Add(list, tex, c);
        list.Sort();
        auto [worst, pixels] = DrawBoth(list);
        EXPECT_LE(worst, 1) << c.name << ": " << pixels << " pixels differ";
        EXPECT_LT(pixels, 300) << c.name;
    }
}
