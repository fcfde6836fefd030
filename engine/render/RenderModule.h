#pragma once
// The render module joins the frame loop: at the render step it gathers one DrawList from
// every enabled renderer (world sprites and particles through the main camera, UI canvases in
// logical screen pixels), hands it to the presenter (the window), and keeps it as the frame's
// picture. Screen captures asked for during a frame are drawn from that list into the
// offscreen surface at the end of the frame and saved as PNG files of the full logical screen.
// Without a presenter (headless) nothing is rasterised unless a capture asks for it, and a
// frame's list is built only when a capture or a caller of LastFrame wants it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/Result.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"

namespace engine {

class UICanvas;
class UIGraphic;

// Where a world renderer draws this frame: the camera's mapping to logical pixels and the
// group alpha of its object.
struct RenderContext {
    const Camera* camera = nullptr;
    Vector3 cameraPosition;
    float pixelsPerUnit = 1;
    float alpha = 1;
    Vector2 WorldToScreen(Vector3 world) const {
        return {SCREEN_WIDTH * 0.5f + (world.x - cameraPosition.x) * pixelsPerUnit,
                SCREEN_HEIGHT * 0.5f + (world.y - cameraPosition.y) * pixelsPerUnit};
    }
};

// Base of world-space renderers (sprites, particles). Registers itself while enabled.
class Renderer : public Component {
  public:
    int sortingLayer = SortingLayers::DEFAULT;
    int sortingOrder = 0;

    void OnEnable() override;
    void OnDisable() override;
    virtual void Submit(DrawList& list, const RenderContext& context) = 0;

  private:
    friend class RenderModule;
    size_t slot_ = SIZE_MAX;
};

class IPresenter {
  public:
    virtual ~IPresenter() = default;
    virtual void Present(const DrawList& frame) = 0;
};

class RenderModule : public EngineModule {
  public:
    // The engine's render module (created on first use).
    static RenderModule& Get();

    void OnRender() override;
    void OnEndOfFrame() override;
    void OnShutdown() override;

    void SetPresenter(IPresenter* presenter) { presenter_ = presenter; }
    // A camera to draw the world through while there is no main camera. It is not a main
    // camera itself, so game code asking for the main camera never gets it.
    void SetFallbackCamera(Camera* camera) { fallbackCamera_ = camera; }
    // Builds this frame's list from every renderer and canvas (sorted).
    void BuildDrawList(DrawList& out);
    // The list of the last frame. A frame nobody looks at (no presenter, no capture asked for)
    // is not built at its render step; asking for it builds it then, from the objects as they
    // are.
    const DrawList& LastFrame();

    // Saves the frame as a PNG at the end of this frame (or of the next, when asked for after
    // the render step). `done` gets the outcome.
    void RequestCapture(std::string path, std::function<void(const Status&)> done = {});
    // Draws the last frame into the offscreen surface and saves it now.
    Status SaveLastFrame(const std::string& path);
    // The offscreen surface (made on first use).
    Result<RenderTarget*> Offscreen();

    size_t RendererCount() const { return renderers_.size(); }
    size_t CanvasCount() const { return canvases_.size(); }
    // The enabled canvases, in the order they were enabled.
    const std::vector<UICanvas*>& Canvases() const { return canvases_; }

    // Registration, done by the components themselves.
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(UICanvas* c);
    void Remove(UICanvas* c);
    void Add(UIGraphic* g);
    void Remove(UIGraphic* g);

  private:
    void Walk(GameObject* object, DrawList& list, float alpha, bool clipped, ScreenRect clip,
              int layer, int order);

    std::vector<Renderer*> renderers_;
    std::vector<UICanvas*> canvases_;
    std::vector<UIGraphic*> graphics_;
    IPresenter* presenter_ = nullptr;
    Handle<Camera> fallbackCamera_;
    DrawList frame_;
    bool frameStale_ = false;  // the last render step skipped building
    uint64_t builds_ = 0;
    std::unique_ptr<RenderTarget> offscreen_;
    struct Capture {
        std::string path;
        std::function<void(const Status&)> done;
    };
    std::vector<Capture> captures_;
};

}  // namespace engine
