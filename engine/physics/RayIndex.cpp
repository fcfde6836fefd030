#include "engine/physics/RayIndex.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/BoxCollider2D.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}
b2Vec2 ToB2(Vector2 v) {
    return {v.x, v.y};
}
// The bucket `offset` units past bucket 0's edge falls in, of `count`: clamped before the
// conversion, which a far-off box would overflow.
int BucketAt(float offset, int count) {
    return offset <= 0.0f                            ? 0
           : offset >= static_cast<float>(count - 1) ? count - 1
                                                     : static_cast<int>(offset);
}
constexpr int MAX_BUCKETS = 4096;
}  // namespace

int RayIndex::Cast(b2World& world, Vector2 origin, Vector2 dir, float distance, int32_t layerMask,
                   std::span<RaycastHit2D> results) {
    hitOut_ = results;
    hitCount_ = 0;
    if (indexDirty_ || indexedLayerEpoch_ != GameObject::LayerEpoch()) {
        Rebuild(world);
    } else if (movingDirty_) {
        RefreshMoving();
    }
    live_ = {indexGeneration_, indexedLayerEpoch_};
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    RayKey key{bits(origin.x), bits(origin.y), bits(dir.x), bits(dir.y), bits(distance), layerMask};
    // Float bits of nearby rays differ in few places: each pair of words gets its own odd
    // multiplier (independent multiplies, no serial chain), and the high half is folded down.
    auto pair = [](uint32_t lo, uint32_t hi) { return lo | static_cast<uint64_t>(hi) << 32; };
    uint64_t h = pair(key.ox, key.oy) * 0x9E3779B97F4A7C15ull ^
                 pair(key.dx, key.dy) * 0xC2B2AE3D27D4EB4Full ^
                 pair(key.distance, static_cast<uint32_t>(layerMask)) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h ^= h >> 32;
    // Two candidate slots per ray: a few hundred probes per step then almost never push
    // each other out, as one slot each would (about a quarter of them, by the birthday
    // bound).
    const size_t firstSlot = h % RAY_CACHE_SIZE, secondSlot = (h >> 24) % RAY_CACHE_SIZE;
    for (size_t at : {firstSlot, secondSlot}) {
        const CachedRay& slot = rayCache_[at];
        if (Kept(at) && slot.key == key) {
            int n = std::min(static_cast<int>(slot.count), static_cast<int>(results.size()));
            for (int k = 0; k < n; ++k) {
                results[k] = slot.hits[k];
            }
            return n;
        }
    }
    RaycastIndexed(origin, dir, distance, layerMask);
    // Kept only when the caller's buffer held every hit and the slot can too; a slot left
    // from before the last move is taken first.
    if (hitCount_ < static_cast<int>(results.size()) &&
        hitCount_ <= static_cast<int>(CachedRay{}.hits.size())) {
        const size_t at = !Kept(firstSlot) || Kept(secondSlot) ? firstSlot : secondSlot;
        keptSlots_[at / 64] |= uint64_t{1} << (at % 64);
        anyKept_ = true;
        CachedRay& slot = rayCache_[at];
        slot.key = key;
        slot.count = static_cast<uint32_t>(hitCount_);
        for (int k = 0; k < hitCount_; ++k) {
            slot.hits[k] = results[k];
        }
    }
    return hitCount_;
}

bool RayIndex::IsMoving(const b2Body* body) const {
    return std::find(movingBodies_.begin(), movingBodies_.end(), body) != movingBodies_.end();
}

void RayIndex::Forget(const b2Body* body) {
    MarkDirty();
    std::erase(movingBodies_, body);
}

bool RayIndex::Current() const {
    return !indexDirty_ && !movingDirty_ && indexedLayerEpoch_ == GameObject::LayerEpoch();
}

// Keeps the hits nearest first as they come, and only as many as the buffer holds; equal
// distances keep their arrival order.
int RayIndex::Insert(std::span<RaycastHit2D> out, int count, const RaycastHit2D& hit) {
    int n = count;
    int capacity = static_cast<int>(out.size());
    if (n == capacity) {
        if (capacity == 0 || out[n - 1].fraction <= hit.fraction) {
            return count;
        }
        --n;
    }
    int j = n;
    while (j > 0 && out[j - 1].fraction > hit.fraction) {
        out[j] = out[j - 1];
        --j;
    }
    out[j] = hit;
    return n + 1;
}

void RayIndex::Rebuild(b2World& world) {
    indexDirty_ = false;
    movingDirty_ = false;
    ForgetRays();
    indexedLayerEpoch_ = GameObject::LayerEpoch();
    shapes_.clear();
    irregular_.clear();
    bucketed_.clear();
    moving_.clear();
    movingBodies_.clear();
    size_t awake = 0;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->IsEnabled() && body->IsAwake() && body->GetType() != b2_staticBody) {
            if (++awake > MAX_MOVING_BODIES) {
                break;
            }
        }
    }
    const bool split = awake <= MAX_MOVING_BODIES;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (!body->IsEnabled()) {
            continue;
        }
        const bool moving = split && body->IsAwake() && body->GetType() != b2_staticBody;
        if (moving) {
            movingBodies_.push_back(body);
        }
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            Collider2D* c = ColliderOf(f);
            if (c == nullptr) {
                continue;
            }
            IndexedShape shape = Describe(f, c);
            shape.moving = moving;
            auto index = static_cast<uint32_t>(shapes_.size());
            if (moving) {
                moving_.push_back(index);
            } else if (!shape.box) {
                irregular_.push_back(index);
            } else {
                bucketed_.push_back(index);
                minX = std::min(minX, shape.minX);
                minY = std::min(minY, shape.minY);
                maxX = std::max(maxX, shape.maxX);
                maxY = std::max(maxY, shape.maxY);
            }
            shapes_.push_back(shape);
        }
    }
    BuildBuckets(columns_, true, minX, maxX);
    BuildBuckets(rows_, false, minY, maxY);
}

// Every remembered ray is stale now.
void RayIndex::ForgetRays() {
    ++indexGeneration_;
    indexGeneration_ += indexGeneration_ == 0;  // 0 is never a generation
    if (anyKept_) {
        keptSlots_.fill(0);
        anyKept_ = false;
    }
}

void RayIndex::RefreshMoving() {
    movingDirty_ = false;
    ForgetRays();
    for (uint32_t i : moving_) {
        IndexedShape& sh = shapes_[i];
        sh = Describe(sh.fixture, sh.collider);
        sh.moving = true;
    }
}

// A fixture as the ray tests see it: an axis-aligned box by its exact extents, or any other
// shape, tested the Box2D way.
RayIndex::IndexedShape RayIndex::Describe(b2Fixture* f, Collider2D* c) const {
    const b2Transform& xf = f->GetBody()->GetTransform();
    int layer = c->Layer();
    IndexedShape shape{f, c, 0, 0, 0, 0, layer >= 0 && layer < 32 ? 1u << layer : 0u, false};
    if (f->GetType() == b2Shape::e_polygon && xf.q.s == 0.0f && xf.q.c > 0.0f) {
        auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
        if (poly->m_count == 4) {
            float lx = 1e30f, ly = 1e30f, hx = -1e30f, hy = -1e30f;
            for (int i = 0; i < 4; ++i) {
                lx = std::min(lx, poly->m_vertices[i].x);
                ly = std::min(ly, poly->m_vertices[i].y);
                hx = std::max(hx, poly->m_vertices[i].x);
                hy = std::max(hy, poly->m_vertices[i].y);
            }
            // Four vertices on the corners of their bounds: an axis-aligned box. One placed
            // where no number is (a body sent there by bad input) is tested the Box2D way,
            // outside the sorted buckets.
            shape.box = std::isfinite(xf.p.x) && std::isfinite(xf.p.y);
            for (int i = 0; i < 4; ++i) {
                const b2Vec2& v = poly->m_vertices[i];
                shape.box = shape.box && (v.x == lx || v.x == hx) && (v.y == ly || v.y == hy);
            }
            shape.minX = xf.p.x + lx;
            shape.minY = xf.p.y + ly;
            shape.maxX = xf.p.x + hx;
            shape.maxY = xf.p.y + hy;
        }
    }
    return shape;
}

// One-unit buckets across [lo, hi] (coarser for a very wide world); each lists the boxes that
// overlap it, sorted by their lower edge along the bucket. Each box's buckets are found once;
// the buffers keep their capacity from one rebuild to the next.
void RayIndex::BuildBuckets(Buckets& b, bool columns, float lo, float hi) {
    // Buckets are aligned to where most box centres sit, so that boxes on a one-unit grid (the
    // field's columns) fall wholly inside one bucket instead of straddling two.
    int votes[20] = {};
    for (uint32_t i : bucketed_) {
        const IndexedShape& sh = shapes_[i];
        float centre = columns ? (sh.minX + sh.maxX) * 0.5f : (sh.minY + sh.maxY) * 0.5f;
        float frac = centre - std::floor(centre);
        ++votes[std::clamp(static_cast<int>(frac * 20.0f), 0, 19)];
    }
    int best = static_cast<int>(std::max_element(votes, votes + 20) - votes);
    float offset = (static_cast<float>(best) + 0.5f) / 20.0f - 0.5f;  // a cell edge half a unit off
    b.origin = std::floor(lo - offset) + offset;
    // A world wider than the buckets puts whatever lies beyond them into the last one.
    const float extent = hi - b.origin;
    b.count = !(extent >= 0.0f) ? 0 : BucketAt(extent, MAX_BUCKETS) + 1;
    b.start.assign(static_cast<size_t>(b.count) + 1, 0);
    b.reach.assign(static_cast<size_t>(b.count), 0.0f);
    b.entries.clear();
    if (b.count == 0) {
        return;
    }
    std::vector<Dealt>& dealt = dealtScratch_;
    dealt.clear();
    for (uint32_t i : bucketed_) {
        const IndexedShape& sh = shapes_[i];
        float a = columns ? sh.minX : sh.minY, z = columns ? sh.maxX : sh.maxY;
        Dealt d;
        d.entry = columns ? BucketEntry{sh.minY, sh.maxY, sh.minX, sh.maxX, sh.layerBit, i}
                          : BucketEntry{sh.minX, sh.maxX, sh.minY, sh.maxY, sh.layerBit, i};
        d.first = BucketAt(a - b.origin, b.count);
        d.last = BucketAt(z - b.origin, b.count);
        for (int k = d.first; k <= d.last; ++k) {
            ++b.start[k + 1];
        }
        dealt.push_back(d);
    }
    for (size_t k = 1; k < b.start.size(); ++k) {
        b.start[k] += b.start[k - 1];
    }
    b.entries.resize(b.start.back());
    std::vector<uint32_t>& fill = fillScratch_;
    fill.assign(b.start.begin(), b.start.end() - 1);
    for (const Dealt& d : dealt) {
        for (int k = d.first; k <= d.last; ++k) {
            b.entries[fill[k]++] = d.entry;
            b.reach[k] = std::max(b.reach[k], d.entry.hi - d.entry.lo);
        }
    }
    // Each bucket by lower edge. Boxes at the same lower edge keep the order this sort gives
    // them from shape order: hits at one distance (a block and one it overlaps, both around
    // a probe's origin) arrive in bucket order, and the field's behaviour follows it.
    for (int k = 0; k < b.count; ++k) {
        std::sort(b.entries.begin() + b.start[k], b.entries.begin() + b.start[k + 1],
                  [](const BucketEntry& x, const BucketEntry& y) { return x.lo < y.lo; });
    }
}

// Exact ray against one shape: a hit at 0 when it holds the origin (edges included, as
// Box2D's point test has it), else where the ray enters it.
bool RayIndex::TestShape(const IndexedShape& sh, Vector2 origin, Vector2 dir, float distance) {
    if (!sh.box) {
        b2Fixture* f = sh.fixture;
        b2RayCastInput input;
        input.p1 = ToB2(origin);
        input.p2 = ToB2(origin + dir * distance);
        input.maxFraction = 1.0f;
        if (f->TestPoint(input.p1)) {
            AddHit({sh.collider, origin, -dir, 0.0f, 0.0f});
            return true;
        }
        b2RayCastOutput out;
        if (!f->RayCast(&out, input, 0)) {
            return false;
        }
        Vector2 p = origin + dir * (out.fraction * distance);
        AddHit(
            {sh.collider, p, {out.normal.x, out.normal.y}, out.fraction * distance, out.fraction});
        return true;
    }
    if (origin.x >= sh.minX && origin.x <= sh.maxX && origin.y >= sh.minY && origin.y <= sh.maxY) {
        AddHit({sh.collider, origin, -dir, 0.0f, 0.0f});
        return true;
    }
    float tMin = 0.0f, tMax = distance;
    Vector2 normal{};
    const float o[2] = {origin.x, origin.y}, d[2] = {dir.x, dir.y};
    const float lo[2] = {sh.minX, sh.minY}, hi[2] = {sh.maxX, sh.maxY};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0.0f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) {
                return false;
            }
            continue;
        }
        float inv = 1.0f / d[axis];
        float t1 = (lo[axis] - o[axis]) * inv, t2 = (hi[axis] - o[axis]) * inv;
        float sign = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        if (t1 > tMin) {
            tMin = t1;
            normal = axis == 0 ? Vector2{sign, 0} : Vector2{0, sign};
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return false;
        }
    }
    AddHit({sh.collider, origin + dir * tMin, normal, tMin, tMin / distance});
    return true;
}

void RayIndex::RaycastIndexed(Vector2 origin, Vector2 dir, float distance, int32_t mask) {
    const uint32_t bits = static_cast<uint32_t>(mask);
    bool vertical = dir.x == 0.0f, horizontal = dir.y == 0.0f;
    if (vertical || horizontal) {
        // Along one bucket: the boxes there whose span along the ray meets [a, z].
        Buckets& b = vertical ? columns_ : rows_;
        float across = vertical ? origin.x : origin.y;
        float along = vertical ? origin.y : origin.x;
        float step = vertical ? dir.y : dir.x;
        float a = step > 0 ? along : along - distance, z = step > 0 ? along + distance : along;
        float k = across - b.origin;
        if (b.count > 0 && k >= 0.0f &&
            (k < static_cast<float>(b.count) || b.count == MAX_BUCKETS)) {
            const int cell = BucketAt(k, b.count);
            // Sorted by lower edge: skip what ends before `a` (no box is longer than `reach`),
            // stop at the first that starts after `z`.
            // Widened by a few float steps: an entry the rounding of `reach` would put just
            // before it is then walked over too, and the exact test below sorts it out.
            float from = a - b.reach[cell] - (std::fabs(a) + b.reach[cell]) * 1e-5f;
            const BucketEntry* first = b.entries.data() + b.start[cell];
            const BucketEntry* last = b.entries.data() + b.start[cell + 1];
            const BucketEntry* it = std::lower_bound(
                first, last, from, [](const BucketEntry& e, float v) { return e.lo < v; });
            for (; it != last && it->lo <= z; ++it) {
                if (it->hi < a || across < it->acrossLo || across > it->acrossHi ||
                    (it->layerBit & bits) == 0) {
                    continue;
                }
                Collider2D* c = shapes_[it->shape].collider;
                float t = step > 0 ? it->lo - along : along - it->hi;
                if (t <= 0.0f) {
                    AddHit({c, origin, -dir, 0.0f, 0.0f});
                } else {
                    Vector2 normal = vertical ? Vector2{0, -step} : Vector2{-step, 0};
                    AddHit({c, origin + dir * t, normal, t, t / distance});
                }
            }
        }
        for (const std::vector<uint32_t>* list : {&irregular_, &moving_}) {
            for (uint32_t i : *list) {
                if ((shapes_[i].layerBit & bits) != 0) {
                    TestShape(shapes_[i], origin, dir, distance);
                }
            }
        }
        return;
    }
    Vector2 end = origin + dir * distance;
    float lx = std::min(origin.x, end.x), hx = std::max(origin.x, end.x);
    float ly = std::min(origin.y, end.y), hy = std::max(origin.y, end.y);
    for (const IndexedShape& sh : shapes_) {
        if ((sh.layerBit & bits) == 0) {
            continue;
        }
        if (sh.box && (sh.maxX < lx || sh.minX > hx || sh.maxY < ly || sh.minY > hy)) {
            continue;
        }
        TestShape(sh, origin, dir, distance);
    }
}

}  // namespace engine
