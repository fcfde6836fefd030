#pragma once
// The block and sucker images and the block sounds, filled once from the asset bundle "cube"
// (the first call after the bundle is registered fills them; calls before do nothing). A slot
// whose asset is missing stays empty: its block or sucker draws nothing there, its sound plays
// nothing.

#include <memory>

#include "engine/render/Texture.h"
#include "game/assets/SoundClip.h"
#include "game/core/CubeColor.h"

namespace pigmora {

using SpritePtr = std::shared_ptr<const engine::Sprite>;

class CubeAssets {
  public:
    static void Initialize();
    static bool Initialized() { return initialized; }
    // The block image of a colour: the white block for WHITE, GREY and anything else.
    static SpritePtr GetSpriteForColor(CubeColor color);
    // The power icon of a colour (GREY and BLACK share the clock).
    static SpritePtr GetPowerSpriteForColor(CubeColor color);
    // Back to empty (tests, a new run).
    static void Reset();

    static SpritePtr requiredForWinSprite;
    static SpritePtr bluePowerSprite;
    static SpritePtr redPowerSprite;
    static SpritePtr yellowPowerSprite;
    static SpritePtr greenPowerSprite;
    static SpritePtr orangePowerSprite;
    static SpritePtr purplePowerSprite;
    static SpritePtr whitePowerSprite;
    static SpritePtr greyPowerSprite;
    static SpritePtr blackCubeSprite;
    static SpritePtr blueCubeSprite;
    static SpritePtr greenCubeSprite;
    static SpritePtr orangeCubeSprite;
    static SpritePtr purpleCubeSprite;
    static SpritePtr redCubeSprite;
    static SpritePtr whiteCubeSprite;
    static SpritePtr yellowCubeSprite;

    static SoundClip blockStopSound;
    static SoundClip cubesCollideSound;
    static SoundClip powerupCreatedSound;
    static SoundClip awkwardCollisionSound;
    static SoundClip bombPowerUpSound;
    static SoundClip columnPowerUpSound;
    static SoundClip rowPowerUpSound;
    static SoundClip matchAllPowerUpSound;
    static SoundClip volcanoPowerUpSound;
    static SoundClip clearXPowerUpSound;
    static SoundClip addTimePowerUpSound;
    static SoundClip empowerPowerUpSound;
    static SoundClip implodePowerUpSound;

  private:
    static bool initialized;
};

class SuckerAssets {
  public:
    static void Initialize();
    static bool Initialized() { return initialized; }
    // The body of a sucker holding a block of a colour: the white one for GREY (tinted by the
    // renderer) and any colour without its own.
    static SpritePtr GetSpriteForColor(CubeColor color);
    static void Reset();

    static SpritePtr blackSucker;
    static SpritePtr blueSucker;
    static SpritePtr greenSucker;
    static SpritePtr orangeSucker;
    static SpritePtr purpleSucker;
    static SpritePtr redSucker;
    static SpritePtr whiteSucker;
    static SpritePtr yellowSucker;
    static SpritePtr emptySucker;

  private:
    static bool initialized;
};

}  // namespace pigmora
