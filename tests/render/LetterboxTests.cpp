// Fitting the logical screen into windows of any shape, and window input in logical pixels.

#include <gtest/gtest.h>

#include "engine/render/Letterbox.h"
#include "engine/render/Window.h"

using namespace engine;

TEST(Letterbox, FitsTheLogicalScreenCentredWithBars) {
    struct Case {
        int w, h;
        int vx, vy, vw, vh;
    } cases[] = {
        {540, 960, 0, 0, 540, 960},      // the default window: exact, no bars
        {1080, 1920, 0, 0, 1080, 1920},  // offscreen
        {800, 800, 175, 0, 450, 800},    // square: bars left and right
        {1080, 1000, 258, 0, 563, 1000},
        {540, 1500, 0, 270, 540, 960},   // tall: bars above and below
        {1620, 2880, 0, 0, 1620, 2880},  // high-DPI output of the default window
    };
    for (const Case& c : cases) {
        Letterbox l = Letterbox::Fit(c.w, c.h);
        EXPECT_EQ(l.viewportX, c.vx) << c.w << "x" << c.h;
        EXPECT_EQ(l.viewportY, c.vy) << c.w << "x" << c.h;
        EXPECT_EQ(l.viewportWidth, c.vw) << c.w << "x" << c.h;
        EXPECT_EQ(l.viewportHeight, c.vh) << c.w << "x" << c.h;
    }
}

TEST(Letterbox, MapsDevicePixelsToLogicalOnesBothWays) {
    Letterbox l = Letterbox::Fit(800, 800);
    // Device origin is top-left, logical bottom-left.
    Vector2 topLeft = l.DeviceToLogical({175, 0});
    EXPECT_NEAR(topLeft.x, 0, 1e-3);
    EXPECT_NEAR(topLeft.y, 1920, 1e-3);
    Vector2 centre = l.DeviceToLogical({400, 400});
    EXPECT_NEAR(centre.x, 540, 1e-3);
    EXPECT_NEAR(centre.y, 960, 1e-3);
    Vector2 back = l.LogicalToDevice({270, 480});
    Vector2 again = l.DeviceToLogical(back);
    EXPECT_NEAR(again.x, 270, 1e-3);
    EXPECT_NEAR(again.y, 480, 1e-3);
    EXPECT_FALSE(l.InViewport({100, 400}));  // on a bar
    EXPECT_TRUE(l.InViewport({400, 400}));
}

TEST(DesktopInput, TouchPhasesFollowFingerEvents) {
    DesktopInput in;
    InputFrame f;
    in.OnFinger(7, 0, {100, 200});
    in.Poll(f, 0);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::BEGAN);
    int id = f.touches[0].fingerId;

    f = {};
    in.Poll(f, 0);  // no event: the finger rests
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::STATIONARY);

    f = {};
    in.OnFinger(7, 1, {120, 220});
    in.Poll(f, 0);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::MOVED);
    EXPECT_EQ(f.touches[0].position, (Vector2{120, 220}));
    EXPECT_EQ(f.touches[0].fingerId, id);

    f = {};
    in.OnFinger(7, 2, {125, 225});
    in.Poll(f, 0);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::ENDED);

    f = {};
    in.Poll(f, 0);
    EXPECT_TRUE(f.touches.empty());
}

TEST(DesktopInput, APressAndReleaseInOneFrameStillShowsBoth) {
    DesktopInput in;
    InputFrame f;
    in.OnMouseButton(0, true, {10, 20});
    in.OnMouseButton(0, false, {10, 20});
    in.OnBack();
    in.Poll(f, 0);
    EXPECT_TRUE(f.mouseDown[0]);
    EXPECT_TRUE(f.mouseUp[0]);
    EXPECT_FALSE(f.mouseHeld[0]);
    EXPECT_TRUE(f.backPressed);
    EXPECT_EQ(f.mousePosition, (Vector3{10, 20, 0}));
    f = {};
    in.Poll(f, 0);
    EXPECT_FALSE(f.mouseDown[0]);
    EXPECT_FALSE(f.backPressed);  // the back button is one press, not a held state
}
