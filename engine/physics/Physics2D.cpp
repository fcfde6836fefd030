/*
 * Runs a Box2D world and ties it to the scene. A step simulates, copies the poses of moved bodies
 * to their GameObjects, and only then hands the contacts gathered on the way to components as
 * enter, stay and exit calls. The way back from Box2D is its user data: a fixture's holds its
 * Collider2D, a body's its Rigidbody2D, and either may be null. Rays go through the RayIndex,
 * which has to be told whenever a body is added, moved or destroyed. Overlap queries ask Box2D's
 * broad-phase instead and share one scratch list, so their results are copied out before
 * returning.
 */
#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/RayIndex.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// The cast adjusts nothing, so the user data must have been stored from a Collider2D pointer. Zero
// user data comes out as null, which callers have to check.
Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// Bit n of the mask stands for layer n: mask 5 takes layers 0 and 2, and -1 takes all 32. A layer
// outside 0 to 31 matches no mask, and the range check also keeps the shift defined.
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

// Null both for a hit with no collider and for a hit on a static one.
Rigidbody2D* RaycastHit2D::Rigidbody() const {
    return collider != nullptr ? collider->AttachedRigidbody() : nullptr;
}

// Box2D calls this in the middle of its step, when the world is locked, so it only records. It
// also reports the end of touching contacts when a body is destroyed between steps; those events
// wait in events_ for the next Step.
class PhysicsWorld::ContactListener : public b2ContactListener {
  public:
    explicit ContactListener(PhysicsWorld& world) : world_(world) {}
    void BeginContact(b2Contact* contact) override { Queue(contact, ContactEvent::BEGIN); }
    void EndContact(b2Contact* contact) override { Queue(contact, ContactEvent::END); }
    // Contacts begun in the current step. Step only compares these pointers and never follows
    // them.
    std::vector<b2Contact*> begun;

  private:
    void Queue(b2Contact* contact, ContactEvent::Kind kind) {
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (a == nullptr || b == nullptr) {
            return;
        }
        bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        // Handles, because either collider may be destroyed before delivery. The sensor flag is
        // read now for the same reason: the fixtures may be gone by then.
        world_.events_.push_back({kind, Handle<Collider2D>(a), Handle<Collider2D>(b), trigger});
        if (kind == ContactEvent::BEGIN) {
            begun.push_back(contact);
        }
    }
    PhysicsWorld& world_;
};

// The gravity is read while world_ is being built, so settings_ has to be initialised before it.
PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(ToB2(settings_.gravity))),
      listener_(std::make_unique<ContactListener>(*this)),
      rays_(std::make_unique<RayIndex>(liveRays_)) {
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

// Poses are written back before events go out, so callbacks see objects where this step left them.
void PhysicsWorld::Step(float dt) {
    listener_->begun.clear();
    world_->Step(dt, settings_.velocityIterations, settings_.positionIterations);
    bool anyAwake = WriteBack();
    // Sorted, so that each touching contact is looked up in it by halving: a crowded start
    // begins tens of thousands of contacts in one step, and a scan per contact was quadratic.
    std::sort(listener_->begun.begin(), listener_->begun.end(), std::less<b2Contact*>());
    // Contacts that were touching before this step and still are: "stay". With every body
    // asleep (a settled field) no pair qualifies, and the contact list is not walked at all.
    for (b2Contact* c = anyAwake ? world_->GetContactList() : nullptr; c != nullptr;
         c = c->GetNext()) {
        // Resting pairs that Box2D has put to sleep get no "stay": nothing about them changes.
        if (!c->IsTouching() ||
            (!c->GetFixtureA()->GetBody()->IsAwake() && !c->GetFixtureB()->GetBody()->IsAwake())) {
            continue;
        }
        // A contact begun in this step already has its BEGIN event, so its first "stay" comes one
        // step later at the earliest.
        if (std::binary_search(listener_->begun.begin(), listener_->begun.end(), c,
                               std::less<b2Contact*>())) {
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
    // Emptied before the callbacks run, as they may destroy bodies and with them the contacts
    // named here.
    listener_->begun.clear();
    // Callbacks may change the world (destroy bodies, add forces): deliver from a copy, after
    // the step, never from inside Box2D.
    std::vector<ContactEvent> events;
    // The swap leaves events_ empty. Whatever callbacks queue, such as the ends caused by
    // destroying a body, goes out with the next Step and cannot disturb the loop below.
    events.swap(events_);
    for (const ContactEvent& e : events) {
        Deliver(e);
    }
}

// Goes over the bodies awake after the previous step first, to catch those that have just stopped,
// then over the whole world for those awake now. True if any non-static, enabled body is awake.
bool PhysicsWorld::WriteBack() {
    auto writeBack = [](b2Body* body) {
        auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
        if (rb == nullptr) {
            return;
        }
        GameObject* go = rb->Owner();
        go->ResumeFixedUpdates();  // cheap unless something waits for this body
        b2Vec2 p = body->GetPosition();
        // The simulation has no depth, so z stays the object's own. With fixed rotation the
        // object's angle is kept too; otherwise radians become degrees, pi/2 giving 90.
        go->SetPositionFromPhysics(
            Vector3{p.x, p.y, go->Position().z},
            rb->FixedRotation() ? go->Rotation() : body->GetAngle() * RAD_TO_DEG);
    };
    // Box2D puts a body to sleep at the end of the step that last moved it: that move reaches
    // its object too, and the ray index can no longer hold the body where it did.
    for (b2Body* body : awakeLastStep_) {
        // The pointers from the last step are still good here because DestroyBody takes a body off
        // this list. A body disabled since then dirties the index but no longer moves its object.
        if (!body->IsAwake() || !body->IsEnabled()) {
            rays_->MarkDirty();
            if (body->IsEnabled() && body->GetType() != b2_staticBody) {
                writeBack(body);
            }
        }
    }
    awakeLastStep_.clear();
    // Awake bodies that the index already holds as moving. If it holds 3 and only 2 are found
    // awake, one has stopped and the index is out of date.
    size_t awakeMoving = 0;
    for (b2Body* body = world_->GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->GetType() == b2_staticBody || !body->IsEnabled() || !body->IsAwake()) {
            continue;
        }
        awakeLastStep_.push_back(body);
        // Movement of a body the index knows as moving needs only the lighter mark; a body it
        // holds as still makes the whole index dirty.
        if (rays_->IsMoving(body)) {
            ++awakeMoving;
            rays_->MarkMovingMoved();
        } else {
            rays_->MarkDirty();
        }
        writeBack(body);
    }
    if (awakeMoving != rays_->MovingBodyCount()) {
        rays_->MarkDirty();  // a moving body left the world's motion: it joins the buckets
    }
    return !awakeLastStep_.empty();
}

void PhysicsWorld::MarkMoved() {
    rays_->MarkDirty();
}

// Tells each side about the other, a first. Handles are resolved here rather than when the event
// was queued, since callbacks for earlier events may have destroyed a collider.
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
        // The other's velocity as seen from self, with a missing body counted as at rest. Other at
        // (3, 0) and self at (1, 0) give (2, 0), and the second send gives (-2, 0). These are
        // velocities at delivery, after the step has resolved the contact.
        collision.relativeVelocity =
            (collision.rigidbody ? collision.rigidbody->Velocity() : Vector2{}) -
            (selfBody ? selfBody->Velocity() : Vector2{});
        // A callback may destroy the other collider. The handle is asked again before each
        // component, so the rest are not handed a dead reference.
        Handle<Collider2D> otherHandle(other);
        const auto& comps = go->Components();
        // By index, with the size read afresh each time: a callback may add components, which
        // could invalidate iterators.
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!c->IsActiveAndEnabled() || otherHandle.Get() == nullptr) {
                continue;
            }
            // One sensor is enough to make the pair a trigger, so both sides get trigger calls
            // even if only one collider is a trigger.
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
    // The first send may have destroyed either collider, so both are checked again before the
    // roles are swapped.
    if (e.a.Get() != nullptr && e.b.Get() != nullptr) {
        send(b, a);
    }
}

// The direction may have any length but zero; distance is measured along its unit vector.
// Direction (0, -3) with distance 2 probes two units down, not six.
int PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                          std::span<RaycastHit2D> results) {
    // The play field's probes point straight along an axis: no square root for those.
    Vector2 dir =
        direction.x == 0.0f && direction.y != 0.0f   ? Vector2{0.0f, direction.y > 0 ? 1.0f : -1.0f}
        : direction.y == 0.0f && direction.x != 0.0f ? Vector2{direction.x > 0 ? 1.0f : -1.0f, 0.0f}
                                                     : direction.Normalized();
    distance = std::min(distance, MAX_RAY_DISTANCE);
    if (dir.SqrMagnitude() > 0.0f && distance > 0.0f) {
        return rays_->Cast(*world_, origin, dir, distance, layerMask, results);
    }
    // No ray to walk: only what contains the origin.
    std::array<Collider2D*, 64> inside{};
    // Reached with a zero direction or a distance of zero or less. At most 64 colliders are
    // considered, however large the caller's buffer is.
    int n = OverlapPoint(origin, layerMask, inside);
    int count = 0;
    for (int k = 0; k < n; ++k) {
        count = RayIndex::Insert(results, count, {inside[k], origin, {}, 0.0f, 0.0f});
    }
    return count;
}

// Casts as Raycast does and also fills the memo with the question and its answer. A buffer of 8
// that comes back with 8 hits may have been cut short, so it is not kept; 7 hits are, if the memo
// has room.
int PhysicsWorld::CastAndRemember(Vector2 origin, Vector2 direction, float distance,
                                  int32_t layerMask, std::span<RaycastHit2D> results,
                                  RayMemo& memo) {
    int n = Raycast(origin, direction, distance, layerMask, results);
    // Kept only when the caller's buffer held every hit and the memo can.
    bool whole = n < static_cast<int>(results.size()) && n <= static_cast<int>(memo.hits.size());
    // Generation 0 marks a memo that must not be reused. It has to be tested before the other
    // fields, because they are filled in regardless and count may then exceed the hits stored.
    memo.generation = whole && rays_->Current() ? liveRays_.generation : 0;
    memo.origin = origin;
    memo.direction = direction;
    memo.distance = distance;
    memo.layerMask = layerMask;
    memo.count = n;
    if (memo.generation != 0) {
        std::copy_n(results.begin(), n, memo.hits.begin());
    }
    return n;
}

namespace {
// The broad-phase offers fixtures whose bounding boxes meet the query's; this keeps those whose
// real shapes overlap. Returning true asks for the next fixture, while false would end the query
// early.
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
        // Child 0 is the whole of a polygon or circle. Other shape kinds, such as chains, would be
        // tested by their first segment only.
        if (!b2TestOverlap(shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform())) {
            return true;
        }
        // A collider reported more than once is still listed once.
        if (std::find(out->begin(), out->end(), c) == out->end()) {
            out->push_back(c);
        }
        return true;
    }
};

// Returns how many were copied, not how many were found: 10 found with room for 4 gives 4. A full
// buffer may therefore mean that some were left out.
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
    // SetAsBox takes half extents, so size (2, 1) becomes 1 and 0.5. The floor keeps a zero or
    // negative size from making a degenerate polygon.
    box.SetAsBox(std::max(size.x * 0.5f, 0.0005f), std::max(size.y * 0.5f, 0.0005f));
    b2Transform xf(ToB2(center), b2Rot(angleDegrees * DEG_TO_RAD));
    return OverlapShape(*world_, box, xf, layerMask, scratchColliders_, results);
}

int PhysicsWorld::OverlapCircle(Vector2 center, float radius, int32_t layerMask,
                                std::span<Collider2D*> results) {
    b2CircleShape circle;
    // A zero or negative radius becomes a tiny circle, so the query acts almost as a point test.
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
    // The box, 0.0002 across, only gathers candidates, since the broad-phase needs an area to
    // query. TestPoint with the exact point decides.
    b2AABB box;
    box.lowerBound = q.p - b2Vec2(0.0001f, 0.0001f);
    box.upperBound = q.p + b2Vec2(0.0001f, 0.0001f);
    world_->QueryAABB(&q, box);
    return CopyOut(scratchColliders_, results);
}

// No user data is set, so code that looks for a Rigidbody2D on this body finds none.
b2Body* PhysicsWorld::CreateStaticBody(Vector2 position, float angleDegrees) {
    rays_->MarkDirty();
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
    // Must come first: the contacts that lead to the neighbours are gone once the body is
    // destroyed.
    WakeTouching(body);
    // Box2D may give the next body the same address: no list may still name this one.
    std::erase(awakeLastStep_, body);
    // Also before the destruction, while the pointer still names this body.
    rays_->Forget(body);
    world_->DestroyBody(body);
}

// An edge exists as soon as two bounding boxes meet, so only touching contacts count. Static
// bodies never move and are left alone.
void PhysicsWorld::WakeTouching(b2Body* body) {
    for (b2ContactEdge* ce = body->GetContactList(); ce != nullptr; ce = ce->next) {
        if (ce->contact->IsTouching() && ce->other->GetType() != b2_staticBody) {
            Wake(ce->other);
        }
    }
}

// Waking the body alone would leave its object's paused fixed updates waiting until a later
// WriteBack, so the object is told at once.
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
