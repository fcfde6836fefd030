#pragma once
// The look and sound of the play field's objects, as the level scene's templates carry them:
// the sprites of the walls and floor, the backdrop and frame of the field, the particle and
// sound settings of the controller and the suckers, the canvas of the floating texts and
// tutorials. Everything the field shows comes from the asset tables; a sprite or sound not
// loaded shows or plays nothing.

namespace engine {
class GameObject;
}

namespace pigmora {

class WinLoseChecker;

class FieldLooks {
  public:
    static void DressSucker(engine::GameObject& sucker);
    static void DressFloor(engine::GameObject& floor);
    static void DressWall(engine::GameObject& wall);
    // The controller's particles (bursts, sparkles) and sounds.
    static void DressController(engine::GameObject& controller);
    static void DressChecker(WinLoseChecker& checker);
    // The background and the field's frame, behind everything.
    static void BuildBackdrop();
    // The level canvas (floating texts, tutorials) and its tutorial text, mask and indicator.
    static void DressLevelCanvas(engine::GameObject& canvas, engine::GameObject& text,
                                 engine::GameObject& mask, engine::GameObject& indicator);

    // What the level scene's UI is when its layout file cannot be used: held at time scale 0
    // until "LevelStart", with a play button that sends it.
    static const char* const FALLBACK_LEVEL_LAYOUT;
};

}  // namespace pigmora
