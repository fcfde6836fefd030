#pragma once
// 2D physics over Box2D: the world steps once per fixed step, after every FixedUpdate; contact
// callbacks are delivered after the step; dynamic bodies write their positions back to their
// objects. Queries write into caller-owned buffers and allocate nothing per call:
//   Raycast      hits nearest first; a collider containing the origin is a hit at distance 0
//                (Box2D's own ray cast misses it); only the N nearest are kept
//   OverlapBox / OverlapCircle  colliders overlapping the shape, in the broad-phase's order
// Queries see trigger colliders too, and never colliders of inactive or destroyed objects.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"

class b2World;
class b2Body;
class b2Fixture;

namespace engine {

class Collider2D;
class RayIndex;
class Rigidbody2D;
class GameObject;

constexpr int IGNORE_RAYCAST_LAYER = 2;
constexpr int32_t DEFAULT_RAYCAST_LAYERS = ~(1 << IGNORE_RAYCAST_LAYER);
constexpr int32_t ALL_LAYERS = ~0;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point{};
    Vector2 normal{};
    float distance = 0.0f;
    float fraction = 0.0f;

    explicit operator bool() const { return collider != nullptr; }
    GameObject* Object() const;
    // The body the hit collider belongs to, or null for a collider without one.
    Rigidbody2D* Rigidbody() const;
};

// A caller's memory of one ray (a resting block's probe): while nothing in the world has moved,
// appeared or left since it was cast, the same ray gets its hits back from here, without a
// lookup. Kept beside the caller's other data, so a settled field's probes cost next to nothing.
struct RayMemo {
    Vector2 origin{};
    Vector2 direction{};
    float distance = -1.0f;
    int32_t layerMask = 0;
    uint32_t generation = 0;  // the ray index's, when cast; 0: nothing kept
    int count = 0;
    std::array<RaycastHit2D, 3> hits{};
};

struct Collision2D {
    GameObject* gameObject = nullptr;     // the other object
    Collider2D* collider = nullptr;       // the other collider
    Rigidbody2D* rigidbody = nullptr;     // the other body (may be null)
    Collider2D* otherCollider = nullptr;  // this object's collider
    Vector2 relativeVelocity{};
};

struct PhysicsSettings {
    Vector2 gravity{0.0f, -9.81f};
    int velocityIterations = 8;
    int positionIterations = 3;
};

class PhysicsWorld : public EngineModule {
  public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    void OnFixedStep(float dt) override;
    // One step with contacts and transform write-back, as the frame loop does it.
    void Step(float dt);

    PhysicsSettings& Settings() { return settings_; }
    void SetGravity(Vector2 g);
    b2World& World() { return *world_; }

    int Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                std::span<RaycastHit2D> results);
    // The same, answered from `memo` when it holds this ray and nothing has changed since.
    int Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                std::span<RaycastHit2D> results, RayMemo& memo) {
        if (memo.generation != 0 && memo.generation == liveRays_.generation &&
            liveRays_.layerEpoch == GameObject::LayerEpoch() && memo.origin == origin &&
            memo.direction == direction && memo.distance == distance &&
            memo.layerMask == layerMask) {
            int n = std::min(memo.count, static_cast<int>(results.size()));
            // Hit by hit, each a fixed-size copy: a loop of them is turned into one block move of
            // n hits, which starts slowly and costs more than the whole check.
            static_assert(std::tuple_size_v<decltype(memo.hits)> == 3);
            if (n > 0) {
                results[0] = memo.hits[0];
            }
            if (n > 1) {
                results[1] = memo.hits[1];
            }
            if (n > 2) {
                results[2] = memo.hits[2];
            }
            return n;
        }
        return CastAndRemember(origin, direction, distance, layerMask, results, memo);
    }
    // The ray index's generation while its answers hold (0 once something has changed), and
    // the layers it was built for: what a RayMemo is checked against.
    struct LiveRays {
        uint32_t generation = 0;
        uint64_t layerEpoch = 0;
    };
    int OverlapBox(Vector2 center, Vector2 size, float angleDegrees, int32_t layerMask,
                   std::span<Collider2D*> results);
    int OverlapCircle(Vector2 center, float radius, int32_t layerMask,
                      std::span<Collider2D*> results);
    int OverlapPoint(Vector2 point, int32_t layerMask, std::span<Collider2D*> results);

    // Internal: bodies and contacts.
    b2Body* CreateStaticBody(Vector2 position, float angleDegrees);
    void DestroyBody(b2Body* body);
    // Wakes every body touching this one (support may have gone).
    static void WakeTouching(b2Body* body);
    // Wakes a body, and tells its object, whose components may wait for that.
    static void Wake(b2Body* body);
    // Tells a body's object that the body is awake (Box2D woke it, or was asked to).
    static void NotifyAwake(b2Body* body);
    // Something moved, appeared or left: the ray index is rebuilt before the next ray.
    void MarkMoved();

  private:
    class ContactListener;
    struct ContactEvent {
        enum Kind { BEGIN, STAY, END } kind;
        Handle<Collider2D> a, b;
        bool trigger;
    };
    void Deliver(const ContactEvent& e);
    int CastAndRemember(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                        std::span<RaycastHit2D> results, RayMemo& memo);
    // Answers whether any body is awake (moving bodies are written back).
    bool WriteBack();

    PhysicsSettings settings_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<ContactListener> listener_;
    std::vector<ContactEvent> events_;

    std::vector<Collider2D*> scratchColliders_;
    friend class ContactListener;

    // The ray index (RayIndex.h): rays the play field casts, answered without Box2D's tree.
    LiveRays liveRays_;
    std::unique_ptr<RayIndex> rays_;
    std::vector<b2Body*> awakeLastStep_;
};

// Static access to the engine's physics world.
class Physics2D {
  public:
    static PhysicsWorld& World();
    static int Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                       std::span<RaycastHit2D> results) {
        return World().Raycast(origin, direction, distance, layerMask, results);
    }
    static int Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                       std::span<RaycastHit2D> results, RayMemo& memo) {
        return World().Raycast(origin, direction, distance, layerMask, results, memo);
    }
    static int OverlapBox(Vector2 center, Vector2 size, float angle, int32_t layerMask,
                          std::span<Collider2D*> results) {
        return World().OverlapBox(center, size, angle, layerMask, results);
    }
    static int OverlapCircle(Vector2 center, float radius, int32_t layerMask,
                             std::span<Collider2D*> results) {
        return World().OverlapCircle(center, radius, layerMask, results);
    }
};

}  // namespace engine
