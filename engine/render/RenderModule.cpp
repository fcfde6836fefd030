/*
 * Keeps renderers, canvases and graphics in registration order and turns them into one sorted draw
 * list. BuildDrawList submits renderers through the camera, walks each root canvas, then draws
 * graphics that no walk reached; a build number stamped on each graphic prevents a second draw.
 * OnRender builds at once if a presenter or a queued capture needs the frame, otherwise it marks
 * the frame stale and LastFrame builds it on request. Queued captures are saved in OnEndOfFrame.
 * The lists hold plain pointers, so an object must be removed before it is destroyed.
 */
#include "engine/render/RenderModule.h"

#include <algorithm>

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"

namespace engine {

void Renderer::OnEnable() {
    RenderModule::Get().Add(this);
}

void Renderer::OnDisable() {
    // The module may be absent here, and then there is no list to leave.
    if (auto* m = Engine::Get().FindModule<RenderModule>()) {
        m->Remove(this);
    }
}

RenderModule& RenderModule::Get() {
    return Engine::Get().GetModule<RenderModule>();
}

void RenderModule::Add(Renderer* r) {
    // SIZE_MAX means not registered; any other value is the renderer's index, so adding twice has
    // no effect.
    if (r->slot_ != SIZE_MAX) {
        return;
    }
    r->slot_ = renderers_.size();
    renderers_.push_back(r);
}

void RenderModule::Remove(Renderer* r) {
    // Covers an unregistered renderer, whose SIZE_MAX is past the end, and a slot that holds some
    // other renderer.
    if (r->slot_ >= renderers_.size() || renderers_[r->slot_] != r) {
        return;
    }
    // Order among renderers of equal layer and order is their registration order; removal
    // keeps it for the rest.
    renderers_.erase(renderers_.begin() + static_cast<std::ptrdiff_t>(r->slot_));
    // Everything behind the gap moved down by one: removing slot 2 of five turns slots 3 and 4
    // into 2 and 3.
    for (size_t i = r->slot_; i < renderers_.size(); ++i) {
        renderers_[i]->slot_ = i;
    }
    r->slot_ = SIZE_MAX;
}

void RenderModule::Add(UICanvas* c) {
    // Each canvas is kept once, and this order is the order in which root canvases are walked.
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) {
        canvases_.push_back(c);
    }
}

void RenderModule::Remove(UICanvas* c) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
}

void RenderModule::Add(UIGraphic* g) {
    if (std::find(graphics_.begin(), graphics_.end(), g) == graphics_.end()) {
        graphics_.push_back(g);
    }
}

void RenderModule::Remove(UIGraphic* g) {
    graphics_.erase(std::remove(graphics_.begin(), graphics_.end(), g), graphics_.end());
}

// Draws an object's graphics, then its children, so children land on top at equal layer and order.
// Alpha and clip are passed by value: what one object changes reaches its subtree but not its
// siblings.
void RenderModule::Walk(GameObject* object, DrawList& list, float alpha, bool clipped,
                        ScreenRect clip, int layer, int order) {
    if (!object->ActiveInHierarchy()) {
        return;
    }
    // Groups and clips are gathered before any graphic is submitted, so the order of components on
    // the object does not matter.
    for (const auto& comp : object->Components()) {
        Component* c = comp.get();
        if (!c->Enabled()) {
            continue;
        }
        if (auto* g = dynamic_cast<AlphaGroup*>(c)) {
            // Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
            alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        } else if (auto* m = dynamic_cast<UIClipRect*>(c)) {
            // An inner clip can only narrow the outer one.
            clip = clipped ? clip.Intersect(m->Rect()) : m->Rect();
            clipped = true;
        }
    }
    if (alpha <= 0.0f) {
        return;  // a faded-out group hides its whole subtree
    }
    list.SetClip(clipped ? &clip : nullptr);
    for (const auto& comp : object->Components()) {
        if (auto* g = dynamic_cast<UIGraphic*>(comp.get());
            g != nullptr && g->IsActiveAndEnabled() && g->drawnInBuild_ != builds_) {
            g->drawnInBuild_ = builds_;
            g->Submit(list, layer, order, alpha);
        }
    }
    for (size_t i = 0; i < object->ChildCount(); ++i) {
        Walk(object->GetChild(i), list, alpha, clipped, clip, layer, order);
    }
    // Nothing of this object is submitted after its children, and each child sets its own clip, so
    // clearing here only keeps the clip from leaking into later drawing.
    list.SetClip(nullptr);
}

void RenderModule::BuildDrawList(DrawList& list) {
    // A new number makes every graphic's stamp from the previous build out of date.
    ++builds_;
    list.Clear();
    Camera* camera = Camera::Main();
    if (camera == nullptr && fallbackCamera_ && fallbackCamera_->IsActiveAndEnabled()) {
        camera = fallbackCamera_.Get();
    }
    // Without a camera the renderers are skipped, but canvases and loose graphics are still drawn.
    if (camera != nullptr) {
        list.SetBackground(camera->backgroundColor);
        RenderContext ctx;
        ctx.camera = camera;
        ctx.cameraPosition = camera->Owner()->Position();
        ctx.pixelsPerUnit = camera->PixelsPerUnit();
        // Indexing and re-reading the size stays valid if a Submit registers another renderer,
        // where iterators could be left dangling.
        for (size_t i = 0; i < renderers_.size(); ++i) {
            Renderer* r = renderers_[i];
            if (!r->IsActiveAndEnabled()) {
                continue;
            }
            ctx.alpha = AlphaGroup::Effective(r->Owner());
            if (ctx.alpha > 0.0f) {
                r->Submit(list, ctx);
            }
        }
    }
    // Canvases inside another canvas are drawn as part of it.
    std::vector<UICanvas*> roots;
    for (UICanvas* c : canvases_) {
        if (!c->IsActiveAndEnabled()) {
            continue;
        }
        bool nested = false;
        for (GameObject* p = c->Owner()->Parent(); p != nullptr && !nested; p = p->Parent()) {
            // A disabled outer canvas does not count, so the inner one is then walked as a root.
            if (auto* outer = p->GetComponent<UICanvas>(); outer != nullptr && outer->Enabled()) {
                nested = true;
            }
        }
        if (!nested) {
            roots.push_back(c);
        }
    }
    for (UICanvas* c : roots) {
        float alpha = 1.0f;
        // Walk multiplies in the groups on the canvas's own object, so only the alpha from above
        // it is taken here.
        if (GameObject* parent = c->Owner()->Parent()) {
            alpha = AlphaGroup::Effective(parent);
        }
        Walk(c->Owner(), list, alpha, false, {}, c->sortingLayer, c->sortingOrder);
    }
    // Graphics outside any canvas draw on the UI layer in the order they were enabled.
    for (UIGraphic* g : graphics_) {
        if (g->drawnInBuild_ != builds_ && g->IsActiveAndEnabled()) {
            g->drawnInBuild_ = builds_;
            float alpha = AlphaGroup::Effective(g->Owner());
            // Graphics in a canvas subtree that Walk left at zero alpha carry no stamp and arrive
            // here too; this test keeps them out.
            if (alpha > 0.0f) {
                g->Submit(list, SortingLayers::UI, 0, alpha);
            }
        }
    }
    // Submission order is not layer order: a renderer on OVERLAY (2000) is submitted before the
    // canvases but must draw above UI (1000).
    list.Sort();
}

const DrawList& RenderModule::LastFrame() {
    if (frameStale_) {
        // Cleared before building, so a call made during the build returns the frame instead of
        // starting another. A frame built here shows the scene as it is now.
        frameStale_ = false;
        BuildDrawList(frame_);
    }
    return frame_;
}

void RenderModule::OnRender() {
    if (presenter_ == nullptr && captures_.empty()) {
        frameStale_ = true;  // nobody looks: built if someone asks
        return;
    }
    frameStale_ = false;
    BuildDrawList(frame_);
    if (presenter_ != nullptr) {
        presenter_->Present(frame_);
    }
}

// Created on first use and kept until OnShutdown; the module owns it, so callers must not hold the
// pointer past that. A failed creation is not remembered, and the next call tries again.
Result<RenderTarget*> RenderModule::Offscreen() {
    if (!offscreen_) {
        auto t = RenderTarget::CreateOffscreen();
        if (!t) {
            return t.GetError();
        }
        offscreen_ = std::move(t.Value());
    }
    return offscreen_.get();
}

Status RenderModule::SaveLastFrame(const std::string& path) {
    auto target = Offscreen();
    if (!target) {
        return target.GetError();
    }
    (*target)->Draw(LastFrame());
    return (*target)->SavePng(path);
}

// Only queues the request. Until it is served, its presence makes OnRender build the frame even
// with no presenter.
void RenderModule::RequestCapture(std::string path, std::function<void(const Status&)> done) {
    captures_.push_back({std::move(path), std::move(done)});
}

void RenderModule::OnEndOfFrame() {
    if (captures_.empty()) {
        return;
    }
    std::vector<Capture> due;
    // The queue is emptied first, so a callback that requests another capture adds to the next
    // round and does not disturb this loop.
    due.swap(captures_);
    for (auto& c : due) {
        // A failure is logged and also handed to the callback, and the remaining captures still
        // run.
        Status st = SaveLastFrame(c.path);
        if (!st) {
            Debug::LogError(st.GetError().message);
        }
        if (c.done) {
            c.done(st);
        }
    }
}

void RenderModule::OnShutdown() {
    // Captures still waiting are dropped without their callbacks being called.
    captures_.clear();
    // Commands share ownership of their textures, so clearing the frame lets go of them.
    frame_.Clear();
    offscreen_.reset();
}

}  // namespace engine
