#pragma once
// Box colliders. A collider joins the Rigidbody2D of its own object; without one it is static
// and follows its object when code moves it. Its layer is its object's layer.

#include "engine/physics/Physics2D.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider2D : public Component {
  public:
    Collider2D() { WantTransformEvents(); }
    ~Collider2D() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformChanged() override;

    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    float Friction() const { return friction_; }
    void SetFriction(float friction);
    float Bounciness() const { return bounciness_; }
    void SetBounciness(float bounciness);
    Vector2 Offset() const { return offset_; }
    void SetOffset(Vector2 offset);

    // The body this collider is on, or null when static (or not in the world).
    Rigidbody2D* AttachedRigidbody() const;
    int Layer() const;
    bool OverlapPoint(Vector2 point) const;

    // Internal: fixtures are rebuilt when the body changes.
    void Rebuild();
    void Release();
    b2Fixture* Fixture() const { return fixture_; }

  protected:
    // Adds this collider's shape to `body` with the given local offset and object scale.
    virtual b2Fixture* CreateFixture(b2Body* body, Vector2 center, Vector3 scale) = 0;

  private:
    b2Fixture* fixture_ = nullptr;
    b2Body* staticBody_ = nullptr;  // owned when there is no Rigidbody2D
    Handle<Rigidbody2D> attached_;
    bool isTrigger_ = false;
    float friction_ = 0.4f;
    float bounciness_ = 0.0f;
    Vector2 offset_{};
};

class BoxCollider2D : public Collider2D {
  public:
    BoxCollider2D() = default;
    explicit BoxCollider2D(Vector2 size) : size_(size) {}
    Vector2 Size() const { return size_; }
    void SetSize(Vector2 size);

  protected:
    b2Fixture* CreateFixture(b2Body* body, Vector2 center, Vector3 scale) override;

  private:
    Vector2 size_{1.0f, 1.0f};
};

}  // namespace engine
