#pragma once
// A 2D rigid body following its GameObject. While `simulated` is off, or the object is
// inactive, the body is out of the world: no motion, no contacts, no queries.

#include "engine/physics/Physics2D.h"
#include "engine/scene/Component.h"

namespace engine {

enum class BodyType { DYNAMIC, KINEMATIC, STATIC };
enum class ForceMode2D { FORCE, IMPULSE };

class Rigidbody2D : public Component {
  public:
    Rigidbody2D() { WantTransformEvents(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformChanged() override;

    bool Simulated() const { return simulated_; }
    void SetSimulated(bool simulated);
    Vector2 Velocity() const;
    void SetVelocity(Vector2 v);
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    float Mass() const { return mass_; }
    void SetMass(float mass);
    float GravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);
    bool FixedRotation() const { return fixedRotation_; }
    void SetFixedRotation(bool fixed);
    float LinearDrag() const { return linearDrag_; }
    void SetLinearDrag(float drag);
    BodyType Type() const { return type_; }
    void SetType(BodyType type);
    Vector2 Position() const;
    bool IsAwake() const;
    void WakeUp();

    // FORCE adds to the forces of the next step (they add up and act for that one step);
    // IMPULSE changes the velocity at once.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::FORCE);

    b2Body* Body() const { return body_; }

  private:
    friend class Collider2D;
    void ApplyMass();
    void UpdateEnabled();

    b2Body* body_ = nullptr;
    bool simulated_ = true;
    float mass_ = 1.0f;
    float gravityScale_ = 1.0f;
    bool fixedRotation_ = false;
    float linearDrag_ = 0.0f;
    float angularDrag_ = 0.05f;
    BodyType type_ = BodyType::DYNAMIC;
};

}  // namespace engine
