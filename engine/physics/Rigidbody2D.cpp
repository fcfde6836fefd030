/*
 * Ties one Box2D body to its object's lifetime, transform and settings. Awake creates the body
 * disabled and moves the object's live colliders onto it; after that UpdateEnabled decides whether
 * it takes part in the world. Mass, drag and similar settings also live in fields, so values set
 * before Awake reach the body when it is made. Velocities and forces have no such copy and are
 * dropped while there is no body.
 */
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
b2BodyType ToB2(BodyType t) {
    switch (t) {
        case BodyType::KINEMATIC:
            return b2_kinematicBody;
        case BodyType::STATIC:
            return b2_staticBody;
        default:
            return b2_dynamicBody;
    }
}
// Collects the colliders first and rebuilds them in a second pass, so the component list is not
// being walked while Rebuild runs.
void RebuildColliders(GameObject* go) {
    std::vector<Collider2D*> colliders;
    for (const auto& c : go->Components()) {
        if (auto* col = dynamic_cast<Collider2D*>(c.get());
            col != nullptr && col->IsActiveAndEnabled()) {
            colliders.push_back(col);
        }
    }
    for (Collider2D* col : colliders) {
        col->Rebuild();
    }
}
}  // namespace

void Rigidbody2D::Awake() {
    GameObject* go = Owner();
    Vector3 p = go->Position();
    b2BodyDef def;
    def.type = ToB2(type_);
    def.position.Set(p.x, p.y);
    def.angle = go->Rotation() * DEG_TO_RAD;
    def.fixedRotation = fixedRotation_;
    def.gravityScale = gravityScale_;
    def.linearDamping = linearDrag_;
    def.angularDamping = angularDrag_;
    // Created out of the world; UpdateEnabled switches it on once the object is active and
    // `simulated_` is set.
    def.enabled = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = Physics2D::World().World().CreateBody(&def);
    // Colliders that woke before this body sit on static bodies of their own: move them here.
    RebuildColliders(go);
    // Comes after the rebuild because Box2D recomputes a body's mass from density when fixtures
    // are added, which would overwrite `mass_`.
    ApplyMass();
}

void Rigidbody2D::OnEnable() {
    UpdateEnabled();
}
void Rigidbody2D::OnDisable() {
    UpdateEnabled();
}

void Rigidbody2D::OnDestroy() {
    if (body_ == nullptr) {
        return;
    }
    GameObject* go = Owner();
    std::vector<Collider2D*> colliders;
    for (const auto& c : go->Components()) {
        if (auto* col = dynamic_cast<Collider2D*>(c.get());
            col != nullptr && col->Fixture() != nullptr && col->AttachedRigidbody() == this) {
            colliders.push_back(col);
        }
    }
    // Destroying a Box2D body also destroys its fixtures, so the colliders must let go of theirs
    // first.
    for (Collider2D* col : colliders) {
        col->Release();
    }
    b2Body* body = body_;
    // Cleared before the body is destroyed and the colliders rebuilt, so nothing called from here
    // on finds the dying body through this component.
    body_ = nullptr;
    Physics2D::World().DestroyBody(body);
    // With the body gone, live colliders stay in the world as static ones.
    if (!go->IsDestroyPending()) {
        for (Collider2D* col : colliders) {
            if (col->IsActiveAndEnabled()) {
                col->Rebuild();
            }
        }
    }
}

void Rigidbody2D::UpdateEnabled() {
    if (body_ == nullptr) {
        return;
    }
    bool want = simulated_ && Owner()->ActiveInHierarchy() && !IsDestroyPending();
    // Stopping here when nothing changes keeps repeated calls from waking neighbours or dirtying
    // the ray index.
    if (want == body_->IsEnabled()) {
        return;
    }
    Physics2D::World().MarkMoved();
    if (want) {
        // The object may have moved while out of the world.
        Vector3 p = Owner()->Position();
        body_->SetTransform({p.x, p.y}, Owner()->Rotation() * DEG_TO_RAD);
        body_->SetEnabled(true);
        PhysicsWorld::Wake(body_);
    } else {
        // Must come before disabling: Box2D drops a body's contacts when it is disabled, and the
        // touching bodies could no longer be found.
        PhysicsWorld::WakeTouching(body_);
        body_->SetEnabled(false);
        PhysicsWorld::NotifyAwake(body_);  // out of the world: no longer at rest in it
    }
}

void Rigidbody2D::OnTransformChanged() {
    if (body_ == nullptr) {
        return;
    }
    Vector3 p = Owner()->Position();
    body_->SetTransform({p.x, p.y}, Owner()->Rotation() * DEG_TO_RAD);
    Physics2D::World().MarkMoved();
    // SetTransform does not wake a sleeping body, so one moved into mid-air would hang there
    // without this.
    if (body_->IsEnabled() && type_ != BodyType::STATIC) {
        PhysicsWorld::Wake(body_);
    }
}

void Rigidbody2D::SetSimulated(bool simulated) {
    simulated_ = simulated;
    UpdateEnabled();
}

Vector2 Rigidbody2D::Velocity() const {
    if (body_ == nullptr) {
        return {};
    }
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (body_ != nullptr) {
        body_->SetLinearVelocity({v.x, v.y});
        // Box2D wakes the body itself for a nonzero velocity; this call passes the news on to the
        // object.
        PhysicsWorld::NotifyAwake(body_);
    }
}

float Rigidbody2D::AngularVelocity() const {
    return body_ != nullptr ? body_->GetAngularVelocity() * RAD_TO_DEG : 0.0f;
}

void Rigidbody2D::SetAngularVelocity(float dps) {
    if (body_ != nullptr) {
        body_->SetAngularVelocity(dps * DEG_TO_RAD);
        PhysicsWorld::NotifyAwake(body_);
    }
}

void Rigidbody2D::SetMass(float mass) {
    // Zero, negative and NaN masses all fail the test and become 0.0001, since Box2D would treat a
    // mass of zero or less as 1.
    mass_ = mass > 0.0f ? mass : 0.0001f;
    ApplyMass();
}

void Rigidbody2D::ApplyMass() {
    if (body_ == nullptr || body_->GetType() != b2_dynamicBody) {
        return;
    }
    // Box2D derives mass from density; the body's mass is set directly instead, keeping the
    // shape's centre and scaling its inertia to match.
    b2MassData md;
    body_->GetMassData(&md);
    float computed = md.mass;
    if (computed > 0.0f) {
        // Inertia grows in proportion to mass: with a computed mass of 4, inertia 2 and `mass_` 1,
        // it becomes 2 * (1 / 4) = 0.5.
        md.I = md.I * (mass_ / computed);
    } else {
        md.center.SetZero();
        // Without a mass from fixtures, the body gets the inertia of a solid unit square about its
        // centre: m * (1 + 1) / 12 = m / 6.
        md.I = mass_ / 6.0f;
    }
    md.mass = mass_;
    body_->SetMassData(&md);
}

void Rigidbody2D::SetGravityScale(float scale) {
    gravityScale_ = scale;
    if (body_ != nullptr) {
        body_->SetGravityScale(scale);
    }
}

void Rigidbody2D::SetFixedRotation(bool fixed) {
    fixedRotation_ = fixed;
    if (body_ != nullptr) {
        body_->SetFixedRotation(fixed);
        // Box2D recomputes mass from density when this flag changes, so `mass_` has to be put
        // back.
        ApplyMass();
    }
}

void Rigidbody2D::SetLinearDrag(float drag) {
    linearDrag_ = drag;
    if (body_ != nullptr) {
        body_->SetLinearDamping(drag);
    }
}

void Rigidbody2D::SetType(BodyType type) {
    type_ = type;
    if (body_ != nullptr) {
        body_->SetType(ToB2(type));
        // Changing the type also resets Box2D's mass data. ApplyMass restores `mass_` for a
        // dynamic body and returns early for the other types.
        ApplyMass();
        PhysicsWorld::NotifyAwake(body_);
    }
}

Vector2 Rigidbody2D::Position() const {
    if (body_ == nullptr) {
        return Owner()->Position().XY();
    }
    b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

bool Rigidbody2D::IsAwake() const {
    return body_ != nullptr && body_->IsAwake();
}

void Rigidbody2D::WakeUp() {
    if (body_ != nullptr) {
        PhysicsWorld::Wake(body_);
    }
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    // A push on a body outside the world is discarded, not saved for when it comes back.
    if (body_ == nullptr || !body_->IsEnabled()) {
        return;
    }
    if (mode == ForceMode2D::FORCE) {
        // Box2D sums forces until the next step and clears them after it: force mode.
        body_->ApplyForceToCenter({force.x, force.y}, true);
    } else {
        // Takes effect at once: an impulse of 6 on a mass of 2 changes the velocity by 3.
        body_->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    }
    PhysicsWorld::NotifyAwake(body_);
}

}  // namespace engine
