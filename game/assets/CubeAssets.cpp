/*
 * Fills two static tables, one for blocks and one for suckers, from the same bundle through the
 * small helpers Sprite and Sound. Each table has its own flag, so each needs its own Initialize
 * call, and that call does nothing until the bundle is ready. After that the colour lookups only
 * choose among the filled slots; they load nothing themselves and return an empty pointer if asked
 * too early. Reset empties the slots and clears the flag, which lets the next Initialize load
 * again.
 */
#include "game/assets/CubeAssets.h"

#include "engine/io/Log.h"
#include "game/assets/AssetLoadHelper.h"

namespace pigmora {
namespace {

constexpr const char* BUNDLE = "cube";

// Loads one image and logs a missing one by name. The empty pointer is still returned, so one
// absent image does not stop the rest of the table from being filled.
SpritePtr Sprite(const char* name) {
    SpritePtr s = AssetLoadHelper::LoadSpriteFromBundle(BUNDLE, name);
    if (!s) {
        engine::Debug::LogError(std::string("The bundle cube has no image ") + name);
    }
    return s;
}

// Writes only the clip of the slot and leaves its name alone, so a sound keeps its identity even
// when the bundle lacks its clip.
void Sound(SoundClip& slot, const char* name) {
    slot.clip = AssetLoadHelper::LoadAudioClipFromBundle(BUNDLE, name);
    if (!slot.clip) {
        engine::Debug::LogError(std::string("The bundle cube has no sound ") + name);
    }
}

}  // namespace

// Guards the block table only; SuckerAssets keeps a separate flag.
bool CubeAssets::initialized = false;
SpritePtr CubeAssets::requiredForWinSprite;
SpritePtr CubeAssets::bluePowerSprite;
SpritePtr CubeAssets::redPowerSprite;
SpritePtr CubeAssets::yellowPowerSprite;
SpritePtr CubeAssets::greenPowerSprite;
SpritePtr CubeAssets::orangePowerSprite;
SpritePtr CubeAssets::purplePowerSprite;
SpritePtr CubeAssets::whitePowerSprite;
SpritePtr CubeAssets::greyPowerSprite;
SpritePtr CubeAssets::blackCubeSprite;
SpritePtr CubeAssets::blueCubeSprite;
SpritePtr CubeAssets::greenCubeSprite;
SpritePtr CubeAssets::orangeCubeSprite;
SpritePtr CubeAssets::purpleCubeSprite;
SpritePtr CubeAssets::redCubeSprite;
SpritePtr CubeAssets::whiteCubeSprite;
SpritePtr CubeAssets::yellowCubeSprite;

// Sounds are known by the part they play from the start; their clips come with the bundle.
SoundClip CubeAssets::blockStopSound{"blockStopSound"};
// Each name given here is the lasting identity of the sound. Initialize and Reset change the clip
// alone, so the clip file can be swapped without affecting code that goes by the name.
SoundClip CubeAssets::cubesCollideSound{"cubesCollideSound"};
SoundClip CubeAssets::powerupCreatedSound{"powerupCreatedSound"};
SoundClip CubeAssets::awkwardCollisionSound{"awkwardCollisionSound"};
SoundClip CubeAssets::bombPowerUpSound{"bombPowerUpSound"};
SoundClip CubeAssets::columnPowerUpSound{"columnPowerUpSound"};
SoundClip CubeAssets::rowPowerUpSound{"rowPowerUpSound"};
SoundClip CubeAssets::matchAllPowerUpSound{"matchAllPowerUpSound"};
SoundClip CubeAssets::volcanoPowerUpSound{"volcanoPowerUpSound"};
SoundClip CubeAssets::clearXPowerUpSound{"clearXPowerUpSound"};
SoundClip CubeAssets::addTimePowerUpSound{"addTimePowerUpSound"};
SoundClip CubeAssets::empowerPowerUpSound{"empowerPowerUpSound"};
SoundClip CubeAssets::implodePowerUpSound{"implodePowerUpSound"};

// Can be called repeatedly. A call before the bundle is ready leaves the flag false, so a later
// call can still fill the table; once it is filled, further calls return at once.
void CubeAssets::Initialize() {
    if (initialized || !AssetLoadHelper::IsBundleReady(BUNDLE)) {
        return;
    }
    // The flag is set whatever the loads below give. An asset that is missing is therefore logged
    // once and its slot stays empty until Reset, instead of being looked up again on every call.
    initialized = true;
    requiredForWinSprite = Sprite("RequiredBlock_alpha");
    // The power icons are named in the bundle by their shape, not by colour, so these lines are
    // the only link between a colour and its icon. BLUE, for instance, shows "vertical_alpha" and
    // GREEN "horizontal_alpha".
    bluePowerSprite = Sprite("vertical_alpha");
    redPowerSprite = Sprite("up_alpha");
    yellowPowerSprite = Sprite("x_alpha");
    greenPowerSprite = Sprite("horizontal_alpha");
    orangePowerSprite = Sprite("BombIcon_alpha");
    purplePowerSprite = Sprite("implode_alpha");
    whitePowerSprite = Sprite("star_alpha");
    greyPowerSprite = Sprite("ClockWhite_alpha");
    blackCubeSprite = Sprite("Black_block");
    blueCubeSprite = Sprite("Blue_block");
    greenCubeSprite = Sprite("Green_block");
    orangeCubeSprite = Sprite("Orange_block");
    purpleCubeSprite = Sprite("Purple_block");
    redCubeSprite = Sprite("Red_block");
    whiteCubeSprite = Sprite("White_block");
    yellowCubeSprite = Sprite("Yellow_block");
    // The clip names carry only numbers, so the pairing of sound and clip is fixed here. Changing
    // which clip a sound plays means changing the second argument only.
    Sound(blockStopSound, "DM-CGS-01");
    Sound(cubesCollideSound, "DM-CGS-03");
    Sound(powerupCreatedSound, "DM-CGS-26");
    Sound(awkwardCollisionSound, "DM-CGS-02");
    Sound(bombPowerUpSound, "DM-CGS-48");
    Sound(columnPowerUpSound, "DM-CGS-28");
    Sound(rowPowerUpSound, "DM-CGS-33");
    Sound(matchAllPowerUpSound, "DM-CGS-08");
    Sound(volcanoPowerUpSound, "DM-CGS-43");
    Sound(clearXPowerUpSound, "DM-CGS-15");
    Sound(addTimePowerUpSound, "DM-CGS-04");
    Sound(empowerPowerUpSound, "DM-CGS-45");
    Sound(implodePowerUpSound, "DM-CGS-06");
}

// Returns a shared pointer of its own to the caller, so an image already handed out stays alive
// after Reset empties the table. Before Initialize has filled the table the result is empty for
// every colour.
SpritePtr CubeAssets::GetSpriteForColor(CubeColor color) {
    switch (color) {
        case CubeColor::BLUE:
            return blueCubeSprite;
        case CubeColor::RED:
            return redCubeSprite;
        case CubeColor::PURPLE:
            return purpleCubeSprite;
        case CubeColor::YELLOW:
            return yellowCubeSprite;
        case CubeColor::GREEN:
            return greenCubeSprite;
        case CubeColor::ORANGE:
            return orangeCubeSprite;
        case CubeColor::BLACK:
            return blackCubeSprite;
        // WHITE has no case of its own and lands here with GREY. A new colour without a case would
        // also show as a white block, with no error.
        default:
            return whiteCubeSprite;
    }
}

// Differs from the block lookup in its fallback: WHITE has its own icon here, while BLACK, which
// has its own block image, falls through to the grey icon.
SpritePtr CubeAssets::GetPowerSpriteForColor(CubeColor color) {
    switch (color) {
        case CubeColor::BLUE:
            return bluePowerSprite;
        case CubeColor::RED:
            return redPowerSprite;
        case CubeColor::PURPLE:
            return purplePowerSprite;
        case CubeColor::YELLOW:
            return yellowPowerSprite;
        case CubeColor::GREEN:
            return greenPowerSprite;
        case CubeColor::ORANGE:
            return orangePowerSprite;
        case CubeColor::WHITE:
            return whitePowerSprite;
        default:
            return greyPowerSprite;
    }
}

// Drops this table's references and reopens Initialize. An image or clip is freed only when no
// other holder is left.
void CubeAssets::Reset() {
    initialized = false;
    // The lists here are written by hand. A slot added to the class must be added here too, or it
    // would keep its old asset after a reset.
    for (SpritePtr* s :
         {&requiredForWinSprite, &bluePowerSprite, &redPowerSprite, &yellowPowerSprite,
          &greenPowerSprite, &orangePowerSprite, &purplePowerSprite, &whitePowerSprite,
          &greyPowerSprite, &blackCubeSprite, &blueCubeSprite, &greenCubeSprite, &orangeCubeSprite,
          &purpleCubeSprite, &redCubeSprite, &whiteCubeSprite, &yellowCubeSprite}) {
        s->reset();
    }
    for (SoundClip* c :
         {&blockStopSound, &cubesCollideSound, &powerupCreatedSound, &awkwardCollisionSound,
          &bombPowerUpSound, &columnPowerUpSound, &rowPowerUpSound, &matchAllPowerUpSound,
          &volcanoPowerUpSound, &clearXPowerUpSound, &addTimePowerUpSound, &empowerPowerUpSound,
          &implodePowerUpSound}) {
        // Only the clip is dropped. The name was given at static initialization and Initialize
        // would not restore it.
        c->clip.reset();
    }
}

bool SuckerAssets::initialized = false;
SpritePtr SuckerAssets::blackSucker;
SpritePtr SuckerAssets::blueSucker;
SpritePtr SuckerAssets::greenSucker;
SpritePtr SuckerAssets::orangeSucker;
SpritePtr SuckerAssets::purpleSucker;
SpritePtr SuckerAssets::redSucker;
SpritePtr SuckerAssets::whiteSucker;
SpritePtr SuckerAssets::yellowSucker;
SpritePtr SuckerAssets::emptySucker;

// Follows the same rule as the block table: nothing happens until the bundle is ready, then one
// pass fills all slots and closes the door until Reset.
void SuckerAssets::Initialize() {
    if (initialized || !AssetLoadHelper::IsBundleReady(BUNDLE)) {
        return;
    }
    initialized = true;
    blackSucker = Sprite("Vacuum_full_black_left");
    blueSucker = Sprite("Vacuum_full_blue_left");
    greenSucker = Sprite("Vacuum_full_green_left");
    orangeSucker = Sprite("Vacuum_full_orange_left");
    purpleSucker = Sprite("Vacuum_full_purple_left");
    redSucker = Sprite("Vacuum_full_red_left");
    whiteSucker = Sprite("Vacuum_full_white_left");
    yellowSucker = Sprite("Vacuum_full_yellow_left");
    emptySucker = Sprite("Vacuum_left");
}

// Does not return emptySucker for any colour; code that draws a sucker without a block has to read
// that slot directly.
SpritePtr SuckerAssets::GetSpriteForColor(CubeColor color) {
    switch (color) {
        case CubeColor::BLACK:
            return blackSucker;
        case CubeColor::BLUE:
            return blueSucker;
        case CubeColor::GREEN:
            return greenSucker;
        case CubeColor::ORANGE:
            return orangeSucker;
        case CubeColor::PURPLE:
            return purpleSucker;
        case CubeColor::RED:
            return redSucker;
        case CubeColor::YELLOW:
            return yellowSucker;
        default:
            return whiteSucker;
    }
}

// Leaves the block table untouched, so a full restart has to reset both classes.
void SuckerAssets::Reset() {
    initialized = false;
    for (SpritePtr* s : {&blackSucker, &blueSucker, &greenSucker, &orangeSucker, &purpleSucker,
                         &redSucker, &whiteSucker, &yellowSucker, &emptySucker}) {
        s->reset();
    }
}

}  // namespace pigmora
