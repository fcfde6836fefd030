/*
 * Loads the pictures of the play field into static slots in a single pass once the bundle is
 * ready, and lets Reset empty them for another pass.
 */
#include "game/assets/FieldArt.h"

#include "engine/io/Log.h"
#include "game/assets/AssetLoadHelper.h"

namespace pigmora {

bool FieldArt::initialized = false;
FieldArt::SpritePtr FieldArt::halo;
FieldArt::SpritePtr FieldArt::spark;
FieldArt::SpritePtr FieldArt::particle;
FieldArt::SpritePtr FieldArt::wall;
FieldArt::SpritePtr FieldArt::floor;
FieldArt::SpritePtr FieldArt::frame;
FieldArt::SpritePtr FieldArt::background;

void FieldArt::Initialize() {
    if (initialized || !AssetLoadHelper::IsBundleReady("cube")) {
        return;
    }
    // Set before loading, so a missing picture is reported once and not tried again until Reset.
    initialized = true;
    // Logs a missing picture but still returns the empty pointer, so the remaining slots are
    // filled.
    auto load = [](const char* name) {
        SpritePtr s = AssetLoadHelper::LoadSpriteFromBundle("cube", name);
        if (!s) {
            engine::Debug::LogError(std::string("The bundle cube has no image ") + name);
        }
        return s;
    };
    halo = load("Halo");
    spark = load("Spark");
    particle = load("Particle");
    wall = load("Wall");
    floor = load("Floor");
    frame = load("BucketFrame");
    background = load("Background_game");
}

void FieldArt::Reset() {
    initialized = false;
    // Must name every slot, since one left out would keep its picture after a reset.
    for (SpritePtr* s : {&halo, &spark, &particle, &wall, &floor, &frame, &background}) {
        s->reset();
    }
}

}  // namespace pigmora
