#pragma once
// A plain picture of the play field until the block and sucker art arrives: walls and floor in
// grey, each block a square of its colour (a white dot when powered, a dark one when the level
// requires it), each sucker a pale box showing the colour it holds. One renderer draws the
// whole field from the controller's lists, so a field of 150 blocks costs one draw pass.

#include "engine/render/RenderModule.h"
#include "engine/scene/Object.h"

namespace pigmora {

class GameControlScript;

class FieldRenderer : public engine::Renderer {
  public:
    engine::Handle<GameControlScript> controller;

    void Submit(engine::DrawList& list, const engine::RenderContext& context) override;
};

}  // namespace pigmora
