#include "game/gameplay/CubeScript.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/io/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Random.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"
#include "game/assets/CubeAssets.h"
#include "game/core/BlockFacts.h"
#include "game/core/Constants.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeRenderer.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/GraphicsQualityController.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"

namespace pigmora {
namespace {

std::optional<BlockFacts> ReadBlockFacts(engine::GameObject* object) {
    const CubeScript* block = object->GetComponent<CubeScript>();
    if (block == nullptr) {
        return std::nullopt;
    }
    return BlockFacts{block->ColorType(), block->IsPowered()};
}

// Listeners off the play field learn the colour of a raised block through this reader.
[[maybe_unused]] const bool blockFactsInstalled = (BlockFacts::SetReader(&ReadBlockFacts), true);

using Effect = GraphicsQualityController::EffectType;

// Probe of the support test: layers 0 (blocks) and 10.
constexpr int32_t SUPPORT_MASK = 1025;
constexpr float SUPPORT_PROBE = 0.75f;
constexpr float SNAP_TOLERANCE = 1e-4f;

bool Allowed(Effect e) {
    return GraphicsQualityController::ShouldUseEffect(e);
}

engine::Vector3 RandomVector(float lo, float hi) {
    float x = engine::Random::Range(lo, hi);
    float y = engine::Random::Range(lo, hi);
    float z = engine::Random::Range(lo, hi);
    return {x, y, z};
}

}  // namespace

const char* CubeScript::StateName() const {
    if (used) {
        return "used";
    }
    if (isHeld) {
        return "held";
    }
    if (timeTillSimulation > 0.0f) {
        return "hanging";
    }
    return isStopped ? "landed" : "falling";
}

engine::Rigidbody2D* CubeScript::Body() {
    if (body == nullptr && !delayedDestroy) {
        body = Owner()->GetComponent<engine::Rigidbody2D>();
    }
    return body;
}

CubeRenderer* CubeScript::Renderer() {
    if (cubeRenderer == nullptr) {
        cubeRenderer = Owner()->GetComponentInChildren<CubeRenderer>(true);
    }
    return cubeRenderer;
}

void CubeScript::SetNeededForWin(bool value) {
    neededForWin = value;
    UpdateRenderer();
}

void CubeScript::OnEnable() {
    // Reactivated by the sucker that held it: back in the field.
    isHeld = false;
    MatchFlagsChanged();
    ResumeFixedUpdate();
}

void CubeScript::OnDisable() {
    // Inactive, it would not have been called: the frames up to now are counted here.
    WakeUpdate();
}

void CubeScript::WakeUpdate() {
    updateCounter += ResumeUpdate();
}

void CubeScript::Start() {
    particleFrequency = ServicesManager::GetLong("cubeParticleFrequency");
    UpdateRenderer();
}

void CubeScript::SetController(GameControlScript* controller) {
    myControler = controller;
    lastPosition = Owner()->Position();
}

void CubeScript::InitializeAndFadeIn(CubeColor color, GameControlScript* controller) {
    colorType = color;
    SetController(controller);
    UpdateColor();
    if (CubeRenderer* r = Renderer()) {
        r->StartFadeIn();
        fadingIn = true;
        WakeUpdate();
    }
    if (engine::Rigidbody2D* rb = Body()) {
        rb->SetSimulated(false);
    }
    timeTillSimulation = CubeRenderer::FADE_IN_TIME * 0.5f;
}

void CubeScript::InitialBlockInitialize() {
    canStartMatchChain = false;
    MatchFlagsChanged();
    UpdateColor();
    isInitialBlock = true;
    isBlockedBelow = true;
    MatchFlagsChanged();
    isStopped = true;
    hasEverLanded = true;
}

void CubeScript::Empower() {
    SetPowered();
    UpdateRenderer();
}

void CubeScript::SetPowered() {
    isPowered = true;
    WakeUpdate();
}

void CubeScript::SetHeld() {
    waitingToDie = false;
    isHeld = true;  // until the sucker reactivates it (OnEnable)
    MatchFlagsChanged();
    Owner()->SetActive(false);
}

void CubeScript::SetDying(float time) {
    WakeUpdate();
    if (waitingToDie) {
        deathTimer = std::min(deathTimer, time);
    } else {
        waitingToDie = true;
        deathTimer = time;
    }
}

void CubeScript::UpdateColor() {
    if (CubeRenderer* r = Renderer()) {
        r->UpdateColor(colorType);
    }
}

void CubeScript::UpdateRenderer() {
    if (CubeRenderer* r = Renderer()) {
        r->UpdateRenderer(neededForWin, isPowered, colorType);
    }
}

void CubeScript::ThrowCube(engine::Vector2 force) {
    isBlockedBelow = false;
    MatchFlagsChanged();
    if (engine::Rigidbody2D* rb = Body()) {
        rb->AddForce(force, engine::ForceMode2D::FORCE);
    }
    cubeThrown = true;
    ResumeFixedUpdate();
}

void CubeScript::ThrowCube(float explosionForce, engine::Vector3 explosionPosition) {
    engine::Vector2 direction = (Owner()->Position() - explosionPosition).XY().Normalized();
    ThrowCube(direction * explosionForce);
}

void CubeScript::SnapToPosition() {
    engine::Vector3 p = Owner()->Position();
    float x = std::floor(p.x + 0.25f) + 0.25f;
    // Only a real move touches the transform: moving a body wakes it, and a resting block is
    // re-snapped every step. The bucket's offset is not exact in binary, so a snapped block's
    // world x comes back a rounding step off the grid; that is on the grid all the same.
    if (std::fabs(x - p.x) > SNAP_TOLERANCE) {
        Owner()->SetPosition({x, p.y, p.z});
    }
}

bool CubeScript::UpdateIsBlockedBelow(bool force) {
    if (isBlockedBelow && !force) {
        return true;
    }
    engine::Vector2 origin = Owner()->Position().XY();
    int n = engine::Physics2D::Raycast(origin, {0.0f, -1.0f}, SUPPORT_PROBE, SUPPORT_MASK, results);
    for (int i = 0; i < n; ++i) {
        engine::GameObject* other = results[static_cast<size_t>(i)].Object();
        if (other == nullptr || other == Owner()) {
            continue;
        }
        CubeScript* below = other->GetComponent<CubeScript>();
        if (below == nullptr) {
            return true;  // floor, wall or bucket
        }
        if (below->used) {
            continue;
        }
        if (below->isBlockedBelow) {
            return true;
        }
        break;  // resting on a block that is itself not supported
    }
    canStartMatchChain = true;
    MatchFlagsChanged();
    return false;
}

void CubeScript::BecomeUnstopped() {
    hasBeenSnapped = false;
    isStopped = false;
}

bool CubeScript::RestingStep(engine::Rigidbody2D* rb) {
    // Asleep and where it was after the last full step, the body has no velocity and nothing
    // has moved its object (that would have woken it): the step below would find the block not
    // moved, supported, at rest and on its column, and change nothing but these flags.
    if (rb == nullptr || cubeThrown || !isStopped || !isBlockedBelow || timeTillSimulation > 0.0f) {
        return false;
    }
    if (physicsBody == nullptr) {
        physicsBody = rb->Body();
    }
    const b2Body* b = physicsBody;
    if (b == nullptr || b->IsAwake() || !b->IsEnabled() ||
        !(b->GetPosition() == b2Vec2(lastBodyPosition.x, lastBodyPosition.y))) {
        return false;
    }
    moved = false;
    MatchFlagsChanged();
    hasBeenSnapped = true;
    shot = false;
    return true;
}

void CubeScript::FixedUpdate() {
    if (used) {
        return;
    }
    engine::Rigidbody2D* rb = Body();
    if (RestingStep(rb)) {
        // Nothing changes for a block at rest until its body wakes (something landed on it,
        // its support went, code moved or pushed it) or it is thrown or taken and let go.
        PauseFixedUpdateUntilWoken();
        return;
    }
    Step(rb);
    if (const b2Body* b = rb != nullptr ? rb->Body() : nullptr) {
        lastBodyPosition = {b->GetPosition().x, b->GetPosition().y};
    }
}

void CubeScript::Step(engine::Rigidbody2D* rb) {
    const float dt = engine::Time::DeltaTime();
    if (timeTillSimulation > 0.0f) {
        timeTillSimulation -= dt;
        if (timeTillSimulation <= 0.0f && rb != nullptr) {
            rb->SetSimulated(true);
        }
    }
    engine::Vector3 position = Owner()->Position();
    moved = engine::Vector3::Distance(position, lastPosition) > 0.01f;
    isBlockedBelow = UpdateIsBlockedBelow(moved);
    MatchFlagsChanged();
    lastPosition = position;
    if (cubeThrown) {
        cubeThrown = false;
        return;
    }
    engine::Vector2 velocity = rb != nullptr ? rb->Velocity() : engine::Vector2{};
    float speed = velocity.Magnitude();
    if (isStopped) {
        if (speed > magnitudeConsideredUnstopped) {
            // Pushed down into its support it stays at rest; any other push sets it moving.
            if (isBlockedBelow && velocity.Normalized().y <= -0.7f) {
                return;
            }
            BecomeUnstopped();
            return;
        }
        if (!isBlockedBelow) {
            BecomeUnstopped();
            return;
        }
    }
    if (speed < magnitudeConsideredMatchable) {
        if (std::fabs(velocity.y) < magnitudeConsideredStopped) {
            hasBeenSnapped = true;
            shot = false;
            SnapToPosition();
        }
        if (isStopped) {
            return;
        }
        if (speed < magnitudeConsideredStopped && hasBeenSnapped && isBlockedBelow) {
            PlaySound(CubeAssets::blockStopSound);
            canStartMatchChain = true;
            MatchFlagsChanged();
            isStopped = true;
            hasEverLanded = true;
        }
    }
}

engine::Vector3 CubeScript::EmitPositionOffset() const {
    GameControlScript* c = myControler.Get();
    engine::Vector3 p = Owner()->Position();
    return c != nullptr ? p - c->Owner()->Position() : p;
}

void CubeScript::Update() {
    if (fadingIn) {
        CubeRenderer* r = Renderer();
        if (r != nullptr) {
            r->StepFade(engine::Time::DeltaTime());
        }
        fadingIn = r != nullptr && r->Fading();
    }
    if (waitingToDie && !used) {
        if (deathTimer > 0.0f) {
            deathTimer -= engine::Time::DeltaTime();
        } else {
            SetUsed(true);
        }
    }
    if (delayedDestroy && Allowed(Effect::BLOCK_LIGHT)) {
        if (CubeRenderer* r = Renderer()) {
            r->ChangeHaloAlpha(-0.03f);
        }
    }
    if (used) {
        if (!delayedDestroy) {
            TearDown();
        }
        return;
    }
    ++updateCounter;
    // A frequency of 0 or less (a bad remote value) means no sparkle.
    if (isPowered && particleFrequency > 0 && updateCounter % particleFrequency == 0) {
        if (GameControlScript* c = myControler.Get()) {
            EmitParams p;
            p.position = EmitPositionOffset() + RandomVector(-0.5f, 0.5f);
            p.velocity = RandomVector(-2.0f, 2.0f);
            p.startLifetime = 0.4f;
            p.startColor = Constants::ColorOf(colorType);
            c->EmitParticle(p, 1, Effect::POWERUP_PARTICLES);
        }
    }
    // Not fading, dying or powered: nothing to do until one of those starts (or it is
    // cleared), and each of them wakes the frame work again.
    if (!isPowered && !fadingIn && !waitingToDie && !delayedDestroy) {
        PauseUpdate();
    }
}

// Once, in the first frame work after the clear.
void CubeScript::TearDown() {
    shot = false;
    if (GameControlScript* c = myControler.Get()) {
        c->RemoveBlock(Owner());
    }
    if (CubeRenderer* r = Renderer()) {
        r->DisableRenderer();
    }
    if (auto* collider = Owner()->GetComponent<engine::BoxCollider2D>()) {
        collider->SetTrigger(true);
    }
    if (engine::Rigidbody2D* rb = Body()) {
        engine::Destroy(rb);
    }
    body = nullptr;
    physicsBody = nullptr;
    engine::Destroy(Owner(), 1.0f);
    delayedDestroy = true;
}

void CubeScript::OnDestroy() {
    // Normally gone from the registry since its teardown; a block destroyed another way must
    // not leave a dangling entry.
    if (GameControlScript* c = myControler.Get()) {
        c->RemoveBlock(Owner());
    }
}

engine::Routine CubeScript::ReportUsed() {
    co_await engine::NextFrame{};
    MyEventSystem::TriggerUsed(Owner());
    co_await engine::NextFrame{};
}

void CubeScript::SetUsed(bool countAsUsed) {
    if (used) {
        engine::Debug::LogWarning("Redundant setUsed()");
        return;
    }
    used = true;
    MatchFlagsChanged();
    WakeUpdate();
    if (countAsUsed) {
        StartCoroutine(ReportUsed());
        PlayGamesConfiguration::IncrementMatch(colorType, isPowered);
    }
    engine::Color color = Constants::ColorOf(colorType);
    if (isPowered) {
        if (countAsUsed) {
            MyEventSystem::TriggerPowerup(Owner());
        }
        if (Allowed(Effect::BLOCK_LIGHT)) {
            if (CubeRenderer* r = Renderer()) {
                r->SetHaloActive({4, 4, 4}, color);
            }
        }
        return;
    }
    if (GameControlScript* c = myControler.Get()) {
        engine::Vector3 at = EmitPositionOffset();
        for (int i = 0; i < 6; ++i) {
            EmitParams p;
            p.position = at;
            p.velocity = RandomVector(-2.0f, 2.0f);
            p.startColor = color;
            c->EmitParticle(p, 1, Effect::MATCH_PARTICLES);
        }
    }
    if (Allowed(Effect::BLOCK_LIGHT)) {
        if (CubeRenderer* r = Renderer()) {
            r->SetHaloActive({3, 3, 3}, color);
        }
    }
}

void CubeScript::MatchedNextTo() {
    if (colorType == CubeColor::GREY) {
        SetUsed(true);
    }
}

void CubeScript::PlaySound(const SoundClip& clip) {
    if (GameControlScript* c = myControler.Get()) {
        c->PlaySound(clip);
    }
}

void CubeScript::OnCollisionEnter2D(const engine::Collision2D& collision) {
    OnContact(collision);
}
void CubeScript::OnCollisionStay2D(const engine::Collision2D& collision) {
    OnContact(collision);
}
void CubeScript::OnCollisionExit2D(const engine::Collision2D& collision) {
    OnContact(collision);
}

void CubeScript::OnContact(const engine::Collision2D& collision) {
    if (!shot || used || collision.gameObject == nullptr) {
        return;
    }
    CubeScript* other = collision.gameObject->GetComponent<CubeScript>();
    // Contacts with anything but a live block leave the block shot; a cleared block is no
    // longer a partner to mix with.
    if (other == nullptr || other->used) {
        return;
    }
    DoCollision(*other);
}

void CubeScript::DoCollision(CubeScript& other) {
    shot = false;
    other.shot = false;
    if (other.isStopped) {
        return;  // shots only mix with moving blocks
    }
    const CubeColor s = colorType;
    const CubeColor o = other.colorType;
    if (!IsMixable(s) || !IsMixable(o)) {
        PlaySound(CubeAssets::awkwardCollisionSound);
        return;
    }
    if (s == o) {
        // Through SetPowered: a landed block's frame work is paused, and only a woken block
        // sparkles.
        SetPowered();
        UpdateRenderer();
        other.SetUsed(false);
        PlaySound(CubeAssets::powerupCreatedSound);
        MyEventSystem::TriggerPowerupCreated();
        return;
    }
    const int32_t shared = ColorBits(s) & ColorBits(o);
    if (shared != 0) {
        other.colorType = static_cast<CubeColor>(shared);
        colorType = static_cast<CubeColor>(ColorBits(s) | ColorBits(o));
        other.UpdateColor();
        UpdateColor();
        PlaySound(CubeAssets::awkwardCollisionSound);
        return;
    }
    colorType = static_cast<CubeColor>(ColorBits(s) + ColorBits(o));
    if (other.isPowered) {
        SetPowered();
    }
    UpdateColor();
    UpdateRenderer();
    other.SetUsed(false);
    PlaySound(CubeAssets::cubesCollideSound);
}

}  // namespace pigmora
