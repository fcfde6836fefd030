// The physics behaviours the play field relies on: queries, force mode, contacts, bodies that
// leave the world, and how tall Box2D stacks unit boxes.

#include <gtest/gtest.h>

#include <functional>

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include <box2d/box2d.h>

#include <random>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"

using namespace engine;

namespace {

constexpr double FRAME = 1.0 / 60.0;

GameObject* Box(const char* name, Vector2 at, Vector2 size, bool dynamic, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->SetPosition({at.x, at.y, 0});
    if (dynamic) {
        auto& rb = go->AddComponent<Rigidbody2D>();
        rb.SetFixedRotation(true);
    }
    go->AddComponent<BoxCollider2D>(size);
    return go;
}

// What Box2D's own ray cast and point test answer: the colliders in the mask the ray meets,
// with a collider holding the origin at 0, nearest first.
std::vector<std::pair<Collider2D*, float>> ReferenceRay(Vector2 o, Vector2 d, float dist,
                                                        int32_t mask) {
    struct Cb : b2RayCastCallback {
        std::vector<std::pair<Collider2D*, float>> hits;
        int32_t mask;
        float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fraction) override {
            auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
            if ((mask >> c->Layer()) & 1)
                hits.emplace_back(c, fraction);
            return 1.0f;
        }
    } cb;
    cb.mask = mask;
    Vector2 dn = d.Normalized();
    b2Vec2 p1(o.x, o.y), p2(o.x + dn.x * dist, o.y + dn.y * dist);
    Physics2D::World().World().RayCast(&cb, p1, p2);
    for (b2Body* b = Physics2D::World().World().GetBodyList(); b; b = b->GetNext()) {
        if (!b->IsEnabled()) {
            continue;  // out of the world
        }
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
            if (((mask >> c->Layer()) & 1) && f->TestPoint(p1)) {
                std::erase_if(cb.hits, [&](auto& h) { return h.first == c; });
                cb.hits.emplace_back(c, 0.0f);
            }
        }
    }
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return cb.hits;
}

struct ContactLog : Component {
    int enter = 0, stay = 0, exit = 0, triggerEnter = 0;
    void OnCollisionEnter2D(const Collision2D&) override { ++enter; }
    void OnCollisionStay2D(const Collision2D&) override { ++stay; }
    void OnCollisionExit2D(const Collision2D&) override { ++exit; }
    void OnTriggerEnter2D(Collider2D&) override { ++triggerEnter; }
};

class PhysicsTest : public ::testing::Test {
  protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            Physics2D::World().Step(Engine::FIXED_DELTA_TIME);
        }
    }
    Engine engine;
    std::array<RaycastHit2D, 20> hits{};
};

TEST_F(PhysicsTest, RaycastReportsTheColliderAroundTheOriginFirstThenNearestFirst) {
    Box("Inside", {0, 0}, {1, 1}, false);
    Box("Far", {5, 0}, {1, 1}, false);
    Box("Near", {2, 0}, {1, 1}, false);
    Box("Behind", {-3, 0}, {1, 1}, false);
    int n = Physics2D::Raycast({0.1f, 0}, {1, 0}, 10, ALL_LAYERS, hits);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(hits[0].Object()->Name(), "Inside");
    EXPECT_FLOAT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].Object()->Name(), "Near");
    EXPECT_NEAR(hits[1].distance, 1.4f - 0.01f, 0.02f);  // the box face, less Box2D's skin
    EXPECT_EQ(hits[2].Object()->Name(), "Far");
    // Only the N nearest are kept.
    std::array<RaycastHit2D, 2> two{};
    EXPECT_EQ(Physics2D::Raycast({0.1f, 0}, {1, 0}, 10, ALL_LAYERS, two), 2);
    EXPECT_EQ(two[1].Object()->Name(), "Near");
    // Length and direction limit the ray; a zero direction still finds the origin's collider.
    EXPECT_EQ(Physics2D::Raycast({0.1f, 0}, {1, 0}, 1.0f, ALL_LAYERS, hits), 1);
    EXPECT_EQ(Physics2D::Raycast({0.1f, 0}, {0, 0}, 10, ALL_LAYERS, hits), 1);
}

TEST_F(PhysicsTest, LayerMasksSelectWhatQueriesSee) {
    Box("Default", {0, 1}, {1, 1}, false, 0);
    Box("Ten", {0, 2}, {1, 1}, false, 10);
    Box("Five", {0, 3}, {1, 1}, false, 5);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {0, 1}, 10, 1, hits), 1);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {0, 1}, 10, 1025, hits), 2);
    EXPECT_EQ(hits[1].Object()->Name(), "Ten");
    std::array<Collider2D*, 50> found{};
    EXPECT_EQ(Physics2D::OverlapBox({0, 2}, {0.1f, 20}, 0, 1, found), 1);
    EXPECT_EQ(Physics2D::OverlapBox({0, 2}, {0.1f, 20}, 0, ALL_LAYERS, found), 3);
    EXPECT_EQ(Physics2D::OverlapCircle({0, 1}, 1.2f, ALL_LAYERS, found), 2);
}

TEST_F(PhysicsTest, ForcesAddUpAndActForOneStep) {
    PhysicsWorld& w = Physics2D::World();
    w.SetGravity({0, 0});
    GameObject* go = Box("B", {0, 0}, {1, 1}, true);
    auto* rb = go->GetComponent<Rigidbody2D>();
    rb->SetMass(2.0f);
    rb->AddForce({50, 0});
    rb->AddForce({50, 0});
    Steps(1);
    // v = F / m * dt = 100 / 2 * 0.02
    EXPECT_NEAR(rb->Velocity().x, 1.0f, 1e-4f);
    Steps(3);
    EXPECT_NEAR(rb->Velocity().x, 1.0f, 1e-4f);
    // The object follows its body.
    EXPECT_NEAR(go->Position().x, 0.08f, 1e-3f);
}

TEST_F(PhysicsTest, ContactsBeginOnceStayEveryStepAndEnd) {
    Box("Floor", {0, -1}, {10, 1}, false);
    GameObject* b = Box("B", {0, 0.2f}, {1, 1}, true);
    auto& log = b->AddComponent<ContactLog>();
    auto& floorLog = GameObject::Find("Floor")->AddComponent<ContactLog>();
    Steps(30);
    EXPECT_EQ(log.enter, 1);
    EXPECT_EQ(floorLog.enter, 1);
    EXPECT_GE(log.stay, 20);
    EXPECT_EQ(log.exit, 0);
    b->GetComponent<Rigidbody2D>()->SetVelocity({0, 10});
    Steps(10);
    EXPECT_EQ(log.exit, 1);
}

TEST_F(PhysicsTest, TriggersReportOverlapWithoutPushing) {
    GameObject* t = Box("Trigger", {0, -1}, {10, 1}, false);
    t->GetComponent<BoxCollider2D>()->SetTrigger(true);
    GameObject* b = Box("B", {0, 0.2f}, {1, 1}, true);
    auto& log = b->AddComponent<ContactLog>();
    Steps(30);
    EXPECT_EQ(log.triggerEnter, 1);
    EXPECT_EQ(log.enter, 0);
    EXPECT_LT(b->Position().y, -1.0f);  // fell through
}

TEST_F(PhysicsTest, InactiveAndDestroyedObjectsLeaveTheWorldAndEveryQuery) {
    GameObject* a = Box("A", {0, 0}, {1, 1}, true);
    Physics2D::World().SetGravity({0, 0});
    a->SetActive(false);
    EXPECT_EQ(Physics2D::Raycast({0, -5}, {0, 1}, 10, ALL_LAYERS, hits), 0);
    // Moved while out of the world, it comes back where it was put.
    a->SetPosition({3, 0, 0});
    a->SetActive(true);
    ASSERT_EQ(Physics2D::Raycast({3, -5}, {0, 1}, 10, ALL_LAYERS, hits), 1);
    a->GetComponent<Rigidbody2D>()->SetSimulated(false);
    EXPECT_EQ(Physics2D::Raycast({3, -5}, {0, 1}, 10, ALL_LAYERS, hits), 0);
    a->GetComponent<Rigidbody2D>()->SetSimulated(true);
    Destroy(a);
    engine.RunFrame(FRAME);
    EXPECT_EQ(Physics2D::Raycast({3, -5}, {0, 1}, 10, ALL_LAYERS, hits), 0);
}

// Pauses its FixedUpdate whenever its body sleeps, as a block at rest does.
struct Sleeper : Component {
    int calls = 0;
    void FixedUpdate() override {
        ++calls;
        if (!Owner()->GetComponent<Rigidbody2D>()->IsAwake()) {
            PauseFixedUpdateUntilWoken();
        }
    }
};

// Pushes a body once, in its own FixedUpdate, when told to.
struct Pusher : Component {
    Rigidbody2D* target = nullptr;
    void FixedUpdate() override {
        if (target != nullptr) {
            target->AddForce({0, 400});
            target = nullptr;
        }
    }
};

TEST_F(PhysicsTest, APausedFixedUpdateComesBackWhenItsBodyWakes) {
    GameObject* floor = Box("Floor", {0, -1}, {10, 1}, false);
    auto& pusher = floor->AddComponent<Pusher>();  // earlier in the step than the sleepers
    GameObject* a = Box("A", {-2, 0}, {1, 1}, true);
    GameObject* b = Box("B", {2, 0}, {1, 1}, true);
    auto& sa = a->AddComponent<Sleeper>();
    auto& sb = b->AddComponent<Sleeper>();
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            engine.RunFrame(Engine::FIXED_DELTA_TIME);
        }
    };
    step(200);
    ASSERT_FALSE(b->GetComponent<Rigidbody2D>()->IsAwake());
    const int pausedAt = sb.calls;
    step(30);
    EXPECT_EQ(sb.calls, pausedAt);  // asleep: not called at all

    // Pushed by a component before it in the same step: called in that step.
    pusher.target = b->GetComponent<Rigidbody2D>();
    step(1);
    EXPECT_EQ(sb.calls, pausedAt + 1);
    step(200);
    ASSERT_FALSE(b->GetComponent<Rigidbody2D>()->IsAwake());

    // Woken by the world: a box lands on it.
    int before = sb.calls;
    Box("Falling", {2, 3}, {1, 1}, true);
    step(60);
    EXPECT_GT(sb.calls, before);
    step(300);

    // Moved by code, and asked directly.
    before = sb.calls;
    b->SetPosition({3, b->Position().y, 0});
    step(1);
    EXPECT_EQ(sb.calls, before + 1);
    step(200);
    before = sb.calls;
    sb.ResumeFixedUpdate();
    step(1);
    EXPECT_EQ(sb.calls, before + 1);
    step(5);

    // A paused neighbour destroyed: the list closes up, and the pauses stay with their own.
    const int aCalls = sa.calls;
    EXPECT_GT(aCalls, 0);
    Destroy(a);
    step(2);
    before = sb.calls;
    step(10);
    EXPECT_EQ(sb.calls, before);
    b->GetComponent<Rigidbody2D>()->WakeUp();
    step(1);
    EXPECT_EQ(sb.calls, before + 1);
}

TEST_F(PhysicsTest, ABodyRemovedFromUnderAStackLetsItFall) {
    Box("Floor", {0, -1}, {10, 1}, false);
    GameObject* lower = Box("Lower", {0, 0}, {1, 1}, true);
    GameObject* upper = Box("Upper", {0, 1.02f}, {1, 1}, true);
    Steps(200);  // settle and fall asleep
    ASSERT_FALSE(upper->GetComponent<Rigidbody2D>()->IsAwake());
    float restY = upper->Position().y;
    // Cleared the way the game clears a block: its collider becomes a trigger, its body goes.
    lower->GetComponent<BoxCollider2D>()->SetTrigger(true);
    Destroy(lower->GetComponent<Rigidbody2D>());
    engine.RunFrame(FRAME);
    // The collider stays as a static trigger: rays still hit it, with no body attached.
    ASSERT_EQ(Physics2D::Raycast({0, 0}, {0, 1}, 0.1f, ALL_LAYERS, hits), 1);
    EXPECT_EQ(hits[0].Object(), lower);
    EXPECT_EQ(hits[0].Rigidbody(), nullptr);
    Steps(50);
    EXPECT_LT(upper->Position().y, restY - 0.5f);
}

// Every object with a moving body is where its body is after each step: bodies asleep and woken
// by a contact (a box dropped on a resting one), made and destroyed between steps (from the
// middle of the world's list), and with a body made straight in the Box2D world beside ours.
TEST_F(PhysicsTest, ObjectsFollowTheirBodiesThroughWakingMakingAndDestroying) {
    Box("Floor", {0, -1}, {20, 1}, false);
    std::vector<GameObject*> boxes;
    for (float x : {-3.0f, 0.0f, 3.0f}) {
        boxes.push_back(Box("Resting", {x, 0}, {1, 1}, true));
    }
    auto following = [&](const char* when) {
        SCOPED_TRACE(when);
        for (GameObject* go : boxes) {
            b2Body* body = go->GetComponent<Rigidbody2D>()->Body();
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(go->Position().x, body->GetPosition().x) << go->Name();
            EXPECT_EQ(go->Position().y, body->GetPosition().y) << go->Name();
        }
    };
    Steps(200);
    ASSERT_FALSE(boxes[1]->GetComponent<Rigidbody2D>()->IsAwake());
    following("settled");
    GameObject* dropped = Box("Dropped", {0.3f, 3}, {1, 1}, true);
    boxes.push_back(dropped);
    bool woken = false;
    for (int i = 0; i < 120; ++i) {
        Steps(1);
        woken = woken || boxes[1]->GetComponent<Rigidbody2D>()->IsAwake();
        following("a box dropped on a resting one");
    }
    EXPECT_TRUE(woken);
    GameObject* middle = boxes[1];
    boxes.erase(boxes.begin() + 1);
    Destroy(middle);
    engine.RunFrame(FRAME);
    for (GameObject* go : boxes) {
        go->GetComponent<Rigidbody2D>()->SetVelocity({0, 4});  // all of them moving again
    }
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        following("the middle one destroyed");
    }
    b2BodyDef raw;
    raw.type = b2_dynamicBody;
    raw.position.Set(8, 2);
    b2Body* stranger = Physics2D::World().World().CreateBody(&raw);
    boxes.push_back(Box("After it", {-6, 2}, {1, 1}, true));
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        following("beside a body made straight in Box2D");
    }
    EXPECT_LT(boxes.back()->Position().y, 1.0f);  // it fell, and its object with it
    Physics2D::World().World().DestroyBody(stranger);
}

// The ray index must answer exactly what Box2D's own ray cast and point test would: random
// boxes (some rotated, some moved after the index was built) and random rays, compared.
// Whether hits are those of a reference ray: the same colliders at the same distances, nearest
// first; hits at the same distance may come in either order.
testing::AssertionResult SameHits(std::span<const RaycastHit2D> got, int n,
                                  std::vector<std::pair<Collider2D*, float>> want) {
    if (static_cast<size_t>(n) != want.size()) {
        return testing::AssertionFailure() << n << " hits, Box2D has " << want.size();
    }
    std::vector<std::pair<Collider2D*, float>> have;
    for (int k = 0; k < n; ++k) {
        if (k > 0 && got[k - 1].fraction > got[k].fraction) {
            return testing::AssertionFailure() << "not nearest first";
        }
        have.emplace_back(got[k].collider, got[k].fraction);
    }
    auto key = [](auto& a, auto& b) {
        long fa = std::lround(a.second * 1e4f), fb = std::lround(b.second * 1e4f);
        return fa != fb ? fa < fb : a.first < b.first;
    };
    std::sort(have.begin(), have.end(), key);
    std::sort(want.begin(), want.end(), key);
    for (int k = 0; k < n; ++k) {
        if (have[k].first != want[k].first || std::fabs(have[k].second - want[k].second) > 1e-4f) {
            return testing::AssertionFailure() << "hit " << k << " differs";
        }
    }
    return testing::AssertionSuccess();
}

// Whether our ray gives Box2D's hits.
testing::AssertionResult AgreesWithBox2D(Vector2 o, Vector2 d, float dist, int32_t mask) {
    std::array<RaycastHit2D, 20> got{};
    int n = Physics2D::Raycast(o, d, dist, mask, got);
    return SameHits(got, n, ReferenceRay(o, d, dist, mask));
}

TEST_F(PhysicsTest, IndexedRaysAgreeWithBox2D) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-6.0f, 6.0f), size(0.2f, 2.5f), unit(-1.0f, 1.0f);
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 60; ++i) {
        GameObject* go =
            Box("B", {pos(rng), pos(rng)}, {size(rng), size(rng)}, i % 3 == 0, i % 4 == 0 ? 10 : 0);
        if (i % 7 == 0) {
            go->SetRotation(30.0f);
        }
        boxes.push_back(go);
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 400; ++i) {
            Vector2 o{pos(rng), pos(rng)};
            // Half the rays point straight along an axis, as the play field's probes do.
            Vector2 axes[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
            Vector2 d = i % 2 == 0 ? axes[i / 2 % 4] : Vector2{unit(rng), unit(rng)};
            float dist = i % 3 == 0 ? 1.0f : 12.0f;
            int32_t mask = i % 5 == 0 ? 1 : ALL_LAYERS;
            auto want = ReferenceRay(o, d, dist, mask);
            std::array<RaycastHit2D, 64> got{};
            int n = Physics2D::Raycast(o, d, dist, mask, got);
            // Asked again in an unchanged world, the remembered answer is the same.
            std::array<RaycastHit2D, 64> again{};
            ASSERT_EQ(Physics2D::Raycast(o, d, dist, mask, again), n);
            for (int k = 0; k < n; ++k) {
                EXPECT_EQ(again[k].collider, got[k].collider);
                EXPECT_EQ(again[k].fraction, got[k].fraction);
            }
            // A smaller buffer gets the nearest of the same answer.
            std::array<RaycastHit2D, 1> one{};
            ASSERT_EQ(Physics2D::Raycast(o, d, dist, mask, one), std::min(n, 1));
            if (n > 0) {
                EXPECT_EQ(one[0].fraction, got[0].fraction);
            }
            EXPECT_TRUE(SameHits(got, n, want)) << "ray " << i << " round " << round;
        }
        // Move some boxes (and take some out) after the index was built.
        for (size_t i = 0; i < boxes.size(); i += 5) {
            boxes[i]->SetPosition({pos(rng), pos(rng), 0});
        }
        boxes[1]->SetActive(false);
    }
}

// A box far out (a block that left the field and fell on, a wall placed by a bad file) makes the
// index span more than its buckets hold: the field's rays still see what Box2D sees.
TEST_F(PhysicsTest, RaysAtTheFieldAgreeWithBox2DWhateverLiesFarOut) {
    const Vector2 farOut[] = {{0.25f, -9000.0f}, {7000.0f, 0.0f}, {1e20f, -1e20f}};
    const Vector2 dirs[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    Box("Floor", {0.25f, -7.0f}, {12, 1}, false);
    for (int i = 0; i < 12; ++i) {
        Box("B", {-3.75f + i % 6, -6.0f + i / 6}, {0.98f, 0.98f}, false);
    }
    for (Vector2 at : farOut) {
        GameObject* far = Box("Far", at, {1, 1}, false);
        for (int i = 0; i < 12; ++i) {
            Vector2 o{-3.75f + i % 6, -6.0f + i / 6};
            for (Vector2 d : dirs) {
                auto want = ReferenceRay(o, d, 1.0f, ALL_LAYERS);
                int n = Physics2D::Raycast(o, d, 1.0f, ALL_LAYERS, hits);
                ASSERT_EQ(static_cast<size_t>(n), want.size()) << at.x << "," << at.y;
                for (int k = 0; k < n; ++k) {
                    EXPECT_EQ(hits[k].collider, want[k].first) << at.x << "," << at.y;
                }
            }
        }
        Destroy(far);
        engine.RunFrame(FRAME);
    }
}

// A block falling onto a resting field: the few awake bodies are tested apart from the resting
// ones, which must not hide a body that wakes, moves or falls asleep. Every block's probes agree
// with Box2D at every step of the fall and the settling after it.
TEST_F(PhysicsTest, RaysFollowAFewMovingBodiesOverARestingField) {
    Box("Floor", {0.25f, -7.0f}, {12, 1}, false);
    std::vector<GameObject*> blocks;
    for (int i = 0; i < 27; ++i) {
        blocks.push_back(Box("B", {-3.75f + i % 9, -6.0f + i / 9 * 1.02f}, {0.98f, 0.98f}, true));
    }
    Steps(300);
    for (GameObject* b : blocks) {
        ASSERT_FALSE(b->GetComponent<Rigidbody2D>()->IsAwake());
    }
    blocks.push_back(Box("Falling", {0.25f, 2.0f}, {0.98f, 0.98f}, true));
    const Vector2 dirs[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (int step = 0; step < 200; ++step) {
        Steps(1);
        if (step == 60) {
            blocks[3]->GetComponent<Rigidbody2D>()->SetVelocity({0, 2});  // one more wakes
        }
        for (GameObject* b : blocks) {
            for (Vector2 d : dirs) {
                Vector2 o = b->Position().XY();
                auto want = ReferenceRay(o, d, 1.0f, ALL_LAYERS);
                int n = Physics2D::Raycast(o, d, 1.0f, ALL_LAYERS, hits);
                ASSERT_EQ(static_cast<size_t>(n), want.size()) << "step " << step;
                for (int k = 0; k < n; ++k) {
                    EXPECT_NEAR(hits[k].fraction, want[k].second, 1e-4f) << "step " << step;
                }
            }
        }
    }
    EXPECT_LT(blocks.back()->Position().y, -3.0f);  // it did fall onto the field
}

// The index follows a few moving bodies apart from its buckets and rebuilds when more move or
// the set changes: through every kind of move a field sees, each block's probes, a long ray
// across the field and a slanted one agree with Box2D at every step, from the change until the
// field has settled.
TEST_F(PhysicsTest, RaysAgreeWithBox2DThroughEveryKindOfMove) {
    Box("Floor", {0.25f, -7.0f}, {12, 1}, false);
    GameObject* wall = Box("Wall", {-5.25f, 0.0f}, {1, 20}, false);
    std::vector<GameObject*> blocks;
    for (int i = 0; i < 27; ++i) {
        blocks.push_back(Box("B", {-3.75f + i % 9, -6.0f + i / 9 * 1.02f}, {0.98f, 0.98f}, true));
    }
    // A block on a ledge of its own: what wakes it wakes nothing else (Box2D wakes everything
    // a waking body touches, so any change on the field sets the whole field moving).
    Box("Ledge", {0.25f, 5.0f}, {2, 0.5f}, false);
    GameObject* lone = Box("Lone", {0.25f, 5.75f}, {0.98f, 0.98f}, true);
    blocks.push_back(lone);
    Steps(300);
    auto body = [&](GameObject* o) { return o->GetComponent<Rigidbody2D>(); };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"a lone block pushed up",
         [&] {
             body(lone)->SetVelocity({0, 4});
         }},
        {"a lone block put aside",
         [&] {
             lone->SetPosition(lone->Position() + Vector3{0.3f, 0, 0});
         }},
        {"a lone block out of the simulation", [&] { body(lone)->SetSimulated(false); }},
        {"it is back in", [&] { body(lone)->SetSimulated(true); }},
        {"a lone block switched off", [&] { lone->SetActive(false); }},
        {"it is switched on where it was put",
         [&] {
             lone->SetPosition({0.0f, 6.0f, 0});
             lone->SetActive(true);
         }},
        {"a field block pushed up",
         [&] {
             body(blocks[22])->SetVelocity({0, 4});
         }},
        {"the wall moved",
         [&] {
             wall->SetPosition({-5.0f, 0.0f, 0});
         }},
        {"a block dropped in",
         [&] {
             blocks.push_back(Box("New", {0.25f, 2.0f}, {0.98f, 0.98f}, true));
         }},
        {"a block on another layer", [&] { blocks[18]->SetLayer(5); }},
        {"a block destroyed",
         [&] {
             Destroy(blocks[19]);
             engine.RunFrame(FRAME);
             blocks.erase(blocks.begin() + 19);
         }},
        {"most of the field thrown up at once",
         [&] {
             for (size_t i = 0; i < 20; ++i) {
                 body(blocks[i])->SetVelocity({i % 2 == 0 ? 1.0f : -1.0f, 6.0f});
             }
         }},
    };
    const Vector2 dirs[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (const Change& change : changes) {
        Steps(300);  // settled again: the change is the only move
        change.apply();
        for (int step = 0; step < 150; ++step) {
            Steps(1);
            for (GameObject* b : blocks) {
                Vector2 o = b->Position().XY();
                for (Vector2 d : dirs) {
                    ASSERT_TRUE(AgreesWithBox2D(o, d, 1.0f, ALL_LAYERS))
                        << change.name << ", step " << step;
                }
                ASSERT_TRUE(AgreesWithBox2D(o, {0, -1}, 0.75f, 1)) << change.name;
            }
            ASSERT_TRUE(AgreesWithBox2D({-6, -5.5f}, {1, 0}, 14.0f, ALL_LAYERS)) << change.name;
            ASSERT_TRUE(AgreesWithBox2D({-6, -6}, {1, 0.5f}, 14.0f, ALL_LAYERS)) << change.name;
        }
    }
}

// A block's memory of its probes answers as a fresh ray would, whatever happened in between:
// nothing (the memo answers), a wake and a fall, a body destroyed, a layer changed, a body
// switched off.
TEST_F(PhysicsTest, RayMemosAnswerAsFreshRaysThroughEveryChange) {
    Box("Floor", {0.25f, -7.0f}, {12, 1}, false);
    std::vector<GameObject*> blocks;
    for (int i = 0; i < 18; ++i) {
        blocks.push_back(Box("B", {-3.75f + i % 9, -6.0f + i / 9 * 1.02f}, {0.98f, 0.98f}, true));
    }
    Steps(300);
    const Vector2 dirs[5] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {0, -1}};
    const float lengths[5] = {1, 1, 1, 1, 0.75f};
    std::vector<std::array<RayMemo, 5>> memos(blocks.size());
    std::array<RaycastHit2D, 20> fresh{};
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"nothing again", [] {}},
        {"a block lifted",
         [&] {
             blocks[10]->GetComponent<Rigidbody2D>()->SetVelocity({0, 3});
         }},
        {"a block destroyed",
         [&] {
             Destroy(blocks[4]);
             engine.RunFrame(FRAME);
         }},
        {"a layer changed", [&] { blocks[12]->SetLayer(5); }},
        {"a block switched off", [&] { blocks[13]->SetActive(false); }},
        {"a block switched on", [&] { blocks[13]->SetActive(true); }},
    };
    int remembered = 0;
    for (const Change& change : changes) {
        change.apply();
        for (int step = 0; step < 30; ++step) {
            Steps(1);
            for (size_t b = 0; b < blocks.size(); ++b) {
                if (b == 4) {
                    continue;  // destroyed
                }
                Vector2 o = blocks[b]->Position().XY();
                for (int k = 0; k < 5; ++k) {
                    int32_t mask = k == 4 ? 1 | 1 << 5 : 1;
                    RayMemo& memo = memos[b][k];
                    bool kept = memo.generation != 0;
                    int n = Physics2D::Raycast(o, dirs[k], lengths[k], mask, hits, memo);
                    int m = Physics2D::Raycast(o, dirs[k], lengths[k], mask, fresh);
                    ASSERT_EQ(n, m) << change.name << ", step " << step;
                    for (int h = 0; h < n; ++h) {
                        EXPECT_EQ(hits[h].collider, fresh[h].collider) << change.name;
                        EXPECT_EQ(hits[h].fraction, fresh[h].fraction) << change.name;
                    }
                    remembered += kept && memo.generation != 0;
                }
            }
        }
    }
    EXPECT_GT(remembered, 0);  // a resting field is answered from the memos
}

// How tall Box2D stacks boxes: each contact keeps the polygons' skins (0.01 each) apart, and
// resting contacts settle into each other only by about the linear slop, so a column grows
// taller than its row count. The play field chooses its block collider size from this: unit
// boxes put the 13th centre above 6.0 (a floor top at -6.5), 0.98 boxes keep it below.
TEST_F(PhysicsTest, ThirteenStackedBoxesStandTallerThanTheirRowCount) {
    struct Case {
        float size;
        float low, high;  // where the 13th centre settles
    };
    for (Case c : {Case{1.0f, 6.1f, 6.2f}, Case{0.98f, 5.9f, 6.0f}}) {
        Engine e;
        Box("Floor", {0, -7}, {20, 1}, false);  // top at -6.5
        std::vector<GameObject*> column;
        for (int i = 0; i < 13; ++i) {
            column.push_back(Box("B", {0, -6.0f + i * 1.05f}, {c.size, c.size}, true));
        }
        for (int i = 0; i < 500; ++i) {
            Physics2D::World().Step(Engine::FIXED_DELTA_TIME);
        }
        float top = column.back()->Position().y;
        EXPECT_GT(top, c.low) << "size " << c.size;
        EXPECT_LT(top, c.high) << "size " << c.size;
        EXPECT_NEAR(column.back()->GetComponent<Rigidbody2D>()->Velocity().y, 0.0f, 1e-3f);
    }
}

}  // namespace
