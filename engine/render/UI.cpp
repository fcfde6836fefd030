/*
 * Turns UI components into draw list commands. Canvases and graphics register with the
 * RenderModule while enabled. Each Submit works out its rectangle afresh from the owner's position
 * and scale, multiplies the alpha it is given into its colour, and adds commands on the given
 * layer and order. Nothing is cached between calls, so changes to a component or its object show
 * at the next Submit.
 */
#include "engine/render/UI.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Fonts.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
// Position is where the pivot lands. At (540, 960), with size 100 x 100, a centred pivot and scale
// (2, 1), the result is x 440, y 910, 200 x 100. The absolute scale keeps sizes from turning
// negative under mirroring, and rotation is not included.
ScreenRect PlacedRect(const GameObject* o, Vector2 size, Vector2 pivot) {
    Vector3 p = o->Position();
    Vector3 s = o->LossyScale();
    float w = size.x * std::abs(s.x), h = size.y * std::abs(s.y);
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

Color Faded(Color c, float alpha) {
    return c.WithAlpha(c.a * alpha);
}
}  // namespace

void UICanvas::OnEnable() {
    RenderModule::Get().Add(this);
}

void UICanvas::OnDisable() {
    // Looked up with a null check, unlike in OnEnable, so disabling does nothing when no module is
    // found.
    if (auto* m = Engine::Get().FindModule<RenderModule>()) {
        m->Remove(this);
    }
}

void UIGraphic::OnEnable() {
    RenderModule::Get().Add(this);
}

void UIGraphic::OnDisable() {
    if (auto* m = Engine::Get().FindModule<RenderModule>()) {
        m->Remove(this);
    }
}

ScreenRect UIGraphic::Rect() const {
    return PlacedRect(Owner(), size, pivot);
}

ScreenRect UIClipRect::Rect() const {
    return PlacedRect(Owner(), size, pivot);
}

void UIImage::Submit(DrawList& list, int layer, int order, float alpha) {
    ScreenRect r = Rect();
    Color c = Faded(color, alpha);
    // Without a sprite, SIMPLE and SLICED both fill the whole rectangle, and rotation, flips and
    // `additive` play no part.
    if (!sprite) {
        // A colour-only filled image is a bar: it covers its share of the rectangle.
        if (type == ImageType::FILLED) {
            float f = std::clamp(fillAmount, 0.0f, 1.0f);
            if (f <= 0.0f) {
                return;
            }
            // Only the size shrinks while the origin stays, so the bar grows from the left or the
            // bottom: 200 wide at 0.25 covers the first 50.
            if (fillMethod == FillMethod::HORIZONTAL) {
                r.w *= f;
            } else {
                r.h *= f;
            }
        }
        list.AddFillRect(layer, order, r, c);
        return;
    }
    const auto& tex = sprite->GetTexture();
    RectInt src = sprite->Rect();
    float rot = Owner()->Rotation();
    Vector3 centre = Owner()->Position();
    // Despite the name `centre`, this is the object's position, that is the pivot point, wherever
    // it lies in the rectangle.
    Vector2 pv{centre.x, centre.y};
    // PlacedRect dropped the sign of the scale, so mirroring is passed on separately.
    bool flipX = Owner()->LossyScale().x < 0, flipY = Owner()->LossyScale().y < 0;
    // Shared by all the sprite cases below. Pieces with no source or target area are dropped here,
    // so the cases need not test for them.
    auto add = [&](RectInt s, ScreenRect d) {
        if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) {
            return;
        }
        if (DrawCommand* cmd = list.AddSprite(layer, order, tex, s, d, c, rot, pv, flipX, flipY)) {
            cmd->additive = additive;
        }
    };
    switch (type) {
        case ImageType::SIMPLE: {
            // Shrinks the side that is too long and splits the slack by the pivot, so the pivot
            // point stays put. A square sprite in 200 x 100 becomes 100 x 100, moved right by 50
            // for a centred pivot.
            if (preserveAspect && src.w > 0 && src.h > 0) {
                float aspect = static_cast<float>(src.w) / src.h;
                float w = r.w, h = r.h;
                if (w / h > aspect) {
                    w = h * aspect;
                } else {
                    h = w / aspect;
                }
                r = {r.x + (r.w - w) * pivot.x, r.y + (r.h - h) * pivot.y, w, h};
            }
            add(src, r);
            break;
        }
        case ImageType::FILLED: {
            float f = std::clamp(fillAmount, 0.0f, 1.0f);
            if (fillMethod == FillMethod::HORIZONTAL) {
                // The source is cut at whole pixels while the target keeps the exact fraction: 10
                // columns at 0.25 give 3 columns over a quarter of the width. A share that rounds
                // to 0 columns draws nothing.
                int sw = static_cast<int>(std::lround(src.w * f));
                add({src.x, src.y, sw, src.h}, {r.x, r.y, r.w * f, r.h});
            } else {
                int sh = static_cast<int>(std::lround(src.h * f));
                // Fills from the bottom: the source's lower rows (image rows run downwards).
                add({src.x, src.y + src.h - sh, src.w, sh}, {r.x, r.y, r.w, r.h * f});
            }
            break;
        }
        case ImageType::SLICED: {
            SpriteBorder b = sprite->Border();
            float l = b.left * borderScale, rr = b.right * borderScale;
            float bt = b.bottom * borderScale, tp = b.top * borderScale;
            // A rectangle smaller than its borders shrinks the borders to fit.
            if (l + rr > r.w && l + rr > 0) {
                // Both borders shrink by the same factor: 30 and 30 in a width of 40 become 20 and
                // 20, with no centre left. The test for a positive sum keeps this division from
                // dividing by zero.
                float k = r.w / (l + rr);
                l *= k;
                rr *= k;
            }
            if (bt + tp > r.h && bt + tp > 0) {
                float k = r.h / (bt + tp);
                bt *= k;
                tp *= k;
            }
            int sl = static_cast<int>(b.left), sr = static_cast<int>(b.right);
            int sb = static_cast<int>(b.bottom), st = static_cast<int>(b.top);
            // In the source and target arrays alike, index 0 is left or bottom and 2 is right or
            // top; they must agree, as the loop pairs them by index. For a sprite 64 rows high at
            // y 0 with borders of 8, `sy` is 56, 8, 0 and `sh` is 8, 48, 8.
            int sx[3] = {src.x, src.x + sl, src.x + src.w - sr};
            int sw[3] = {sl, src.w - sl - sr, sr};
            // Image rows run downwards: the top border comes first.
            int sy[3] = {src.y + src.h - sb, src.y + st, src.y};
            int sh[3] = {sb, src.h - st - sb, st};
            float dx[3] = {r.x, r.x + l, r.x + r.w - rr};
            float dw[3] = {l, r.w - l - rr, rr};
            float dy[3] = {r.y, r.y + bt, r.y + r.h - tp};
            float dh[3] = {bt, r.h - bt - tp, tp};
            // All pieces are given the same rotation and pivot point, so they turn as one panel.
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    add({sx[i], sy[j], sw[i], sh[j]}, {dx[i], dy[j], dw[i], dh[j]});
                }
            }
            break;
        }
    }
}

Vector2 UIText::PreferredSize() const {
    // Works without an owner, at scale 1, which Submit does not.
    Vector3 s = Owner() != nullptr ? Owner()->LossyScale() : Vector3{1, 1, 1};
    return Fonts::Measure(text, style, style.wrap ? size.x * std::abs(s.x) : 0.0f);
}

void UIText::Submit(DrawList& list, int layer, int order, float alpha) {
    if (text.empty()) {
        return;
    }
    ScreenRect r = Rect();
    TextStyle st = style;
    // Only the vertical scale changes the letter size; the horizontal one just widens the
    // rectangle. The style is copied so the component's own stays as set.
    st.size = style.size * std::abs(Owner()->LossyScale().y);
    // Added before the text so that it lies behind. Its alpha also takes the text's: a shadow of
    // 0.5, text of 0.5 and group of 0.5 give 0.125. The offset does not grow with the object's
    // scale.
    if (shadowColor) {
        ScreenRect sr{r.x + shadowOffset.x, r.y + shadowOffset.y, r.w, r.h};
        list.AddText(layer, order, text, sr, st, Faded(*shadowColor, alpha * color.a));
    }
    list.AddText(layer, order, text, r, st, Faded(color, alpha));
}

void UIRectangle::Submit(DrawList& list, int layer, int order, float alpha) {
    // The outline keeps its `thickness` whatever the object's scale, while the rectangle itself is
    // scaled.
    if (filled) {
        list.AddFillRect(layer, order, Rect(), Faded(color, alpha));
    } else {
        list.AddOutlineRect(layer, order, Rect(), Faded(color, alpha), thickness);
    }
}

}  // namespace engine
