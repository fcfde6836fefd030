#pragma once
// The ray index: the play field casts hundreds of short up/down/left/right rays per step
// against a field of axis-aligned boxes, most of which rest. Walking Box2D's tree for each costs
// more than the step itself; here the boxes' exact extents, bucketed by one-unit columns
// (sorted by bottom) and rows (sorted by left edge), answer such a ray from one bucket, and
// recent answers are remembered. Other rays test every box; other shapes (rotated, not boxes)
// are tested the Box2D way.
//
// When it is rebuilt: before the next ray after a body appeared, left, changed its shapes or
// layer, or after more than a few bodies moved (the physics world marks it). A body that
// moves, wakes, falls asleep, is switched on or off or is placed by code leaves the buckets
// instead and every ray tests it: a block falling onto a resting field, blocks taken and
// thrown, one landing and put on its column, cost the next ray a reading of those few bodies'
// extents, not a rebuild. The buckets take them back at the next rebuild. Each rebuild or
// refresh starts a new generation: an answer kept under an older one is stale.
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

    // Something appeared, left or changed shape: rebuilt before the next ray.
    void MarkDirty() {
        indexDirty_ = true;
        live_.generation = 0;
    }
    // A body moved, woke, fell asleep, or was switched on or off (its shapes as they were are
    // kept until then): from the next ray on it is tested apart from the buckets, where it is
    // then.
    void BodyMoved(b2Body* body);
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
        uint32_t layerBit;             // 0 while its body is switched off
        bool box;                      // an axis-aligned box where it is now
        bool loose;                    // tested by every ray instead of bucketed
        bool ownBox;                   // its polygon is a box on its body's axes
        uint32_t ownLayerBit;
        Vector2 ownMin, ownMax;  // its polygon's corners on its body
    };
    // A body the index has met, with its shapes (a run of `shapes_`).
    struct IndexedBody {
        b2Body* body;
        uint32_t first, count;
        bool loose;
        bool pending;  // marked since its shapes were last read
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
    // The loose shapes' extents read again; the buckets stay as they are.
    void RefreshLoose();
    // Takes a bucketed box out of the buckets (its entries stay, matching no layer).
    void Detach(uint32_t shape);
    void DetachFrom(Buckets& b, bool columns, uint32_t shape);
    void ForgetRays();
    IndexedShape Describe(b2Fixture* f, Collider2D* c) const;
    static void Place(IndexedShape& shape);
    void BuildBuckets(Buckets& b, bool columns, float lo, float hi);
    void RaycastIndexed(Vector2 origin, Vector2 dir, float distance, int32_t mask);
    bool TestShape(const IndexedShape& sh, Vector2 origin, Vector2 dir, float distance);
    PhysicsWorld::LiveRays& live_;
    bool indexDirty_ = true;
    bool looseDirty_ = false;  // only loose bodies have moved
    uint64_t indexedLayerEpoch_ = 0;
    std::vector<IndexedShape> shapes_;
    std::vector<uint32_t> irregular_;  // shapes that are not axis-aligned boxes
    // At most this many bodies are loose, tested by every ray; more moving at once (a crowded
    // start, a field collapsing) rebuild the index instead.
    static constexpr size_t MAX_LOOSE_BODIES = 16;
    std::vector<IndexedBody> bodies_;  // by address
    size_t looseBodies_ = 0;
    bool crowded_ = false;            // built with more bodies moving than may be loose
    std::vector<uint32_t> loose_;     // their shapes
    std::vector<uint32_t> pending_;   // bodies (into `bodies_`) to read again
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
