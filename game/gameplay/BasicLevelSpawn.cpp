/*
 * Builds the field for a level: it places the floor and two walls, turns the layout into a list of
 * sides and heights, and makes one sucker for each entry. The suckers go under the bucket and come
 * back in list order, while floor and walls are instantiated without a parent. A null floor or
 * wall template just leaves that part out.
 */
#include "game/gameplay/BasicLevelSpawn.h"

#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/gameplay/SuckerRenderer.h"
#include "game/gameplay/SuckerScript.h"

namespace pigmora {

using Layout = LevelInterface::SuckerLayout;

// The order of each list is part of its meaning, since callers address suckers by index: in FOUR,
// index 2 is the left sucker at height -2. Each side is evenly spaced, in EIGHT at -4, -1, 2 and
// 5.
std::vector<BasicLevelSpawn::Placement> BasicLevelSpawn::LayoutPlacements(Layout layout) {
    constexpr bool L = false, R = true;
    switch (layout) {
        case Layout::EIGHT:
            return {{L, -1}, {R, -1}, {L, 2}, {R, 2}, {L, -4}, {R, -4}, {L, 5}, {R, 5}};
        case Layout::FOUR:
            return {{L, 3}, {R, 3}, {L, -2}, {R, -2}};
        case Layout::THREE_L:
            return {{R, 0.5f}, {L, 4}, {L, -3}};
        case Layout::THREE_R:
            return {{L, 0.5f}, {R, 4}, {R, -3}};
        case Layout::TWO:
            return {{L, 0.5f}, {R, 0.5f}};
        case Layout::SIX:
        default:
            return {{L, 0.5f}, {R, 0.5f}, {L, 4}, {R, 4}, {L, -3}, {R, -3}};
    }
}

std::vector<SuckerScript*> BasicLevelSpawn::SpawnBasicLevel(const engine::Template* suckerTemplate,
                                                            const engine::Template* floorTemplate,
                                                            const engine::Template* wallTemplate,
                                                            Layout suckerLayout,
                                                            engine::GameObject* bucket) {
    if (floorTemplate != nullptr) {
        if (engine::GameObject* floor = engine::Instantiate(*floorTemplate)) {
            floor->SetPosition({0.25f, -6.75f, Z});
        }
    }
    // The walls centre on x = (-4.5 + 5.0) / 2 = 0.25, the floor's x. The suckers' columns at
    // -4.75 and 5.25 share that centre, so moving one means moving the others.
    if (wallTemplate != nullptr) {
        for (float x : {-4.5f, 5.0f}) {
            if (engine::GameObject* wall = engine::Instantiate(*wallTemplate)) {
                wall->SetPosition({x, 0.0f, Z});
            }
        }
    }
    return Build(suckerTemplate, bucket, LayoutPlacements(suckerLayout));
}

std::vector<SuckerScript*> BasicLevelSpawn::Build(const engine::Template* suckerTemplate,
                                                  engine::GameObject* bucket,
                                                  const std::vector<Placement>& placements) {
    std::vector<SuckerScript*> suckers;
    // A placement that yields no sucker is skipped, so the list holds no nulls but later suckers
    // move down one index.
    for (const Placement& p : placements) {
        if (SuckerScript* s = MakeSucker(suckerTemplate, bucket, p.right, p.height)) {
            suckers.push_back(s);
        }
    }
    return suckers;
}

SuckerScript* BasicLevelSpawn::MakeSucker(const engine::Template* suckerTemplate,
                                          engine::GameObject* bucket, bool right, float height) {
    // A null template gives an empty field of suckers without an error in the log; only a template
    // lacking the component is reported.
    if (suckerTemplate == nullptr) {
        return nullptr;
    }
    engine::GameObject* object = engine::Instantiate(*suckerTemplate, bucket);
    SuckerScript* sucker = object != nullptr ? object->GetComponent<SuckerScript>() : nullptr;
    if (sucker == nullptr) {
        engine::Debug::LogError("The sucker template makes no SuckerScript");
        return nullptr;
    }
    // The direction passed to Init points across the field, so a right-hand sucker gets -1 in x
    // and its picture is mirrored. Without a renderer the sucker is still returned, only
    // unmirrored.
    if (right) {
        sucker->Init({RIGHT_POSITION, height, Z}, {-1, 0, 0}, bucket);
        if (auto* r = object->GetComponentInChildren<SuckerRenderer>(true)) {
            r->SetFlipX(true);
        }
    } else {
        sucker->Init({LEFT_POSITION, height, Z}, {1, 0, 0}, bucket);
    }
    return sucker;
}

}  // namespace pigmora
