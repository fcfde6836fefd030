#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

bool InMask(Collider2D* c, int32_t mask) {
    int layer = c->Layer();
    return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u) != 0;
}

b2Vec2 ToB2(Vector2 v) {
    return {v.x, v.y};
}

// Distances this large are as good as infinite for a field a few units across, and keep
// Box2D's ray arithmetic finite.
constexpr float MAX_RAY_DISTANCE = 100000.0f;

}  // namespace

GameObject* RaycastHit2D::Object() const {
    return collider != nullptr ? collider->Owner() : nullptr;
}

Rigidbody2D* RaycastHit2D::Rigidbody() const {
    return collider != nullptr ? collider->AttachedRigidbody() : nullptr;
}

class PhysicsWorld::ContactListener : public b2ContactListener {
  public:
    explicit ContactListener(PhysicsWorld& world) : world_(world) {}
    void BeginContact(b2Contact* contact) override { Queue(contact, ContactEvent::BEGIN); }
    void EndContact(b2Contact* contact) override { Queue(contact, ContactEvent::END); }
    std::vector<b2Contact*> begun;

  private:
    void Queue(b2Contact* contact, ContactEvent::Kind kind) {
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (a == nullptr || b == nullptr) {
            return;
        }
        bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        world_.events_.push_back({kind, Handle<Collider2D>(a), Handle<Collider2D>(b), trigger});
        if (kind == ContactEvent::BEGIN) {
            begun.push_back(contact);
        }
    }
    PhysicsWorld& world_;
};

PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(ToB2(settings_.gravity))),
      listener_(std::make_unique<ContactListener>(*this)) {
    world_->SetContactListener(listener_.get());
}

PhysicsWorld::~PhysicsWorld() {
    world_->SetContactListener(nullptr);
}

void PhysicsWorld::SetGravity(Vector2 g) {
    settings_.gravity = g;
    world_->SetGravity(ToB2(g));
}

void PhysicsWorld::OnFixedStep(float dt) {
    Step(dt);
}

void PhysicsWorld::Step(float dt) {
    listener_->begun.clear();
    world_->Step(dt, settings_.velocityIterations, settings_.positionIterations);
    bool anyAwake = WriteBack();
    // Contacts that were touching before this step and still are: "stay". With every body
    // asleep (a settled field) no pair qualifies, and the contact list is not walked at all.
    for (b2Contact* c = anyAwake ? world_->GetContactList() : nullptr; c != nullptr;
         c = c->GetNext()) {
        // Resting pairs that Box2D has put to sleep get no "stay": nothing about them changes.
        if (!c->IsTouching() ||
            (!c->GetFixtureA()->GetBody()->IsAwake() && !c->GetFixtureB()->GetBody()->IsAwake())) {
            continue;
        }
        if (std::find(listener_->begun.begin(), listener_->begun.end(), c) !=
            listener_->begun.end()) {
            continue;
        }
        Collider2D* a = ColliderOf(c->GetFixtureA());
        Collider2D* b = ColliderOf(c->GetFixtureB());
        if (a != nullptr && b != nullptr) {
            bool trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
            events_.push_back(
                {ContactEvent::STAY, Handle<Collider2D>(a), Handle<Collider2D>(b), trigger});
        }
    }
    listener_->begun.clear();
    // Callbacks may change the world (destroy bodies, add forces): deliver from a copy, after
    // the step, never from inside Box2D.
    std::vector<ContactEvent> events;
    events.swap(events_);
    for (const ContactEvent& e : events) {
        Deliver(e);
    }
}

bool PhysicsWorld::WriteBack() {
    auto writeBack = [](b2Body* body) {
        auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
        if (rb == nullptr) {
            return;
        }
        GameObject* go = rb->Owner();
        go->ResumeFixedUpdates();  // cheap unless something waits for this body
        b2Vec2 p = body->GetPosition();
        go->SetPositionFromPhysics(
            Vector3{p.x, p.y, go->Position().z},
            rb->FixedRotation() ? go->Rotation() : body->GetAngle() * RAD_TO_DEG);
    };
    // Box2D puts a body to sleep at the end of the step that last moved it: that move reaches
    // its object too, and the ray index can no longer hold the body where it did.
    for (b2Body* body : awakeLastStep_) {
        if (!body->IsAwake() || !body->IsEnabled()) {
            indexDirty_ = true;
            if (body->IsEnabled() && body->GetType() != b2_staticBody) {
                writeBack(body);
            }
        }
    }
    awakeLastStep_.clear();
    size_t awakeMoving = 0;
    for (b2Body* body = world_->GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->GetType() == b2_staticBody || !body->IsEnabled() || !body->IsAwake()) {
            continue;
        }
        awakeLastStep_.push_back(body);
        if (IsMoving(body)) {
            ++awakeMoving;
            movingDirty_ = true;
        } else {
            indexDirty_ = true;
        }
        writeBack(body);
    }
    if (awakeMoving != movingBodies_.size()) {
        indexDirty_ = true;  // a moving body left the world's motion: it joins the buckets
    }
    return !awakeLastStep_.empty();
}

bool PhysicsWorld::IsMoving(const b2Body* body) const {
    return std::find(movingBodies_.begin(), movingBodies_.end(), body) != movingBodies_.end();
}

void PhysicsWorld::Deliver(const ContactEvent& e) {
    Collider2D* a = e.a.Get();
    Collider2D* b = e.b.Get();
    if (a == nullptr || b == nullptr) {
        return;  // one side is gone; there is nobody to tell about the other
    }
    auto send = [&](Collider2D* self, Collider2D* other) {
        GameObject* go = self->Owner();
        if (go == nullptr || !go->ActiveInHierarchy()) {
            return;
        }
        Collision2D collision;
        collision.gameObject = other->Owner();
        collision.collider = other;
        collision.rigidbody = other->AttachedRigidbody();
        collision.otherCollider = self;
        Rigidbody2D* selfBody = self->AttachedRigidbody();
        collision.relativeVelocity =
            (collision.rigidbody ? collision.rigidbody->Velocity() : Vector2{}) -
            (selfBody ? selfBody->Velocity() : Vector2{});
        Handle<Collider2D> otherHandle(other);
        const auto& comps = go->Components();
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!c->IsActiveAndEnabled() || otherHandle.Get() == nullptr) {
                continue;
            }
            if (e.trigger) {
                switch (e.kind) {
                    case ContactEvent::BEGIN:
                        c->OnTriggerEnter2D(*other);
                        break;
                    case ContactEvent::STAY:
                        c->OnTriggerStay2D(*other);
                        break;
                    case ContactEvent::END:
                        c->OnTriggerExit2D(*other);
                        break;
                }
            } else {
                switch (e.kind) {
                    case ContactEvent::BEGIN:
                        c->OnCollisionEnter2D(collision);
                        break;
                    case ContactEvent::STAY:
                        c->OnCollisionStay2D(collision);
                        break;
                    case ContactEvent::END:
                        c->OnCollisionExit2D(collision);
                        break;
                }
            }
        }
    };
    send(a, b);
    if (e.a.Get() != nullptr && e.b.Get() != nullptr) {
        send(b, a);
    }
}

int PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                          std::span<RaycastHit2D> results) {
    hitOut_ = results;
    hitCount_ = 0;
    // The play field's probes point straight along an axis: no square root for those.
    Vector2 dir =
        direction.x == 0.0f && direction.y != 0.0f   ? Vector2{0.0f, direction.y > 0 ? 1.0f : -1.0f}
        : direction.y == 0.0f && direction.x != 0.0f ? Vector2{direction.x > 0 ? 1.0f : -1.0f, 0.0f}
                                                     : direction.Normalized();
    distance = std::min(distance, MAX_RAY_DISTANCE);
    if (dir.SqrMagnitude() > 0.0f && distance > 0.0f) {
        if (indexDirty_ || indexedLayerEpoch_ != GameObject::LayerEpoch()) {
            RebuildIndex();
        } else if (movingDirty_) {
            RefreshMoving();
        }
        auto bits = [](float f) {
            uint32_t b;
            std::memcpy(&b, &f, sizeof b);
            return b;
        };
        RayKey key{bits(origin.x), bits(origin.y), bits(dir.x),
                   bits(dir.y),    bits(distance), layerMask};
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
        CachedRay* first = &rayCache_[h % RAY_CACHE_SIZE];
        CachedRay* second = &rayCache_[(h >> 24) % RAY_CACHE_SIZE];
        for (CachedRay* slot : {first, second}) {
            if (slot->generation == indexGeneration_ && slot->key == key) {
                int n = std::min(static_cast<int>(slot->count), static_cast<int>(results.size()));
                for (int k = 0; k < n; ++k) {
                    results[k] = slot->hits[k];
                }
                return n;
            }
        }
        RaycastIndexed(origin, dir, distance, layerMask);
        // Kept only when the caller's buffer held every hit and the slot can too; a slot left
        // from before the last move is taken first.
        if (hitCount_ < static_cast<int>(results.size()) &&
            hitCount_ <= static_cast<int>(first->hits.size())) {
            CachedRay& slot = first->generation != indexGeneration_    ? *first
                              : second->generation != indexGeneration_ ? *second
                                                                       : *first;
            slot.key = key;
            slot.generation = indexGeneration_;
            slot.count = static_cast<uint32_t>(hitCount_);
            for (int k = 0; k < hitCount_; ++k) {
                slot.hits[k] = results[k];
            }
        }
    } else {
        // No ray to walk: only what contains the origin.
        std::array<Collider2D*, 64> inside{};
        int n = OverlapPoint(origin, layerMask, inside);
        for (int k = 0; k < n; ++k) {
            AddHit({inside[k], origin, {}, 0.0f, 0.0f});
        }
    }
    return hitCount_;
}

// Keeps the hits nearest first as they come, and only as many as the caller's buffer holds;
// equal distances keep their arrival order.
inline void PhysicsWorld::AddHit(const RaycastHit2D& hit) {
    int n = hitCount_;
    int capacity = static_cast<int>(hitOut_.size());
    if (n == capacity) {
        if (capacity == 0 || hitOut_[n - 1].fraction <= hit.fraction) {
            return;
        }
        --n;
    }
    int j = n;
    while (j > 0 && hitOut_[j - 1].fraction > hit.fraction) {
        hitOut_[j] = hitOut_[j - 1];
        --j;
    }
    hitOut_[j] = hit;
    hitCount_ = n + 1;
}

void PhysicsWorld::RebuildIndex() {
    indexDirty_ = false;
    movingDirty_ = false;
    ForgetRays();
    indexedLayerEpoch_ = GameObject::LayerEpoch();
    shapes_.clear();
    irregular_.clear();
    moving_.clear();
    movingBodies_.clear();
    size_t awake = 0;
    for (b2Body* body = world_->GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->IsEnabled() && body->IsAwake() && body->GetType() != b2_staticBody) {
            if (++awake > MAX_MOVING_BODIES) {
                break;
            }
        }
    }
    const bool split = awake <= MAX_MOVING_BODIES;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (b2Body* body = world_->GetBodyList(); body != nullptr; body = body->GetNext()) {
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

// Every remembered ray is stale now; when the count wraps, the slots are emptied instead.
void PhysicsWorld::ForgetRays() {
    if (++indexGeneration_ == 0) {
        std::fill(rayCache_.begin(), rayCache_.end(), CachedRay{});
        indexGeneration_ = 1;
    }
}

void PhysicsWorld::RefreshMoving() {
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
PhysicsWorld::IndexedShape PhysicsWorld::Describe(b2Fixture* f, Collider2D* c) const {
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
            // Four vertices on the corners of their bounds: an axis-aligned box.
            shape.box = true;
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
// overlap it, sorted by their lower edge along the bucket.
void PhysicsWorld::BuildBuckets(Buckets& b, bool columns, float lo, float hi) {
    // Buckets are aligned to where most box centres sit, so that boxes on a one-unit grid (the
    // field's columns) fall wholly inside one bucket instead of straddling two.
    int votes[20] = {};
    for (const IndexedShape& sh : shapes_) {
        if (sh.box && !sh.moving) {
            float centre = columns ? (sh.minX + sh.maxX) * 0.5f : (sh.minY + sh.maxY) * 0.5f;
            float frac = centre - std::floor(centre);
            ++votes[std::clamp(static_cast<int>(frac * 20.0f), 0, 19)];
        }
    }
    int best = static_cast<int>(std::max_element(votes, votes + 20) - votes);
    float offset = (static_cast<float>(best) + 0.5f) / 20.0f - 0.5f;  // a cell edge half a unit off
    b.origin = std::floor(lo - offset) + offset;
    b.count = hi >= b.origin ? std::min(static_cast<int>(hi - b.origin) + 1, 4096) : 0;
    b.start.assign(static_cast<size_t>(b.count) + 1, 0);
    b.reach.assign(static_cast<size_t>(b.count), 0.0f);
    b.entries.clear();
    if (b.count == 0) {
        return;
    }
    auto range = [&](const IndexedShape& sh, int& first, int& last) {
        float a = columns ? sh.minX : sh.minY, z = columns ? sh.maxX : sh.maxY;
        first = std::clamp(static_cast<int>(a - b.origin), 0, b.count - 1);
        last = std::clamp(static_cast<int>(z - b.origin), 0, b.count - 1);
    };
    for (const IndexedShape& sh : shapes_) {
        if (!sh.box || sh.moving) {
            continue;
        }
        int first, last;
        range(sh, first, last);
        for (int k = first; k <= last; ++k) {
            ++b.start[k + 1];
        }
    }
    for (size_t k = 1; k < b.start.size(); ++k) {
        b.start[k] += b.start[k - 1];
    }
    b.entries.assign(b.start.back(), BucketEntry{});
    std::vector<uint32_t>& fill = fillScratch_;
    fill.assign(b.start.begin(), b.start.end() - 1);
    for (uint32_t i = 0; i < shapes_.size(); ++i) {
        const IndexedShape& sh = shapes_[i];
        if (!sh.box || sh.moving) {
            continue;
        }
        int first, last;
        range(sh, first, last);
        BucketEntry e = columns ? BucketEntry{sh.minY, sh.maxY, sh.minX, sh.maxX, sh.layerBit, i}
                                : BucketEntry{sh.minX, sh.maxX, sh.minY, sh.maxY, sh.layerBit, i};
        for (int k = first; k <= last; ++k) {
            b.entries[fill[k]++] = e;
            b.reach[k] = std::max(b.reach[k], e.hi - e.lo);
        }
    }
    float minLo = 1e30f, maxHi = -1e30f;
    for (int k = 0; k < b.count; ++k) {
        std::sort(b.entries.begin() + b.start[k], b.entries.begin() + b.start[k + 1],
                  [](const BucketEntry& x, const BucketEntry& y) { return x.lo < y.lo; });
    }
    for (const BucketEntry& e : b.entries) {
        minLo = std::min(minLo, e.lo);
        maxHi = std::max(maxHi, e.hi);
    }
    // One-unit steps along the buckets, coarser for a very long world.
    constexpr int MAX_CELLS = 512;
    b.cells = 0;
    b.skip.clear();
    if (b.entries.empty()) {
        return;
    }
    b.alongOrigin = std::floor(minLo);
    float span = maxHi - b.alongOrigin;
    b.alongStep = span > static_cast<float>(MAX_CELLS - 1) ? span / (MAX_CELLS - 1) : 1.0f;
    b.cells = std::min(static_cast<int>(span / b.alongStep) + 1, MAX_CELLS);
    b.skip.assign(static_cast<size_t>(b.count) * static_cast<size_t>(b.cells), 0);
    for (int k = 0; k < b.count; ++k) {
        const BucketEntry* first = b.entries.data() + b.start[k];
        const uint32_t size = b.start[k + 1] - b.start[k];
        uint32_t at = 0;
        for (int u = 0; u < b.cells; ++u) {
            // The first entry a ray from this step's lower edge could meet.
            float from = b.alongOrigin + static_cast<float>(u) * b.alongStep - b.reach[k];
            while (at < size && first[at].lo < from) {
                ++at;
            }
            b.skip[static_cast<size_t>(k) * b.cells + u] = at;
        }
    }
}

// Exact ray against one shape: a hit at 0 when it holds the origin (edges included, as
// Box2D's point test has it), else where the ray enters it.
bool PhysicsWorld::TestShape(const IndexedShape& sh, Vector2 origin, Vector2 dir, float distance) {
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

void PhysicsWorld::RaycastIndexed(Vector2 origin, Vector2 dir, float distance, int32_t mask) {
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
        if (b.count > 0 && k >= 0.0f && k < static_cast<float>(b.count)) {
            int cell = static_cast<int>(k);  // k >= 0: truncation is floor
            // Sorted by lower edge: skip what ends before `a` (no box is longer than `reach`),
            // stop at the first that starts after `z`.
            float from = a - b.reach[cell];
            const BucketEntry* first = b.entries.data() + b.start[cell];
            const BucketEntry* last = b.entries.data() + b.start[cell + 1];
            // The step's start is at or before the first entry that can reach `a` (entries
            // ending before it are passed over below); rounding can only put it a little
            // late, which the walk back mends.
            float u = (a - b.alongOrigin) / b.alongStep;
            int place = !(u > 0.0f)                            ? 0
                        : u >= static_cast<float>(b.cells - 1) ? b.cells - 1
                                                               : static_cast<int>(u);
            const BucketEntry* it =
                first + (b.cells > 0 ? b.skip[static_cast<size_t>(cell) * b.cells + place] : 0);
            while (it > first && (it - 1)->lo >= from) {
                --it;
            }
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

namespace {
struct OverlapQuery : b2QueryCallback {
    const b2Shape* shape;
    b2Transform xf;
    int32_t mask;
    std::vector<Collider2D*>* out;
    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = ColliderOf(f);
        if (c == nullptr || !InMask(c, mask)) {
            return true;
        }
        if (!b2TestOverlap(shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform())) {
            return true;
        }
        if (std::find(out->begin(), out->end(), c) == out->end()) {
            out->push_back(c);
        }
        return true;
    }
};

int CopyOut(const std::vector<Collider2D*>& found, std::span<Collider2D*> results) {
    size_t n = std::min(found.size(), results.size());
    std::copy_n(found.begin(), n, results.begin());
    return static_cast<int>(n);
}

// Every collider whose shape overlaps `shape` placed at `xf`, in the broad-phase's order.
int OverlapShape(b2World& world, const b2Shape& shape, const b2Transform& xf, int32_t mask,
                 std::vector<Collider2D*>& found, std::span<Collider2D*> results) {
    found.clear();
    b2AABB aabb;
    shape.ComputeAABB(&aabb, xf, 0);
    OverlapQuery q;
    q.shape = &shape;
    q.xf = xf;
    q.mask = mask;
    q.out = &found;
    world.QueryAABB(&q, aabb);
    return CopyOut(found, results);
}
}  // namespace

int PhysicsWorld::OverlapBox(Vector2 center, Vector2 size, float angleDegrees, int32_t layerMask,
                             std::span<Collider2D*> results) {
    b2PolygonShape box;
    box.SetAsBox(std::max(size.x * 0.5f, 0.0005f), std::max(size.y * 0.5f, 0.0005f));
    b2Transform xf(ToB2(center), b2Rot(angleDegrees * DEG_TO_RAD));
    return OverlapShape(*world_, box, xf, layerMask, scratchColliders_, results);
}

int PhysicsWorld::OverlapCircle(Vector2 center, float radius, int32_t layerMask,
                                std::span<Collider2D*> results) {
    b2CircleShape circle;
    circle.m_radius = std::max(radius, 0.0005f);
    b2Transform xf(ToB2(center), b2Rot(0.0f));
    return OverlapShape(*world_, circle, xf, layerMask, scratchColliders_, results);
}

int PhysicsWorld::OverlapPoint(Vector2 point, int32_t layerMask, std::span<Collider2D*> results) {
    scratchColliders_.clear();
    struct Q : b2QueryCallback {
        b2Vec2 p;
        int32_t mask;
        std::vector<Collider2D*>* out;
        bool ReportFixture(b2Fixture* f) override {
            Collider2D* c = ColliderOf(f);
            if (c != nullptr && InMask(c, mask) && f->TestPoint(p) &&
                std::find(out->begin(), out->end(), c) == out->end()) {
                out->push_back(c);
            }
            return true;
        }
    } q;
    q.p = ToB2(point);
    q.mask = layerMask;
    q.out = &scratchColliders_;
    b2AABB box;
    box.lowerBound = q.p - b2Vec2(0.0001f, 0.0001f);
    box.upperBound = q.p + b2Vec2(0.0001f, 0.0001f);
    world_->QueryAABB(&q, box);
    return CopyOut(scratchColliders_, results);
}

b2Body* PhysicsWorld::CreateStaticBody(Vector2 position, float angleDegrees) {
    indexDirty_ = true;
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToB2(position);
    def.angle = angleDegrees * DEG_TO_RAD;
    return world_->CreateBody(&def);
}

void PhysicsWorld::DestroyBody(b2Body* body) {
    if (body == nullptr) {
        return;
    }
    WakeTouching(body);
    indexDirty_ = true;
    // Box2D may give the next body the same address: no list may still name this one.
    std::erase(awakeLastStep_, body);
    std::erase(movingBodies_, body);
    world_->DestroyBody(body);
}

void PhysicsWorld::WakeTouching(b2Body* body) {
    for (b2ContactEdge* ce = body->GetContactList(); ce != nullptr; ce = ce->next) {
        if (ce->contact->IsTouching() && ce->other->GetType() != b2_staticBody) {
            Wake(ce->other);
        }
    }
}

void PhysicsWorld::Wake(b2Body* body) {
    body->SetAwake(true);
    NotifyAwake(body);
}

void PhysicsWorld::NotifyAwake(b2Body* body) {
    if (auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer)) {
        if (GameObject* go = rb->Owner()) {
            go->ResumeFixedUpdates();
        }
    }
}

PhysicsWorld& Physics2D::World() {
    return Engine::Get().GetModule<PhysicsWorld>();
}

}  // namespace engine
