#include "game/gameplay/PowerUp.h"

#include <algorithm>
#include <vector>

#include "engine/io/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"
#include "game/assets/CubeAssets.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"

namespace pigmora {
namespace {

// The block behind a query hit: the collider's object must carry a body and a block.
CubeScript* BlockOf(engine::Collider2D* collider) {
    if (collider == nullptr) {
        return nullptr;
    }
    engine::Rigidbody2D* body = collider->AttachedRigidbody();
    return body != nullptr ? body->Owner()->GetComponent<CubeScript>() : nullptr;
}

float Distance(engine::GameObject* a, engine::GameObject* b) {
    return engine::Vector2::Distance(a->Position().XY(), b->Position().XY());
}

}  // namespace

void PowerUp::OnPowerup(engine::GameObject* cube) {
    CubeScript* script = GameControlScript::CubeOf(cube);
    if (script == nullptr || gcs == nullptr) {
        return;
    }
    switch (script->ColorType()) {
        case CubeColor::BLUE:
            ClearColumn(cube);
            break;
        case CubeColor::RED:
            VolcanoPowerup(cube);
            break;
        case CubeColor::PURPLE:
            Implode(cube);
            break;
        case CubeColor::YELLOW:
            ClearX(cube);
            break;
        case CubeColor::GREEN:
            ClearRow(cube);
            break;
        case CubeColor::ORANGE:
            BombPowerup(cube);
            break;
        case CubeColor::WHITE:
            WhitePower(cube);
            break;
        case CubeColor::GREY:
        case CubeColor::BLACK:
            AddTime(cube);
            break;
        default:
            break;  // a colour outside the table (a bad level file) has no effect
    }
}

void PowerUp::ClearColumn(engine::GameObject* cube) {
    ClearLine(cube, 0.1f, 20.0f, true);
}

void PowerUp::ClearRow(engine::GameObject* cube) {
    ClearLine(cube, 20.0f, 0.1f, false);
}

void PowerUp::ClearLine(engine::GameObject* cube, float width, float height, bool column) {
    CubeScript* powered = GameControlScript::CubeOf(cube);
    int n = engine::Physics2D::OverlapBox(cube->Position().XY(), {width, height}, 0.0f, layerMask,
                                          potentialVictims);
    std::vector<engine::GameObject*> list;
    list.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        CubeScript* hit = BlockOf(potentialVictims[static_cast<size_t>(i)]);
        if (hit == nullptr) {
            continue;
        }
        hit->SetDying(Distance(hit->Owner(), cube) * CLEAR_DELAY_PER_UNIT);
        list.push_back(hit->Owner());
    }
    // The query found the powered block too: its value counts twice.
    list.push_back(cube);
    if (column) {
        powered->VerticalParticles();
        gcs->PlaySound(CubeAssets::columnPowerUpSound);
        gcs->AwardPointsForCubes(list, cube);
    } else {
        powered->SidewaysParticles();
        gcs->AwardPointsForCubes(list, cube);
        gcs->PlaySound(CubeAssets::rowPowerUpSound);
    }
}

void PowerUp::ClearX(engine::GameObject* cube) {
    CubeScript* powered = GameControlScript::CubeOf(cube);
    const engine::Vector2 centre = cube->Position().XY();
    std::vector<engine::GameObject*> list;
    for (engine::GameObject* object : gcs->Blocks()) {
        CubeScript* block = GameControlScript::CubeOf(object);
        if (block == nullptr) {
            continue;
        }
        if (!block->IsActive()) {
            // Always at least the powered block itself, which is already cleared.
            engine::Debug::Log("This is not what I wanted");
            continue;
        }
        if (block->IsHeld()) {
            continue;  // taken into a sucker: not in the field, and capture saves it
        }
        engine::Vector2 offset = object->Position().XY() - centre;
        if (std::abs(std::abs(offset.x) - std::abs(offset.y)) < 0.25f) {
            block->SetDying(offset.Magnitude() * CLEAR_DELAY_PER_UNIT);
            list.push_back(object);
        }
    }
    list.push_back(cube);
    powered->CrossParticles();
    gcs->PlaySound(CubeAssets::clearXPowerUpSound);
    gcs->AwardPointsForCubes(list, cube);
}

void PowerUp::VolcanoPowerup(engine::GameObject* cube) {
    CubeScript* powered = GameControlScript::CubeOf(cube);
    std::vector<engine::GameObject*> victims;
    for (engine::GameObject* object : gcs->Blocks()) {
        CubeScript* block = GameControlScript::CubeOf(object);
        // The powered block is already cleared, so it is skipped here; a held block is not in
        // the field.
        if (block == nullptr || !block->IsActive() || block->IsHeld()) {
            continue;
        }
        float d = Distance(object, cube);
        if (d < CLOSE_DISTANCE) {
            victims.push_back(object);
            block->SetDying(CLOSE_CLEAR_DELAY);
        }
        block->ThrowCube(engine::Vector2{0.0f, VOLCANO_FORCE / std::max(d, VOLCANO_MIN_DISTANCE)});
    }
    // The powered block is not among the victims: its own value is not scored.
    gcs->AwardPointsForCubes(victims, cube);
    gcs->PlaySound(CubeAssets::volcanoPowerUpSound);
    powered->SprayParticles();
}

void PowerUp::BombPowerup(engine::GameObject* cube) {
    Blast(cube, BOMB_RADIUS, BOMB_FORCE);
    gcs->PlaySound(CubeAssets::bombPowerUpSound);
    GameControlScript::CubeOf(cube)->BombParticle();
}

void PowerUp::Implode(engine::GameObject* cube) {
    Blast(cube, IMPLODE_RADIUS, IMPLODE_FORCE);
    gcs->PlaySound(CubeAssets::implodePowerUpSound);
    GameControlScript::CubeOf(cube)->ImplodeParticles();
}

void PowerUp::Blast(engine::GameObject* cube, float radius, float force) {
    const engine::Vector3 centre = cube->Position();
    int n = engine::Physics2D::OverlapCircle(centre.XY(), radius, layerMask, potentialVictims);
    std::vector<engine::GameObject*> list;
    list.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        CubeScript* hit = BlockOf(potentialVictims[static_cast<size_t>(i)]);
        if (hit == nullptr) {
            continue;
        }
        float d = Distance(hit->Owner(), cube);
        // Along the offset from the powered block; the powered block itself gets no push.
        hit->ThrowCube(force, centre);
        if (d < CLOSE_DISTANCE) {
            list.push_back(hit->Owner());
            hit->SetDying(CLOSE_CLEAR_DELAY);
        }
    }
    // The query found the powered block too: its value counts twice.
    list.push_back(cube);
    gcs->AwardPointsForCubes(list, cube);
}

size_t PowerUp::CopyHits(const Victims& from, int count, Victims& to) {
    size_t n = std::clamp<size_t>(static_cast<size_t>(std::max(count, 0)), 0, MAX_VICTIMS);
    std::copy_n(from.begin(), n, to.begin());
    return n;
}

void PowerUp::WhitePower(engine::GameObject* cube) {
    int count = engine::Physics2D::OverlapCircle(cube->Position().XY(), WHITE_RADIUS, layerMask,
                                                 potentialVictims);
    Victims hits;
    size_t n = CopyHits(potentialVictims, count, hits);
    for (size_t i = 0; i < n; ++i) {
        CubeScript* hit = BlockOf(hits[i]);
        if (hit == nullptr || hit->IsPowered()) {
            continue;  // each block is powered at most once, so chains end
        }
        hit->Empower();
        if (!hit->IsActive()) {
            // Cleared already (earlier in the same match): its new effect fires now.
            MyEventSystem::TriggerPowerup(hit->Owner());
        }
    }
    gcs->PlaySound(CubeAssets::empowerPowerUpSound);
    GameControlScript::CubeOf(cube)->BombParticle();
}

void PowerUp::AddTime(engine::GameObject* cube) {
    CubeScript* block = GameControlScript::CubeOf(cube);
    if (block->ColorType() == CubeColor::BLACK) {
        MyEventSystem::TriggerAddTime(BLACK_TIME);
    } else {
        MyEventSystem::TriggerAddTime(GREY_TIME);
    }
    gcs->PlaySound(CubeAssets::addTimePowerUpSound);
}

}  // namespace pigmora
