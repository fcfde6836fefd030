#pragma once
// The ray index: the play field casts hundreds of short up/down/left/right rays per step
// against a field of axis-aligned boxes, most of which rest. Walking Box2D's tree for each costs
// more than the step itself; here the boxes' exact extents, bucketed by one-unit columns
// (sorted by bottom) and rows (sorted by left edge), answer such a ray from one bucket, and
// recent answers are remembered. Other rays test every box; other shapes (rotated, not boxes)
// are tested the Box2D way.
//
// When it is rebuilt: before the next ray after anything moved, appeared, left or changed
// layer (the physics world marks it). While only a few bodies are awake (a block falling onto
// a resting field) those stay out of the buckets and every ray tests them; a step then only
// reads their extents again, and forgets the remembered answers. Each rebuild or refresh starts
// a new generation: an answer kept under an older one is stale.
//
// A ray finds its first candidate in its bucket by halving (a bucket holds a column's or a
// row's boxes, a score or so): a table of start places per bucket and unit step would answer
// without a search, but it was re-made and re-zeroed on every rebuild, nearly every step while
// blocks move, and cost more than all the rays it served.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/Physics2D.h"

class b2World;
class b2Body;
class b2Fixture;

namespace engine {

class RayIndex {
  public:
    // `live` is kept up to date with the generation whose answers hold (see PhysicsWorld).
    explicit RayIndex(PhysicsWorld::LiveRays& live) : live_(live) {}

    // The hits of a ray along `dir` (unit length, `distance` > 0), nearest first, as
    // PhysicsWorld::Raycast answers.
    int Cast(b2World& world, Vector2 origin, Vector2 dir, float distance, int32_t layerMask,
             std::span<RaycastHit2D> results);
    // Inserts a hit into a buffer kept nearest first; answers the new count.
    static int Insert(std::span<RaycastHit2D> out, int count, const RaycastHit2D& hit);

    // Something moved, appeared or left: rebuilt before the next ray.
    void MarkDirty() {
        indexDirty_ = true;
        live_.generation = 0;
    }
    // Only bodies the index holds as moving have moved.
    void MarkMovingMoved() {
        movingDirty_ = true;
        live_.generation = 0;
    }
    bool IsMoving(const b2Body* body) const;
    size_t MovingBodyCount() const { return movingBodies_.size(); }
    // A body about to be destroyed: no list may still name it (Box2D may reuse its address).
    void Forget(const b2Body* body);
    // The generation answers are kept under; 0 is never one.
    uint32_t Generation() const { return indexGeneration_; }
    // Whether answers of the current generation still hold (nothing marked since).
    bool Current() const;

  private:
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
        uint32_t count = 0;
        std::array<RaycastHit2D, 3> hits{};
    };
    static constexpr size_t RAY_CACHE_SIZE = 2048;
    std::vector<CachedRay> rayCache_ = std::vector<CachedRay>(RAY_CACHE_SIZE);
    // Which slots hold a ray of the current generation, one bit each: a ray looks into a slot
    // (a cache miss: the slots are far bigger than the bits) only where one is, and a new
    // generation clears a few hundred bytes. While blocks move, most rays are the first of
    // their kind since the last move and look nowhere.
    std::array<uint64_t, RAY_CACHE_SIZE / 64> keptSlots_{};
    bool anyKept_ = false;
    bool Kept(size_t slot) const { return (keptSlots_[slot / 64] >> (slot % 64) & 1u) != 0; }
    uint32_t indexGeneration_ = 1;
    // Inlined into each caller: the hit is then built where it is stored, instead of written
    // field by field and read back whole (a stall on every hit).
    [[gnu::always_inline]] inline void AddHit(const RaycastHit2D& hit) {
        hitCount_ = Insert(hitOut_, hitCount_, hit);
    }
    std::span<RaycastHit2D> hitOut_;  // the caller's buffer during a ray
    int hitCount_ = 0;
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
    };
    void Rebuild(b2World& world);
    // The moving shapes' extents read again after a step; the buckets stay as they are.
    void RefreshMoving();
    void ForgetRays();
    IndexedShape Describe(b2Fixture* f, Collider2D* c) const;
    void BuildBuckets(Buckets& b, bool columns, float lo, float hi);
    void RaycastIndexed(Vector2 origin, Vector2 dir, float distance, int32_t mask);
    bool TestShape(const IndexedShape& sh, Vector2 origin, Vector2 dir, float distance);
    PhysicsWorld::LiveRays& live_;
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
    std::vector<uint32_t> moving_;    // their shapes
    std::vector<uint32_t> bucketed_;  // the boxes at rest, in shape order
    // A box on its way into the buckets: its entry and the buckets it spans.
    struct Dealt {
        BucketEntry entry;
        int first, last;
    };
    std::vector<Dealt> dealtScratch_;
    std::vector<uint32_t> fillScratch_;
    Buckets columns_, rows_;
};

}  // namespace engine
