#include "game/assets/CubeAssets.h"

namespace pigmora {

SoundClip CubeAssets::blockStopSound;
SoundClip CubeAssets::awkwardCollisionSound;
SoundClip CubeAssets::powerupCreatedSound;
SoundClip CubeAssets::cubesCollideSound;
SoundClip CubeAssets::columnPowerUpSound;
SoundClip CubeAssets::rowPowerUpSound;
SoundClip CubeAssets::clearXPowerUpSound;
SoundClip CubeAssets::volcanoPowerUpSound;
SoundClip CubeAssets::bombPowerUpSound;
SoundClip CubeAssets::implodePowerUpSound;
SoundClip CubeAssets::empowerPowerUpSound;
SoundClip CubeAssets::addTimePowerUpSound;

// Named after their slots until the bundles supply the clips themselves.
void CubeAssets::Initialize() {
    blockStopSound = {"blockStopSound"};
    awkwardCollisionSound = {"awkwardCollisionSound"};
    powerupCreatedSound = {"powerupCreatedSound"};
    cubesCollideSound = {"cubesCollideSound"};
    columnPowerUpSound = {"columnPowerUpSound"};
    rowPowerUpSound = {"rowPowerUpSound"};
    clearXPowerUpSound = {"clearXPowerUpSound"};
    volcanoPowerUpSound = {"volcanoPowerUpSound"};
    bombPowerUpSound = {"bombPowerUpSound"};
    implodePowerUpSound = {"implodePowerUpSound"};
    empowerPowerUpSound = {"empowerPowerUpSound"};
    addTimePowerUpSound = {"addTimePowerUpSound"};
}

void SuckerAssets::Initialize() {}

}  // namespace pigmora
