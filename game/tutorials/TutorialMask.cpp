/*
 * Draws a dimmed screen with one round opening. SetHole only stores the centre and radius. Submit
 * then covers the surroundings with plain rectangles and the hole's square with a picture from
 * HoleTexture, all in the same dim colour so that they read as one shade.
 */
#include "game/tutorials/TutorialMask.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace pigmora {

TutorialMask::TutorialMask() {
    color = engine::Color{0.0f, 0.0f, 0.0f, DIM_ALPHA};
}

void TutorialMask::SetHole(engine::Vector2 center, float radius) {
    holeCenter = center;
    // A negative radius becomes 0, which Submit draws as a full cover with no opening.
    holeRadius = std::max(radius, 0.0f);
}

std::shared_ptr<const engine::Texture> TutorialMask::HoleTexture(int radius) {
    // The weak pointers keep no picture alive: once its last user lets go, the next request for
    // that radius builds it again.
    static std::map<int, std::weak_ptr<const engine::Texture>> made;
    radius = std::clamp(radius, 1, 1024);
    if (auto kept = made[radius].lock()) {
        return kept;
    }
    const int n = radius * 2;
    std::vector<uint8_t> rgba(static_cast<size_t>(n) * n * 4, 255);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(radius);
            const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(radius);
            // The distance from the pixel's centre to the circle, shifted by half a pixel, becomes
            // the alpha. With radius 10, a distance of 9.5 gives 0, 10 gives 0.5 (stored as 128)
            // and 10.5 gives 1.
            const float edge = std::sqrt(dx * dx + dy * dy) - static_cast<float>(radius) + 0.5f;
            rgba[(static_cast<size_t>(y) * n + x) * 4 + 3] =
                static_cast<uint8_t>(std::lround(std::clamp(edge, 0.0f, 1.0f) * 255.0f));
        }
    }
    std::shared_ptr<const engine::Texture> texture =
        engine::Texture::FromRgba(n, n, rgba, "TutorialHole" + std::to_string(radius));
    made[radius] = texture;
    return texture;
}

void TutorialMask::Submit(engine::DrawList& list, int layer, int order, float alpha) {
    const engine::ScreenRect screen = Rect();
    const engine::Color dim = color.WithAlpha(color.a * alpha);
    if (holeRadius <= 0.0f) {
        list.AddFillRect(layer, order, screen, dim);
        return;
    }
    // Rounding up gives a whole-number key for the shared picture: 99.2 uses the picture for 100,
    // drawn 200 wide.
    const int radius = static_cast<int>(std::ceil(holeRadius));
    const float side = 2.0f * static_cast<float>(radius);
    const float left = holeCenter.x - static_cast<float>(radius);
    const float bottom = holeCenter.y - static_cast<float>(radius);
    const float right = left + side;
    const float top = bottom + side;
    const float screenRight = screen.x + screen.w;
    const float screenTop = screen.y + screen.h;
    // The strips below and above span the full width, the left and right ones only the square's
    // height. No spot is covered twice, since overlapping dim layers would show darker.
    const engine::ScreenRect around[] = {
        {screen.x, screen.y, screen.w, bottom - screen.y},
        {screen.x, top, screen.w, screenTop - top},
        {screen.x, bottom, left - screen.x, side},
        {right, bottom, screenRight - right, side},
    };
    for (const engine::ScreenRect& r : around) {
        // A hole near an edge can leave a strip with no extent or a negative one, so only what
        // remains on the screen is drawn.
        const engine::ScreenRect clipped = r.Intersect(screen);
        if (!clipped.Empty()) {
            list.AddFillRect(layer, order, clipped, dim);
        }
    }
    list.AddSprite(layer, order, HoleTexture(radius), engine::RectInt{0, 0, 2 * radius, 2 * radius},
                   engine::ScreenRect{left, bottom, side, side}, dim);
}

}  // namespace pigmora
