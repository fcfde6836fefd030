/*
 * Keeps one Box2D fixture in step with a collider component. The settings live in the component's
 * fields, and the fixture exists only between Rebuild and Release, so setters store the value
 * first and touch the fixture only if there is one. It sits either on the body of a Rigidbody2D
 * found on the same object or on a static body made for this collider, which is when staticBody_
 * is set. Shape changes rebuild the fixture; friction, bounciness and the trigger flag are changed
 * in place.
 */
#include "engine/physics/BoxCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"

namespace engine {

Collider2D::~Collider2D() = default;

void Collider2D::Awake() {}

void Collider2D::OnEnable() {
    Rebuild();
}

void Collider2D::OnDisable() {
    Release();
}

void Collider2D::OnDestroy() {
    Release();
}

int Collider2D::Layer() const {
    return Owner() != nullptr ? Owner()->Layer() : 0;
}

Rigidbody2D* Collider2D::AttachedRigidbody() const {
    return fixture_ != nullptr && staticBody_ == nullptr ? attached_.Get() : nullptr;
}

void Collider2D::Release() {
    // Makes a second call harmless, as when OnDestroy follows OnDisable.
    if (fixture_ == nullptr) {
        return;
    }
    PhysicsWorld& world = Physics2D::World();
    world.MarkMoved();
    if (staticBody_ != nullptr) {
        world.DestroyBody(staticBody_);  // takes the fixture with it
        staticBody_ = nullptr;
    } else {
        b2Body* body = fixture_->GetBody();
        // Must come before DestroyFixture, which also destroys the contacts that tell what was
        // touching.
        PhysicsWorld::WakeTouching(body);
        body->DestroyFixture(fixture_);
        if (Rigidbody2D* rb = attached_.Get()) {
            rb->ApplyMass();
        }
    }
    fixture_ = nullptr;
    attached_.Reset();
}

void Collider2D::Rebuild() {
    Release();
    if (!IsActiveAndEnabled() || IsDestroyPending()) {
        return;
    }
    GameObject* go = Owner();
    Rigidbody2D* rb = go->GetComponent<Rigidbody2D>();
    b2Body* body = nullptr;
    // A rigidbody that has no body yet, or is about to be destroyed, counts as absent.
    if (rb != nullptr && rb->Body() != nullptr && !rb->IsDestroyPending()) {
        body = rb->Body();
        attached_ = Handle<Rigidbody2D>(rb);
    } else {
        Vector3 p = go->Position();
        staticBody_ = Physics2D::World().CreateStaticBody(p.XY(), go->Rotation());
        body = staticBody_;
    }
    fixture_ = CreateFixture(body, offset_, go->LossyScale());
    Physics2D::World().MarkMoved();
    // A raw pointer back to this collider, so the fixture must not outlive it.
    fixture_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    fixture_->SetSensor(isTrigger_);
    fixture_->SetFriction(friction_);
    fixture_->SetRestitution(bounciness_);
    // Set only in the rigidbody branch above, since Release leaves it empty; rb is therefore not
    // null here.
    if (attached_) {
        rb->ApplyMass();
        PhysicsWorld::Wake(body);
    }
}

void Collider2D::OnTransformChanged() {
    if (staticBody_ != nullptr) {
        Vector3 p = Owner()->Position();
        // Box2D takes radians: a rotation of 90 becomes about 1.57.
        staticBody_->SetTransform({p.x, p.y}, Owner()->Rotation() * DEG_TO_RAD);
        Physics2D::World().MarkMoved();
    }
}

void Collider2D::SetTrigger(bool trigger) {
    isTrigger_ = trigger;
    if (fixture_ != nullptr && fixture_->IsSensor() != trigger) {
        if (trigger) {
            // Whatever rested on this collider has lost its support.
            PhysicsWorld::WakeTouching(fixture_->GetBody());
        }
        fixture_->SetSensor(trigger);
        PhysicsWorld::Wake(fixture_->GetBody());
    }
}

void Collider2D::SetFriction(float friction) {
    friction_ = friction;
    if (fixture_ != nullptr) {
        fixture_->SetFriction(friction);
    }
}

void Collider2D::SetBounciness(float bounciness) {
    bounciness_ = bounciness;
    if (fixture_ != nullptr) {
        fixture_->SetRestitution(bounciness);
    }
}

void Collider2D::SetOffset(Vector2 offset) {
    offset_ = offset;
    // The offset is baked into the shape's vertices, so a live fixture has to be made anew.
    if (fixture_ != nullptr) {
        Rebuild();
    }
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    return fixture_ != nullptr && fixture_->TestPoint({point.x, point.y});
}

void BoxCollider2D::SetSize(Vector2 size) {
    size_ = size;
    if (Fixture() != nullptr) {
        Rebuild();
    }
}

b2Fixture* BoxCollider2D::CreateFixture(b2Body* body, Vector2 center, Vector3 scale) {
    b2PolygonShape shape;
    // Half extents: size 2 at scale -3 gives 3. A zero size still gives 0.005, as Box2D needs a
    // polygon with area. The centre keeps the sign of the scale, so a mirrored object mirrors its
    // offset.
    float hx = std::max(std::fabs(size_.x * scale.x) * 0.5f, 0.005f);
    float hy = std::max(std::fabs(size_.y * scale.y) * 0.5f, 0.005f);
    shape.SetAsBox(hx, hy, {center.x * scale.x, center.y * scale.y}, 0.0f);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1.0f;
    // Box2D clones the shape, so the local one may go out of scope.
    return body->CreateFixture(&def);
}

}  // namespace engine
