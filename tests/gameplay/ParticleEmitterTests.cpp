// The play field's particle emitter: a stream that the particle system makes on its own while
// the look holds, and one whose emitter rests meanwhile, give the particles of one the emitter
// makes frame by frame.

#include <gtest/gtest.h>

#include <string>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "game/gameplay/ParticleEmitter.h"

namespace pigmora::test {
namespace {

// A sucker's stream: the emitter adds the system after itself, and hands its stream over while
// the look holds. The other is the same stream on a system that was there before the emitter
// woke (in the same order of the frame), which the emitter never hands anything to.
TEST(ParticleEmitterTest, AStreamHandedOverGivesTheParticlesOfOneMadeFrameByFrame) {
    engine::Engine run;
    engine::GameObject* handing = engine::GameObject::Create("Handing");
    ParticleEmitter* a = &handing->AddComponent<ParticleEmitter>();
    engine::GameObject* keeping = engine::GameObject::Create("Keeping");
    keeping->SetActive(false);
    ParticleEmitter* b = &keeping->AddComponent<ParticleEmitter>();
    keeping->AddComponent<engine::ParticleSystem>();
    keeping->SetActive(true);
    auto* sa = handing->GetComponent<engine::ParticleSystem>();
    auto* sb = keeping->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    for (ParticleEmitter* e : {a, b}) {
        e->rateOverTime = 26.0f;
        e->startLifetime = 1.0f;
        e->coneAngle = 20.0f;
        e->coneRadius = 0.45f;
        e->shapePosition = {0.5f, 0, 0};
        e->trails = true;
        e->maxParticles = 40;
    }
    bool handedOver = false, rested = false;
    int checks = 0;
    for (int frame = 0; frame < 6000; ++frame) {
        // `a` is told to rest whenever it may, and woken only when a setting changes or it is
        // switched back on.
        a->Rest();
        bool changed = false;
        for (ParticleEmitter* e : {a, b}) {
            // Sucking (the look set every frame, as a press sets it), resting again, the stream
            // switched off, the emitter disabled, a Clear, another rate, a slower stream past the
            // cap, the object switched off.
            const bool sucking = frame >= 100 && frame < 160;
            const float speed = sucking ? -6.0f : -2.0f;
            changed = changed || e->startSpeed != speed;
            e->startSpeed = speed;
            e->startLifetimeMultiplier = sucking ? 0.0f : 1.0f;
            e->startColor = sucking ? engine::Color{1, 1, 1, 1} : engine::Color{1, 1, 1, 0.66f};
            const bool on = frame < 300 || frame >= 350;
            changed = changed || e->emissionEnabled != on;
            e->emissionEnabled = on;
            if (frame == 400 || frame == 420) {
                e->SetEnabled(frame == 420);
            }
            if (frame == 600) {
                e->Clear();
            }
            if (frame == 700) {
                e->rateOverTime = 31.0f;
                changed = true;
            }
            if (frame == 900) {
                e->startLifetime = 3.0f;
                changed = true;
            }
            if (frame == 1000 || frame == 1020) {
                e->Owner()->SetActive(frame == 1020);
            }
        }
        if (changed) {
            a->Wake();
        }
        if (frame == 500 || frame == 520) {
            engine::Time::SetTimeScale(frame == 500 ? 0.0f : 1.0f);
        }
        run.RunFrame(frame >= 1500 && frame < 1550 ? 1.0 / 30 : 1.0 / 60);
        handedOver = handedOver || sa->StreamsOnItsOwn();
        rested = rested || (sa->StreamsOnItsOwn() && frame > 1100);
        EXPECT_FALSE(sb->StreamsOnItsOwn());
        if (frame % 97 == 0 || frame == 5999) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const auto& pa = sa->Particles();
            const auto& pb = sb->Particles();
            ASSERT_EQ(pa.size(), pb.size());
            for (size_t i = 0; i < pa.size(); ++i) {
                EXPECT_EQ(pa[i].position, pb[i].position) << i;
                EXPECT_EQ(pa[i].velocity, pb[i].velocity) << i;
                EXPECT_EQ(pa[i].age, pb[i].age) << i;
                EXPECT_EQ(pa[i].startSize, pb[i].startSize) << i;
                EXPECT_EQ(pa[i].color, pb[i].color) << i;
            }
            ++checks;
        }
    }
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(rested);
    EXPECT_GT(checks, 50);
    EXPECT_GT(sa->ParticleCount(), 0);
    // Off with its emitter: a stream handed over does not go on alone.
    a->SetEnabled(false);
    b->SetEnabled(false);
    EXPECT_FALSE(sa->StreamsOnItsOwn());
    for (int frame = 0; frame < 200; ++frame) {
        run.RunFrame(1.0 / 60);
    }
    EXPECT_EQ(sa->ParticleCount(), 0);
    EXPECT_EQ(sb->ParticleCount(), 0);
    engine::Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace pigmora::test
