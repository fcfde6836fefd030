// The particle bursts a powered block shows when its effect fires. Every particle is emitted on
// its own through the controller (gated by the time scale and the effect quality), at the
// block's position relative to the controller plus the burst's offset, in the block's colour
// unless the burst says otherwise. Random values are drawn fresh per particle unless a burst
// shares one across a pair or group; the draw order is fixed so a seed replays the same burst.

#include <cmath>
#include <numbers>

#include "engine/scene/GameObject.h"
#include "engine/scene/Random.h"
#include "game/core/Constants.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"

namespace pigmora {
namespace {

using Effect = GraphicsQualityController::EffectType;

float Uniform(float lo, float hi) {
    return engine::Random::Range(lo, hi);
}

}  // namespace

template <typename F>
void CubeScript::Burst(F burst) {
    GameControlScript* c = myControler.Get();
    if (c == nullptr) {
        return;
    }
    burst(EmitPositionOffset(), Constants::ColorOf(colorType),
          [c](const EmitParams& p) { c->EmitParticle(p, 1, Effect::MATCH_PARTICLES); });
}

void CubeScript::SidewaysParticles() {
    Burst([](engine::Vector3 at, engine::Color color, auto emit) {
        for (int pair = 0; pair < 10; ++pair) {
            float s = Uniform(3.0f, 9.0f);
            for (float sign : {1.0f, -1.0f}) {
                EmitParams p;
                p.position = at + engine::Vector3{0.0f, Uniform(-0.3f, 0.3f), 0.0f};
                p.velocity = engine::Vector3{sign * s, Uniform(-0.2f, 0.2f), 0.0f};
                p.startColor = color;
                emit(p);
            }
        }
    });
}

void CubeScript::VerticalParticles() {
    Burst([](engine::Vector3 at, engine::Color color, auto emit) {
        for (int pair = 0; pair < 10; ++pair) {
            float s = Uniform(3.0f, 9.0f);
            for (float sign : {1.0f, -1.0f}) {
                EmitParams p;
                p.position = at + engine::Vector3{Uniform(-0.3f, 0.3f), 0.0f, 0.0f};
                p.velocity = engine::Vector3{0.0f, sign * s, 0.0f};
                p.startColor = color;
                emit(p);
            }
        }
    });
}

void CubeScript::CrossParticles() {
    Burst([](engine::Vector3 at, engine::Color color, auto emit) {
        for (int group = 0; group < 7; ++group) {
            float u = Uniform(-0.3f, 0.3f);
            float v = Uniform(-0.3f, 0.3f);
            float s = Uniform(2.2f, 6.4f);
            const engine::Vector3 directions[4] = {{s, s, 0}, {s, -s, 0}, {-s, s, 0}, {-s, -s, 0}};
            for (const engine::Vector3& velocity : directions) {
                EmitParams p;
                p.position = at + engine::Vector3{u, v, 0.0f};
                p.velocity = velocity;
                p.startColor = color;
                emit(p);
            }
        }
    });
}

void CubeScript::SprayParticles() {
    Burst([](engine::Vector3 at, engine::Color color, auto emit) {
        for (int i = 0; i < 40; ++i) {
            float s = Uniform(3.0f, 9.0f);
            float lifetime = Uniform(0.75f, 1.5f);
            float angle = Uniform(-35.0f, 35.0f) * std::numbers::pi_v<float> / 180.0f;
            EmitParams p;
            p.position = at;
            // (0, s) turned about the view axis.
            p.velocity = engine::Vector3{-s * std::sin(angle), s * std::cos(angle), 0.0f};
            p.startLifetime = lifetime;
            p.startColor = color;
            emit(p);
        }
    });
}

void CubeScript::ImplodeParticles() {
    Burst([](engine::Vector3 at, engine::Color color, auto emit) {
        for (int i = 0; i < 40; ++i) {
            engine::Vector3 o;
            do {
                float x = Uniform(-3.0f, 3.0f);
                float y = Uniform(-3.0f, 3.0f);
                o = {x, y, 0.0f};
            } while (o.Magnitude() > 3.0f);
            float t = Uniform(0.5f, 1.0f);
            EmitParams p;
            p.position = at + o;
            // Each particle reaches the block centre as it dies.
            p.velocity = o * (-1.0f / t);
            p.startLifetime = t;
            p.startColor = color;
            emit(p);
        }
    });
}

void CubeScript::BombParticle() {
    Burst([](engine::Vector3 at, engine::Color, auto emit) {
        for (int i = 0; i < 16; ++i) {
            float x = Uniform(-3.0f, 3.0f);
            float y = Uniform(-3.0f, 3.0f);
            float z = Uniform(-3.0f, 3.0f);
            EmitParams p;
            p.position = at;
            p.velocity = engine::Vector3{x, y, z};
            p.startLifetime = 0.8f;
            // No colour: the particle system's own start colour.
            emit(p);
        }
    });
}

}  // namespace pigmora
