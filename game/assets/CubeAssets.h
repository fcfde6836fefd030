#pragma once
// Sounds and sprites of blocks, filled once from the asset bundles.

#include "game/assets/SoundClip.h"

namespace pigmora {

class CubeAssets {
  public:
    static void Initialize();

    static SoundClip blockStopSound;
    static SoundClip awkwardCollisionSound;
    static SoundClip powerupCreatedSound;
    static SoundClip cubesCollideSound;
    static SoundClip columnPowerUpSound;
    static SoundClip rowPowerUpSound;
    static SoundClip clearXPowerUpSound;
    static SoundClip volcanoPowerUpSound;
    static SoundClip bombPowerUpSound;
    static SoundClip implodePowerUpSound;
    static SoundClip empowerPowerUpSound;
    static SoundClip addTimePowerUpSound;
};

class SuckerAssets {
  public:
    static void Initialize();
};

}  // namespace pigmora
