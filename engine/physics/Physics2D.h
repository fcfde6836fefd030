#pragma once
// 2D physics over Box2D: the world steps once per fixed step, after every FixedUpdate; contact
// callbacks are delivered after the step; dynamic bodies write their positions back to their
// objects. Queries write into caller-owned buffers and allocate nothing per call:
//   Raycast      hits nearest first; a collider containing the origin is a hit at distance 0
//                (Box2D's own ray cast misses it); only the N nearest are kept
//   OverlapBox / OverlapCircle  colliders overlapping the shape, in the broad-phase's order
// Queries see trigger colliders too, and never colliders of inactive or destroyed objects.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"

class b2World;
class b2Body;
class b2Fixture;

namespace engine {

class Collider2D;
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
    void MarkMoved() { indexDirty_ = true; }

  private:
    class ContactListener;
    struct ContactEvent {
        enum Kind { BEGIN, STAY, END } kind;
        Handle<Collider2D> a, b;
        bool trigger;
    };
    void Deliver(const ContactEvent& e);
    // Answers whether any body is awake (moving bodies are written back).
    bool WriteBack();

    PhysicsSettings settings_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<ContactListener> listener_;
    std::vector<ContactEvent> events_;
    std::span<RaycastHit2D> hitOut_;  // the caller's buffer during a ray query
    int hitCount_ = 0;

    // Answers of recent rays, valid while nothing has moved since they were cast (the index is
    // unchanged). The match pass casts the same probes twice in a frame — the flood fill, then
    // the search for the group's neighbours — and a still field is probed alike step after step.
    // The ray's floats by their bits: a cache compares exactly, and NaN simply never matches.
    struct RayKey {
        uint32_t ox, oy, dx, dy, distance;
        int32_t mask;
        bool operator==(const RayKey&) const = default;
    };
    // One slot is two cache lines: the key and the first hit, then two more hits. A probe from
    // a block's centre meets the block itself and at most its neighbour.
    struct alignas(64) CachedRay {
        RayKey key{};
        uint32_t generation = 0;  // 0: empty
        uint32_t count = 0;
        std::array<RaycastHit2D, 3> hits{};
    };
    static constexpr size_t RAY_CACHE_SIZE = 2048;
    std::vector<CachedRay> rayCache_ = std::vector<CachedRay>(RAY_CACHE_SIZE);
    uint32_t indexGeneration_ = 1;
    // Inlined into each caller: the hit is then built where it is stored, instead of written
    // field by field and read back whole (a stall on every hit).
    [[gnu::always_inline]] inline void AddHit(const RaycastHit2D& hit);
    std::vector<Collider2D*> scratchColliders_;
    friend class ContactListener;

    // Ray index: the play field casts hundreds of short up/down/left/right rays per step
    // against a field of axis-aligned boxes, most of which rest. The boxes' exact extents,
    // bucketed by one-unit columns (sorted by bottom) and rows (sorted by left edge) and
    // rebuilt only after something moved, answer those rays without walking Box2D's tree.
    // Other rays test every box; other shapes (rotated, not boxes) are tested the Box2D way.
    struct IndexedShape {
        b2Fixture* fixture;
        Collider2D* collider;
        float minX, minY, maxX, maxY;  // the box without Box2D's skin, as ray tests see it
        uint32_t layerBit;
        bool box;
        bool moving = false;  // tested by every ray instead of bucketed
    };
    // One shape in a bucket, with its extents along and across the bucket kept inline so a
    // ray scans contiguous memory.
    struct BucketEntry {
        float lo, hi;  // along the bucket
        float acrossLo, acrossHi;
        uint32_t layerBit;
        uint32_t shape;
    };
    struct Buckets {
        float origin = 0.0f;  // lower edge of bucket 0
        int count = 0;
        std::vector<uint32_t> start;       // per bucket, into entries (one extra at the end)
        std::vector<BucketEntry> entries;  // sorted by `lo` within a bucket
        std::vector<float> reach;          // per bucket: the longest extent along it
        // Where to start in a bucket for a ray from a given place along it, in steps of
        // `alongStep` from `alongOrigin`: no binary search per ray.
        float alongOrigin = 0.0f;
        float alongStep = 1.0f;
        int cells = 0;
        std::vector<uint32_t> skip;  // per bucket, `cells` entries
    };
    void RebuildIndex();
    // The moving shapes' extents read again after a step; the buckets stay as they are.
    void RefreshMoving();
    void ForgetRays();
    IndexedShape Describe(b2Fixture* f, Collider2D* c) const;
    bool IsMoving(const b2Body* body) const;
    void BuildBuckets(Buckets& b, bool columns, float lo, float hi);
    void RaycastIndexed(Vector2 origin, Vector2 dir, float distance, int32_t mask);
    bool TestShape(const IndexedShape& sh, Vector2 origin, Vector2 dir, float distance);
    bool indexDirty_ = true;
    bool movingDirty_ = false;  // only bodies of `movingBodies_` have moved
    uint64_t indexedLayerEpoch_ = 0;
    std::vector<IndexedShape> shapes_;
    std::vector<uint32_t> irregular_;  // shapes that are not axis-aligned boxes
    // While only a few bodies are awake (a block falling onto a resting field), their shapes
    // stay out of the buckets and every ray tests them: a step then refreshes their extents
    // instead of rebuilding the whole index. The set is fixed when the index is built; a body
    // waking or falling asleep rebuilds it.
    static constexpr size_t MAX_MOVING_BODIES = 8;
    std::vector<const b2Body*> movingBodies_;
    std::vector<b2Body*> awakeLastStep_;
    std::vector<uint32_t> moving_;  // their shapes
    std::vector<uint32_t> fillScratch_;
    Buckets columns_, rows_;
};

// Static access to the engine's physics world.
class Physics2D {
  public:
    static PhysicsWorld& World();
    static int Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                       std::span<RaycastHit2D> results) {
        return World().Raycast(origin, direction, distance, layerMask, results);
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
