// What the drawing of the UI looks like in pixels: a stretched (nine-slice) panel placed at
// fractions of a pixel is whole, with no seam between its pieces.

#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"
#include "engine/render/UI.h"
#include "engine/scene/Camera.h"
#include "tests/visuals/VisualsFixture.h"

namespace pigmora::test {
namespace {

class Drawing : public VisualsTest {};

TEST_F(Drawing, NineSlicesAtFractionalPlacesHaveNoSeams) {
    // A white 64 x 64 picture with 16-pixel borders, on a black screen.
    std::vector<uint8_t> rgba(64 * 64 * 4, 255);
    auto texture = engine::Texture::FromRgba(64, 64, rgba, "white");
    auto sprite = engine::Sprite::Create("panel", texture, {0, 0, 64, 64}, {0.5f, 0.5f}, 100.0f,
                                         {16, 16, 16, 16});
    ASSERT_TRUE(sprite);
    auto& camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera.backgroundColor = engine::Color::Black();
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::UICanvas>();
    struct Case {
        engine::Vector3 at;
        engine::Vector2 size;
        float borderScale;
    };
    const Case cases[] = {
        {{300.3f, 600.6f, 0}, {413.7f, 171.2f}, 0.9f},
        {{700.5f, 1200.45f, 0}, {250.25f, 333.3f}, 0.73f},
        {{540.0f, 300.0f, 0}, {901.0f, 99.0f}, 1.0f},
    };
    for (const Case& c : cases) {
        engine::GameObject* o = engine::GameObject::Create("Panel", canvas);
        o->SetLocalPosition(c.at);
        auto& image = o->AddComponent<engine::UIImage>();
        image.sprite = *sprite;
        image.type = engine::ImageType::SLICED;
        image.borderScale = c.borderScale;
        image.size = c.size;
    }
    Frames(1);
    std::string path = (data_ / "slices.png").string();
    ASSERT_TRUE(engine::RenderModule::Get().SaveLastFrame(path));
    auto shot = engine::Texture::LoadFromFile(path);
    ASSERT_TRUE(shot);
    for (const Case& c : cases) {
        // Every pixel well inside the panel is lit.
        int x0 = static_cast<int>(c.at.x - c.size.x / 2) + 2;
        int x1 = static_cast<int>(c.at.x + c.size.x / 2) - 2;
        int y0 = static_cast<int>(c.at.y - c.size.y / 2) + 2;
        int y1 = static_cast<int>(c.at.y + c.size.y / 2) - 2;
        int dark = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                dark += (*shot)->GetPixel(x, (*shot)->Height() - 1 - y).r < 0.9f ? 1 : 0;
            }
        }
        EXPECT_EQ(dark, 0) << c.at.x << ", " << c.at.y;
    }
}

}  // namespace
}  // namespace pigmora::test
