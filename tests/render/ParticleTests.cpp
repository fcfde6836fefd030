// Particle systems: emission, the cap, lifetimes, emitter settings, and drawing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

using namespace engine;

namespace {
class ParticleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Half the view height is 9.6 units, so 19.2 units fill the 1920 logical pixels: 100
        // pixels per unit, the scale the drawing test relies on.
        GameObject::Create("Camera")->AddComponent<Camera>().orthographicSize = 9.6f;
        system = &GameObject::Create("Emitter")->AddComponent<ParticleSystem>();
    }
    Engine engine;
    ParticleSystem* system = nullptr;
};

// Two systems hold the same particles, bit for bit, in the same order.
void ExpectSameParticles(const std::vector<ParticleSystem::Particle>& a,
                         const std::vector<ParticleSystem::Particle>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].velocity, b[i].velocity) << i;
        EXPECT_EQ(a[i].age, b[i].age) << i;
        EXPECT_EQ(a[i].lifetime, b[i].lifetime) << i;
        EXPECT_EQ(a[i].startSize, b[i].startSize) << i;
        EXPECT_EQ(a[i].color, b[i].color) << i;
    }
}
}  // namespace

TEST_F(ParticleTest, EmitTakesEachParameterOrTheEmittersOwn) {
    system->main.startSize = 0.7f;
    system->main.startLifetime = 2.0f;
    system->main.startColor = Color{1, 0, 0, 1};
    ParticleEmitParams p;
    p.position = Vector3{1, 2, 0};
    p.velocity = Vector3{0, 3, 0};
    p.startLifetime = 0.4f;
    system->Emit(p, 3);
    ParticleEmitParams q;
    q.startColor = Color{0, 0, 1, 1};
    q.startSize = 0.2f;
    system->Emit(q, 1);
    ASSERT_EQ(system->ParticleCount(), 4);
    // Particles stay in the order they were emitted: 0 to 2 come from the first call and 3 from
    // the second.
    const auto& ps = system->Particles();
    EXPECT_EQ(ps[0].position, (Vector3{1, 2, 0}));
    EXPECT_EQ(ps[0].velocity, (Vector3{0, 3, 0}));
    EXPECT_FLOAT_EQ(ps[0].lifetime, 0.4f);
    EXPECT_FLOAT_EQ(ps[0].startSize, 0.7f);
    EXPECT_EQ(ps[0].color, (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(ps[3].lifetime, 2.0f);
    EXPECT_FLOAT_EQ(ps[3].startSize, 0.2f);
    EXPECT_EQ(ps[3].color, (Color{0, 0, 1, 1}));
    // Without a velocity the particle leaves along the shape at the start speed.
    EXPECT_NEAR(ps[3].velocity.Magnitude(), system->main.startSpeed, 1e-4);
}

TEST_F(ParticleTest, MoveAndDieWithScaledTime) {
    ParticleEmitParams p;
    p.position = Vector3{0, 0, 0};
    p.velocity = Vector3{2, 0, 0};
    p.startLifetime = 0.5f;
    system->Emit(p, 1);
    p.startLifetime = 10.0f;
    system->Emit(p, 1);
    // A frame of zero length lets Start run without ageing or moving anything, so the 15 frames
    // after it make exactly 0.25 s: at 2 units per second, x = 0.5.
    engine.RunFrame(0.0);  // Start
    for (int i = 0; i < 15; ++i) {
        engine.RunFrame(1.0 / 60);
    }
    ASSERT_EQ(system->ParticleCount(), 2);
    EXPECT_NEAR(system->Particles()[1].position.x, 0.5f, 1e-3);
    Time::SetTimeScale(0.0f);  // paused: particles freeze
    for (int i = 0; i < 60; ++i) {
        engine.RunFrame(1.0 / 60);
    }
    ASSERT_EQ(system->ParticleCount(), 2);
    EXPECT_NEAR(system->Particles()[1].position.x, 0.5f, 1e-3);
    Time::SetTimeScale(1.0f);
    // With the 15 frames before the pause this makes 31/60 = 0.517 s, just past the 0.5 s
    // lifetime. The paused second must not count, or the particle would have died earlier.
    for (int i = 0; i < 16; ++i) {
        engine.RunFrame(1.0 / 60);
    }
    EXPECT_EQ(system->ParticleCount(), 1);  // the short-lived one is gone
}

TEST_F(ParticleTest, TheCapDropsExtraParticlesAndClearRemovesAll) {
    system->main.maxParticles = 10;
    system->Emit(25);
    EXPECT_EQ(system->ParticleCount(), 10);
    system->Clear();
    EXPECT_EQ(system->ParticleCount(), 0);
    // No lifetime, no particle (the lifetime multiplier at 0 switches emission's output off).
    system->main.startLifetimeMultiplier = 0.0f;
    // The lifetime is the start lifetime times the multiplier, here 0, so nothing is added
    // although Clear has made room under the cap.
    system->Emit(5);
    EXPECT_EQ(system->ParticleCount(), 0);
}

TEST_F(ParticleTest, EmissionRunsAtItsRateFromTheShape) {
    system->emission.enabled = true;
    system->emission.rateOverTime = 30;
    system->main.startLifetime = 10;
    system->main.startSpeed = -2;  // towards the emitter, as a sucker pulls
    system->shape.rotation = {0, 0, 167.5f};
    system->shape.position = {-0.5f, 0, 0};
    // Zero angle and radius remove the spread, so the direction of a particle can be computed
    // exactly.
    system->shape.angle = 0;
    system->shape.radius = 0;
    for (int i = 0; i < 60; ++i) {
        system->Simulate(1.0f / 60);
    }
    // One second at 30 per second gives 30; the margin of one allows for rounding in the summed
    // time steps. With a lifetime of 10 s none has died to lower the count.
    EXPECT_NEAR(system->ParticleCount(), 30, 1);
    const auto& p = system->Particles().back();
    // Direction 167.5 degrees, negative speed: moving right and a little down.
    EXPECT_NEAR(p.velocity.x, 2 * std::cos(12.5f * DEG_TO_RAD), 1e-3);
    // The sine of 167.5 degrees is 0.216, and times the speed of -2 this gives -0.433; the x part
    // is -0.976 times -2, or 1.953.
    EXPECT_NEAR(p.velocity.y, -2 * std::sin(12.5f * DEG_TO_RAD), 1e-3);
    system->emission.enabled = false;
    int before = system->ParticleCount();
    system->Simulate(1.0f);
    EXPECT_EQ(system->ParticleCount(), before);
}

TEST_F(ParticleTest, DrawnInLocalSpaceWithSizeAndAlphaOverLifetime) {
    system->Owner()->SetPosition({2, 0, 0});
    system->sizeOverLifetime = {1.0f, 0.0f};
    system->alphaOverLifetime = {1.0f, 0.0f};
    system->trails.enabled = true;
    ParticleEmitParams p;
    p.position = Vector3{1, 0, 0};
    p.velocity = Vector3{0, 0, 0};
    p.startSize = 1.0f;
    p.startLifetime = 1.0f;
    system->Emit(p, 1);
    system->Simulate(0.5f);
    DrawList list;
    RenderModule::Get().BuildDrawList(list);
    ASSERT_GE(list.Size(), 1u);
    const DrawCommand& c = list.Commands().back();
    // At half its life: half size (50 px at 100 px per unit), half alpha, at x = 2 + 1 units.
    EXPECT_NEAR(c.rect.w, 50, 1e-3);
    // The rectangle's x is its left edge, so half the width is added to get the centre. World x =
    // 0 lies at pixel 540, the middle of the screen, and 3 units add 300.
    EXPECT_NEAR(c.rect.x + c.rect.w / 2, 540 + 300, 1e-3);
    EXPECT_NEAR(c.color.a, 0.5f, 1e-3);
}

TEST_F(ParticleTest, SystemsDoNotDisturbTheSharedRandomSource) {
    Random::InitState(42);
    uint32_t expected = Random::NextUInt();
    Random::InitState(42);
    system->Emit(50);
    // Had Emit drawn even one number from the shared source, this call would return a later number
    // of the sequence for seed 42 instead of its first.
    EXPECT_EQ(Random::NextUInt(), expected);
}

// A system that is read only now and then plays its kept frames to exactly the state of one
// read after every frame: the same particles, bit for bit, through deaths mid-way, the cap,
// gravity, paused frames, frames of other lengths, and more kept work than is ever held.
TEST_F(ParticleTest, ReadNowAndThenEqualsReadEveryFrame) {
    auto* often = system;
    auto* seldom = &GameObject::Create("Seldom")->AddComponent<ParticleSystem>();
    for (ParticleSystem* s : {often, seldom}) {
        s->main.maxParticles = 80;
        s->main.gravityModifier = 0.5f;
    }
    engine.RunFrame(0.0);  // Start
    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        ExpectSameParticles(often->Particles(), seldom->Particles());
    };
    XorShift128 draw(7);
    int checks = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        // Bursts past the cap now and then, single particles of short and long lives otherwise.
        const int count = frame % 97 == 0 ? 30 : draw.Range(0, 5);
        for (int i = 0; i < count; ++i) {
            ParticleEmitParams p;
            p.position = Vector3{draw.Range(-1.0f, 1.0f), draw.Range(-1.0f, 1.0f), 0};
            p.velocity = Vector3{draw.Range(-3.0f, 3.0f), draw.Range(-3.0f, 3.0f), 0};
            p.startLifetime = draw.Range(0.05f, 1.5f);
            p.startSize = draw.Range(0.1f, 0.4f);
            often->Emit(p, 1);
            seldom->Emit(p, 1);
        }
        if (frame == 1200) {
            Time::SetTimeScale(0.0f);
        } else if (frame == 1300) {
            Time::SetTimeScale(1.0f);
        }
        if (frame == 2000) {
            for (ParticleSystem* s : {often, seldom}) {
                s->main.gravityModifier = -1.0f;
            }
        }
        engine.RunFrame(frame >= 2500 && frame < 2600 ? 1.0 / 30 : 1.0 / 60);
        (void)often->ParticleCount();
        // From frame 1000 on, more work is kept than a system holds before it plays it.
        if (frame == 499 || frame == 999 || frame == 2550 || frame == 2999) {
            same(("frame " + std::to_string(frame)).c_str());
            ++checks;
        }
    }
    EXPECT_EQ(checks, 4);
    EXPECT_GT(often->ParticleCount(), 0);
}

TEST_F(ParticleTest, AKeptEmissionMeetsTheCapAsItStoodAndClearDropsKeptWork) {
    system->main.maxParticles = 3;
    engine.RunFrame(0.0);  // Start
    ParticleEmitParams p;
    p.position = Vector3{0, 0, 0};
    p.velocity = Vector3{1, 0, 0};
    p.startLifetime = 0.05f;  // gone after three frames of 1/60
    system->Emit(p, 3);
    for (int i = 0; i < 4; ++i) {
        engine.RunFrame(1.0 / 60);
    }
    p.startLifetime = 10.0f;
    system->Emit(p, 5);  // the first three are gone by now: three of these fit
    engine.RunFrame(1.0 / 60);
    ASSERT_EQ(system->ParticleCount(), 3);
    EXPECT_FLOAT_EQ(system->Particles()[0].lifetime, 10.0f);
    system->Emit(p, 2);
    engine.RunFrame(1.0 / 60);
    system->Clear();
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(system->ParticleCount(), 0);
}

namespace {
// A stream's rule of the test's own: a ring of particles leaving outwards, each drawing two
// random numbers.
class RingStream : public ParticleSystem::Stream {
  public:
    RingStream(std::shared_ptr<XorShift128> random, float life, float speed)
        : random_(std::move(random)), life_(life), speed_(speed) {}
    float Lifetime() const override { return life_; }
    ParticleSystem::Particle Make() override {
        ParticleSystem::Particle q;
        const float a = random_->Range(0.0f, 6.28f);
        q.position = Vector3{std::cos(a) * 0.2f, std::sin(a) * 0.2f, 0};
        q.velocity = Vector3{std::cos(a) * speed_, std::sin(a) * speed_, 0};
        q.lifetime = life_;
        q.startSize = random_->Range(0.1f, 0.3f);
        q.color = Color{1, 0.5f, 0.25f, 1};
        return q;
    }
    void Skip(int count) override {
        for (int i = 0; i < 2 * count; ++i) {
            random_->Next();
        }
    }

  private:
    std::shared_ptr<XorShift128> random_;
    float life_, speed_;
};
}  // namespace

// A kept stream, read now and then or every frame, holds the particles of the same stream
// emitted one by one as each frame makes them: through the cap, a change of look, a pause,
// frames of another length, a Clear (the stream goes on with the particles it would have made),
// a change of gravity, a count that starts afresh and more frames than a system keeps; in local
// and in world space (the object moving).
TEST_F(ParticleTest, AKeptStreamHoldsTheParticlesOfOneEmittedOneByOne) {
    for (SimulationSpace space : {SimulationSpace::LOCAL, SimulationSpace::WORLD}) {
        SCOPED_TRACE(space == SimulationSpace::LOCAL ? "local" : "world");
        Engine run;
        GameObject::Create("Camera")->AddComponent<Camera>().orthographicSize = 9.6f;
        // The same stream three times over, each with its own random numbers.
        struct Emitter {
            ParticleSystem* system;
            std::shared_ptr<XorShift128> random = std::make_shared<XorShift128>(99);
            std::shared_ptr<RingStream> rule;
            float debt = 0.0f;
        };
        std::array<Emitter, 3> emitters{};
        for (const char* name : {"Eager", "Seldom", "Often"}) {
            Emitter& e = emitters[name[0] == 'E' ? 0 : name[0] == 'S' ? 1 : 2];
            e.system = &GameObject::Create(name)->AddComponent<ParticleSystem>();
            e.system->main.maxParticles = 30;  // 37 a second living 0.9 s: the cap is met
            e.system->main.simulationSpace = space;
            e.random = std::make_shared<XorShift128>(99);
            e.rule = std::make_shared<RingStream>(e.random, 0.9f, 3.0f);
        }
        Emitter& eager = emitters[0];
        run.RunFrame(0.0);  // Start
        auto same = [&](int frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            for (const Emitter* kept : {&emitters[1], &emitters[2]}) {
                ExpectSameParticles(eager.system->Particles(), kept->system->Particles());
            }
        };
        const float rate = 37.0f;
        int checks = 0;
        for (int frame = 0; frame < 5000; ++frame) {
            if (frame == 2000 || frame == 2100) {
                Time::SetTimeScale(frame == 2000 ? 0.0f : 1.0f);
            }
            for (Emitter& e : emitters) {
                if (frame == 1500) {
                    e.rule = std::make_shared<RingStream>(e.random, 0.3f, 2.0f);
                }
                if (frame == 3000) {
                    e.system->Clear();
                }
                if (frame == 3500) {
                    e.system->main.gravityModifier = 0.5f;
                }
                if (frame == 4000) {
                    e.debt = 0.9f;  // the caller's own count starts afresh
                }
                e.system->Owner()->SetPosition({std::sin(frame * 0.01f), 0.001f * frame, 0});
            }
            const double frameTime = frame >= 2500 && frame < 2600 ? 1.0 / 30 : 1.0 / 60;
            const float dt = static_cast<float>(frameTime) * Time::TimeScale();
            // The frame's emissions come before its step, as an emitter's Update makes them.
            for (int n = ParticleSystem::StreamCount(eager.debt, rate, dt); n > 0; --n) {
                const ParticleSystem::Particle q = eager.rule->Make();
                ParticleEmitParams p;
                p.position = q.position;
                p.velocity = q.velocity;
                p.startLifetime = q.lifetime;
                p.startSize = q.startSize;
                p.startColor = q.color;
                eager.system->Emit(p, 1);
            }
            for (Emitter* kept : {&emitters[1], &emitters[2]}) {
                const float owed = kept->debt;
                ParticleSystem::StreamCount(kept->debt, rate, dt);
                kept->system->EmitStreamFrame(kept->rule, rate, dt, owed);
            }
            run.RunFrame(frameTime);
            (void)eager.system->ParticleCount();
            (void)emitters[2].system->ParticleCount();
            if (frame == 999 || frame == 1600 || frame == 2050 || frame == 2550 || frame == 3001 ||
                frame == 3100 || frame == 4999) {
                same(frame);
                ++checks;
            }
        }
        EXPECT_EQ(checks, 7);
        EXPECT_GT(eager.system->ParticleCount(), 0);
        // Every particle drew its numbers, seen or not.
        const uint32_t next = eager.random->Next();
        for (const Emitter* kept : {&emitters[1], &emitters[2]}) {
            EXPECT_EQ(kept->random->Next(), next);
        }
        Time::SetTimeScale(1.0f);
    }
}
