#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>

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
    WriteBack();
    // Contacts that were touching before this step and still are: "stay".
    for (b2Contact* c = world_->GetContactList(); c != nullptr; c = c->GetNext()) {
        if (!c->IsTouching()) {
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

void PhysicsWorld::WriteBack() {
    for (b2Body* body = world_->GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->GetType() == b2_staticBody || !body->IsEnabled() || !body->IsAwake()) {
            continue;
        }
        auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
        if (rb == nullptr) {
            continue;
        }
        GameObject* go = rb->Owner();
        b2Vec2 p = body->GetPosition();
        go->SetPositionFromPhysics(
            Vector3{p.x, p.y, go->Position().z},
            rb->FixedRotation() ? go->Rotation() : body->GetAngle() * RAD_TO_DEG);
    }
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
    scratchHits_.clear();
    Vector2 dir = direction.Normalized();
    distance = std::min(distance, MAX_RAY_DISTANCE);
    if (dir.SqrMagnitude() > 0.0f && distance > 0.0f) {
        struct Callback : b2RayCastCallback {
            std::vector<RaycastHit2D>* hits;
            int32_t mask;
            float distance;
            float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                                float fraction) override {
                Collider2D* c = ColliderOf(f);
                if (c != nullptr && InMask(c, mask)) {
                    hits->push_back({c,
                                     {point.x, point.y},
                                     {normal.x, normal.y},
                                     fraction * distance,
                                     fraction});
                }
                return 1.0f;  // keep going: every hit is wanted, sorted afterwards
            }
        } cb;
        cb.hits = &scratchHits_;
        cb.mask = layerMask;
        cb.distance = distance;
        world_->RayCast(&cb, ToB2(origin), ToB2(origin + dir * distance));
    }
    // Box2D does not report a shape that contains the ray's start: add those at distance 0.
    struct PointQuery : b2QueryCallback {
        std::vector<RaycastHit2D>* hits;
        int32_t mask;
        b2Vec2 p;
        Vector2 normal;
        bool ReportFixture(b2Fixture* f) override {
            Collider2D* c = ColliderOf(f);
            if (c == nullptr || !InMask(c, mask) || !f->TestPoint(p)) {
                return true;
            }
            for (auto& h : *hits) {
                if (h.collider == c) {
                    h.distance = h.fraction = 0.0f;
                    h.point = {p.x, p.y};
                    return true;
                }
            }
            hits->push_back({c, {p.x, p.y}, normal, 0.0f, 0.0f});
            return true;
        }
    } pq;
    pq.hits = &scratchHits_;
    pq.mask = layerMask;
    pq.p = ToB2(origin);
    pq.normal = -dir;
    b2AABB box;
    box.lowerBound = pq.p - b2Vec2(0.0001f, 0.0001f);
    box.upperBound = pq.p + b2Vec2(0.0001f, 0.0001f);
    world_->QueryAABB(&pq, box);

    std::stable_sort(
        scratchHits_.begin(), scratchHits_.end(),
        [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    size_t n = std::min(scratchHits_.size(), results.size());
    std::copy_n(scratchHits_.begin(), n, results.begin());
    return static_cast<int>(n);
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
}  // namespace

int PhysicsWorld::OverlapBox(Vector2 center, Vector2 size, float angleDegrees, int32_t layerMask,
                             std::span<Collider2D*> results) {
    scratchColliders_.clear();
    b2PolygonShape box;
    box.SetAsBox(std::max(size.x * 0.5f, 0.0005f), std::max(size.y * 0.5f, 0.0005f));
    b2Transform xf(ToB2(center), b2Rot(angleDegrees * DEG_TO_RAD));
    b2AABB aabb;
    box.ComputeAABB(&aabb, xf, 0);
    OverlapQuery q;
    q.shape = &box;
    q.xf = xf;
    q.mask = layerMask;
    q.out = &scratchColliders_;
    world_->QueryAABB(&q, aabb);
    return CopyOut(scratchColliders_, results);
}

int PhysicsWorld::OverlapCircle(Vector2 center, float radius, int32_t layerMask,
                                std::span<Collider2D*> results) {
    scratchColliders_.clear();
    b2CircleShape circle;
    circle.m_radius = std::max(radius, 0.0005f);
    b2Transform xf(ToB2(center), b2Rot(0.0f));
    b2AABB aabb;
    circle.ComputeAABB(&aabb, xf, 0);
    OverlapQuery q;
    q.shape = &circle;
    q.xf = xf;
    q.mask = layerMask;
    q.out = &scratchColliders_;
    world_->QueryAABB(&q, aabb);
    return CopyOut(scratchColliders_, results);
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
    world_->DestroyBody(body);
}

void PhysicsWorld::WakeTouching(b2Body* body) {
    for (b2ContactEdge* ce = body->GetContactList(); ce != nullptr; ce = ce->next) {
        if (ce->contact->IsTouching() && ce->other->GetType() != b2_staticBody) {
            ce->other->SetAwake(true);
        }
    }
}

PhysicsWorld& Physics2D::World() {
    return Engine::Get().GetModule<PhysicsWorld>();
}

}  // namespace engine
