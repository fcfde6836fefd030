// The draw list: order, culling and masks, independent of any drawing.

#include <gtest/gtest.h>

#include "engine/render/DrawList.h"

using namespace engine;

namespace {
// Submits rectangles, sprites and text to a draw list and reads back the commands it kept. Culling
// happens as each command is added, against the logical screen and the clip in force at that
// moment, so a dropped item leaves no gap in the indices. Ordering is a separate step that takes
// effect when Sort is called.
std::shared_ptr<const Texture> Tex() {
    return Texture::WhitePixel();
}
}  // namespace

TEST(DrawList, SortsByLayerThenOrderThenSubmission) {
    DrawList list;
    struct Item {
        int layer, order;
        float x;  // identifies the command
    } items[] = {{SortingLayers::UI, 0, 1},       {SortingLayers::DEFAULT, 5, 2},
                 {SortingLayers::DEFAULT, -1, 3}, {SortingLayers::BACKGROUND, 9, 4},
                 {SortingLayers::DEFAULT, 5, 5},  {SortingLayers::DEFAULT, -1, 6}};
    for (const Item& i : items) {
        list.AddFillRect(i.layer, i.order, {i.x, 10, 10, 10}, Color::White());
    }
    list.Sort();
    std::vector<float> got;
    for (const auto& c : list.Commands()) {
        got.push_back(c.rect.x);
    }
    // Background (4) comes first and UI (1) last. Within the default layer, order -1 gives 3 and 6
    // and order 5 gives 2 and 5, each pair as submitted, so the sort has to be stable.
    EXPECT_EQ(got, (std::vector<float>{4, 3, 6, 2, 5, 1}));
}

TEST(DrawList, DropsWhatCannotBeSeen) {
    DrawList list;
    list.AddSprite(0, 0, Tex(), {0, 0, 1, 1}, {-50, 10, 40, 40}, Color::White());     // left of
    list.AddSprite(0, 0, Tex(), {0, 0, 1, 1}, {100, 1930, 40, 40}, Color::White());   // above
    list.AddSprite(0, 0, Tex(), {0, 0, 1, 1}, {100, 100, 40, 40}, Color::Clear());    // invisible
    list.AddSprite(0, 0, Tex(), {0, 0, 1, 1}, {-30, 100, 40, 40}, Color::White());    // half in
    list.AddSprite(0, 0, nullptr, {0, 0, 1, 1}, {100, 100, 40, 40}, Color::White());  // no texture
    list.AddText(0, 0, "", {0, 0, 100, 100}, {}, Color::White());
    // Rotation can bring a rectangle's corner onto the screen.
    list.AddSprite(0, 0, Tex(), {0, 0, 1, 1}, {-95, 100, 90, 10}, Color::White(), 90, {-5, 105});
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Commands()[0].rect.x, -30);
    // Without its rotation this sprite would span x from -95 to -5 and be dropped like the first
    // one.
    EXPECT_EQ(list.Commands()[1].rotation, 90);
}

TEST(DrawList, ClipAppliesToLaterCommandsAndCullsOutsideIt) {
    DrawList list;
    ScreenRect mask{100, 100, 200, 200};
    list.AddFillRect(0, 0, {0, 0, 50, 50}, Color::White());
    list.SetClip(&mask);
    list.AddFillRect(0, 0, {150, 150, 50, 50}, Color::White());
    list.AddFillRect(0, 0, {500, 500, 50, 50}, Color::White());  // outside the mask
    list.SetClip(nullptr);
    list.AddFillRect(0, 0, {500, 500, 50, 50}, Color::White());
    // The same rectangle at 500 is dropped under the mask and kept after it, so the mask culled
    // it, not the screen. The second command still carries its clip although the list's clip has
    // been removed.
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_FALSE(list.Commands()[0].clipped);
    EXPECT_TRUE(list.Commands()[1].clipped);
    EXPECT_EQ(list.Commands()[1].clip, mask);
    EXPECT_FALSE(list.Commands()[2].clipped);
}

TEST(DrawList, NamedSortingLayers) {
    EXPECT_LT(SortingLayers::Find("Background"), SortingLayers::Find("Default"));
    EXPECT_LT(SortingLayers::Find("Default"), SortingLayers::Find("UI"));
    // An unknown name falls back to the default layer instead of failing.
    EXPECT_EQ(SortingLayers::Find("no such layer"), SortingLayers::DEFAULT);
    SortingLayers::Register("Field", 50);
    EXPECT_EQ(SortingLayers::Find("Field"), 50);
}
