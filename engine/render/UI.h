#pragma once
// UI drawing in logical screen pixels (1080 x 1920, origin bottom-left). A UICanvas draws the
// UI graphics below it in hierarchy order, depth first (a parent before its children, earlier
// siblings first, so later siblings draw on top), on its own sorting layer and order. Group
// alphas and clip rectangles (masks) found on the way apply to everything below them.
//
// A graphic's rectangle is placed by its object's world position (logical pixels): `size` at
// scale 1, around `pivot` (normalised, (0.5, 0.5) the centre). The UI framework positions
// objects with its anchors; these components only draw.

#include <memory>
#include <optional>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace engine {

class UICanvas : public Component {
  public:
    int sortingLayer = SortingLayers::UI;
    int sortingOrder = 0;
    void OnEnable() override;
    void OnDisable() override;
};

// Base of images, texts and rectangles.
class UIGraphic : public Component {
  public:
    Color color = Color::White();
    Vector2 size{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};

    void OnEnable() override;
    void OnDisable() override;
    // Where it is drawn, in logical pixels.
    ScreenRect Rect() const;
    virtual void Submit(DrawList& list, int layer, int order, float alpha) = 0;

  private:
    friend class RenderModule;
    uint64_t drawnInBuild_ = 0;
};

enum class ImageType : uint8_t {
    SIMPLE,  // the sprite stretched over the rectangle
    SLICED,  // nine-slice: corners keep their size, edges and centre stretch
    FILLED,  // a part of the sprite, `fillAmount` of it from the fill origin
};
enum class FillMethod : uint8_t { HORIZONTAL, VERTICAL };

class UIImage : public UIGraphic {
  public:
    std::shared_ptr<const Sprite> sprite;  // none: a plain rectangle of `color`
    ImageType type = ImageType::SIMPLE;
    bool preserveAspect = false;  // SIMPLE: fit the sprite's shape inside the rectangle
    float borderScale = 1.0f;     // SLICED: logical pixels per border pixel
    FillMethod fillMethod = FillMethod::HORIZONTAL;
    float fillAmount = 1.0f;  // FILLED: 0..1 from the left (or the bottom)
    bool additive = false;

    void Submit(DrawList& list, int layer, int order, float alpha) override;
};

class UIText : public UIGraphic {
  public:
    std::string text;
    TextStyle style;
    // A drop shadow behind the text, for legibility over pictures.
    std::optional<Color> shadowColor;
    Vector2 shadowOffset{3.0f, -3.0f};

    // Size the text needs at its style; with wrapping, within the current width.
    Vector2 PreferredSize() const;
    void Submit(DrawList& list, int layer, int order, float alpha) override;
};

class UIRectangle : public UIGraphic {
  public:
    bool filled = true;
    float thickness = 4.0f;  // outline width in logical pixels
    void Submit(DrawList& list, int layer, int order, float alpha) override;
};

// Clips the graphics of its object and everything below it to its rectangle (a mask).
class UIClipRect : public Component {
  public:
    Vector2 size{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};
    ScreenRect Rect() const;
};

}  // namespace engine
