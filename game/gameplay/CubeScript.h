#pragma once
// A block: a one-unit square body with a colour. It hangs at its spawn point while it fades in,
// falls, comes to rest and snaps to its column; suckers pull, hold and shoot it; a shot block
// mixes colours with the moving block it hits. A cleared block reports itself one frame later,
// shows a short burst and removes itself.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/io/Guid.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "game/assets/SoundClip.h"
#include "game/core/CubeColor.h"

class b2Body;

namespace engine {
class Rigidbody2D;
}

namespace pigmora {

class GameControlScript;
class CubeRenderer;

// Aligned to a cache line, with the fields the match pass reads of every block every frame first,
// next to the component's own flags. A block at rest pauses its frame work (see FixedUpdate
// and Update), so that a field of resting blocks costs the frame a line per block.
class alignas(64) CubeScript : public engine::Component {
  private:
    bool isBlockedBelow = false;
    bool isHeld = false;
    bool canStartMatchChain = true;

  public:
    bool used = false;  // cleared; never goes back
    bool moved = false;

  private:
    bool isStopped = false;
    bool isPowered = false;
    bool fadingIn = false;  // kept here rather than asked of the renderer, which lives apart

  public:
    bool cubeThrown = false;  // a force was applied: the next step skips its rest logic once
    bool waitingToDie = false;
    bool delayedDestroy = false;  // torn down, waiting for its destruction
    uint32_t updateCounter = 0;
    float timeTillSimulation = 0.0f;

  private:
    b2Body* physicsBody = nullptr;  // the body's own, while it has one
    static inline uint64_t matchFlagsEpoch = 0;
    static void MatchFlagsChanged() { ++matchFlagsEpoch; }

  public:
    using CubeColor = pigmora::CubeColor;
    static std::string GetNameForColor(CubeColor color) { return pigmora::GetNameForColor(color); }

    // Tuning, in units per second.
    float magnitudeConsideredStopped = 0.05f;
    float magnitudeConsideredMatchable = 0.2f;
    float magnitudeConsideredUnstopped = 0.3f;

    bool hasBeenSnapped = false;
    bool shot = false;  // flying after a sucker shot it; only a shot block mixes colours
    float deathTimer = 0.0f;
    bool neededForWin = false;
    engine::Handle<GameControlScript> myControler;
    engine::Vector3 lastPosition{};
    int64_t particleFrequency = 2;

    // Counts the changes of the flags the match pass picks the blocks it starts from by
    // (IsValidForMatch, CheckStartChain), of every block: while it stands still, a pass that
    // found no block to start from would find none again, and is not made (GameControlScript).
    static uint64_t MatchFlagsEpoch() { return matchFlagsEpoch; }

    // Properties.
    bool CanStartMatchChain() const { return canStartMatchChain; }
    void SetCanStartMatchChain(bool value) {
        canStartMatchChain = value;
        MatchFlagsChanged();
    }
    const engine::Guid& Guid() const { return guid; }
    void SetGuid(const engine::Guid& value) { guid = value; }
    bool IsBlockedBelow() const { return isBlockedBelow; }
    bool IsStopped() const { return isStopped; }
    bool IsInitialBlock() const { return isInitialBlock; }
    bool IsPowered() const { return isPowered; }
    bool HasEverLanded() const { return hasEverLanded; }
    CubeColor ColorType() const { return colorType; }
    void SetColorType(CubeColor color) { colorType = color; }
    bool NeededForWin() const { return neededForWin; }
    void SetNeededForWin(bool value);
    bool IsActive() const { return !used; }
    // Settled: not cleared, resting on something, and in the field (not held in a sucker).
    bool IsValidForMatch() const { return !used && isBlockedBelow && !isHeld; }
    bool CheckStartChain() const { return canStartMatchChain || moved; }
    bool IsHeld() const { return isHeld; }
    // "hanging", "falling", "landed", "held" or "used", for the field dump.
    const char* StateName() const;

    // Set-up by the spawner.
    void InitializeAndFadeIn(CubeColor color, GameControlScript* controller);
    void SetController(GameControlScript* controller);
    void InitialBlockInitialize();
    void SetPowered();

    void Empower();
    void SetShot() { shot = true; }
    // Takes the block out of the field into a sucker: no physics, no frame work, and a pending
    // timed clear is cancelled.
    void SetHeld();
    void SetDying(float time);
    void SetUsed(bool countAsUsed);
    void SetUsedAndCountCleared() { SetUsed(true); }
    void MatchedNextTo();
    void ThrowCube(engine::Vector2 force);
    void ThrowCube(float explosionForce, engine::Vector3 explosionPosition);
    void UpdateColor();
    void UpdateRenderer();
    void SnapToPosition();
    bool UpdateIsBlockedBelow(bool force);
    void DoCollision(CubeScript& other);

    // Particle bursts of the powered effects, emitted singly through the controller at this
    // block (CubeBursts.cpp).
    void SidewaysParticles();
    void VerticalParticles();
    void CrossParticles();
    void SprayParticles();
    void ImplodeParticles();
    void BombParticle();

    engine::Rigidbody2D* Body();
    CubeRenderer* Renderer();
    GameControlScript* Controller() const { return myControler.Get(); }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionStay2D(const engine::Collision2D& collision) override;
    void OnCollisionExit2D(const engine::Collision2D& collision) override;

  private:
    bool RestingStep(engine::Rigidbody2D* rb);
    // Frame work is back: the frames it missed count as if it had run.
    void WakeUpdate();
    void Step(engine::Rigidbody2D* rb);
    engine::Routine ReportUsed();
    void OnContact(const engine::Collision2D& collision);
    void BecomeUnstopped();
    void TearDown();
    void PlaySound(const SoundClip& clip);
    engine::Vector3 EmitPositionOffset() const;
    // Calls `burst(at, color, emit)` with the block's place relative to its controller and its
    // colour, where `emit(p)` sends one particle of a match burst; nothing without a controller.
    template <typename F>
    void Burst(F burst);

    engine::Guid guid;
    bool isInitialBlock = false;
    bool hasEverLanded = false;
    CubeColor colorType = CubeColor::BLUE;
    engine::Rigidbody2D* body = nullptr;
    CubeRenderer* cubeRenderer = nullptr;
    engine::Vector2 lastBodyPosition{NAN, NAN};  // after the last full step
    // The support probe's hits; last, out of the way of the fields every step reads.
    std::array<engine::RaycastHit2D, 10> results{};
};

}  // namespace pigmora
