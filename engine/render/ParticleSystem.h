#pragma once
// A CPU particle system: one component per emitter. Particles are emitted one by one with
// their own parameters (Emit) or continuously at a rate from the emitter's shape, simulated
// in the frame with scaled time (they freeze while the game is paused), and drawn as tinted
// sprites. Their size and alpha change over their lifetime; a trail streak can follow each.
// The number alive is capped per system: emission past the cap is dropped.
//
// Positions are in the system's local space by default (particles follow the object); in
// world space they stay where they were emitted.
//
// Deferred simulation: what a system does in a frame is only seen when it is drawn or read.
// Frame steps (while the system emits nothing of its own) and emissions given a position and a
// velocity are therefore kept in order and played when the particles are next drawn, read or
// otherwise emitted: a headless run that never draws (a bot's play, the balance simulator, a
// scripted test) simulates nothing for the suckers' steady streams. Playing many kept steps of
// one length works out each particle's death from one table of ages, so only the particles
// still alive at the end are moved; the result is the same, bit for bit, as stepping every
// frame (a run that draws each frame plays one step at a time, as before).
//
// Kept streams: a steady stream whose rule belongs to its owner (a Stream: where and how each
// particle starts, from its own random numbers) is kept as frames of that stream, and a frame
// followed by the system's step joins the frames before it when nothing differs: a settled
// field's streams keep one counter each a frame. Their particles are made only when played, and
// then only those still alive at the end are made whole; the rest only draw their random numbers,
// so that every later particle is the one an eager stream would have made.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"
#include "engine/scene/Random.h"

namespace engine {

// What one Emit call sets; anything left empty comes from the emitter's settings (position and
// direction from its shape, speed, size, lifetime and colour from `main`).
struct ParticleEmitParams {
    std::optional<Vector3> position;
    std::optional<Vector3> velocity;
    std::optional<float> startSize;
    std::optional<float> startLifetime;
    std::optional<Color> startColor;
};

enum class SimulationSpace : uint8_t { LOCAL, WORLD };
enum class EmitterShape : uint8_t {
    CONE,    // from a base line `radius` wide, outward within `angle` of the shape's direction
    CIRCLE,  // from inside a circle of `radius`, straight outward
};

// A value that changes linearly from `start` to `end` over a particle's life.
struct LifetimeCurve {
    float start = 1.0f;
    float end = 1.0f;
    float Evaluate(float t) const { return start + (end - start) * t; }
    bool operator==(const LifetimeCurve&) const = default;
};

class ParticleSystem : public Renderer {
  public:
    struct MainModule {
        float startSpeed = 5.0f;
        float startLifetime = 1.0f;
        float startLifetimeMultiplier = 1.0f;
        float startSize = 0.3f;  // world units
        Color startColor = Color::White();
        float gravityModifier = 0.0f;  // multiples of 9.81 downwards
        int maxParticles = 1000;
        SimulationSpace simulationSpace = SimulationSpace::LOCAL;
    };
    struct EmissionModule {
        bool enabled = false;
        float rateOverTime = 10.0f;  // particles per second
    };
    struct ShapeModule {
        EmitterShape shape = EmitterShape::CONE;
        float angle = 25.0f;  // degrees either side of the direction
        float radius = 0.5f;
        Vector3 rotation;  // degrees; z turns the direction (+x at 0) counter-clockwise
        Vector3 position;  // offset from the object
    };
    struct TrailModule {
        bool enabled = false;
        Color color = Color::White();
        float length = 0.1f;           // seconds of motion the streak covers
        float widthMultiplier = 0.5f;  // of the particle's size
    };
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float startSize = 0;
        float lifetime = 0;
        float age = 0;
        Color color;
    };

    // A steady stream's rule, with the settings of the moment (a change of settings is a new
    // Stream). Its particles are made in order, each drawing its random numbers as it is made.
    class Stream {
      public:
        virtual ~Stream() = default;
        // The life of every particle of the stream (more than 0).
        virtual float Lifetime() const = 0;
        // The next particle, in the system's space as Emit takes it.
        virtual Particle Make() = 0;
        // Draws what Make would draw for `count` particles that are never seen.
        virtual void Skip(int count) = 0;
    };
    // The particles a stream at `rate` a second makes in a frame of `dt`: `debt` carries the
    // fraction over to the next frame.
    static int StreamCount(float& debt, float rate, float dt) {
        debt += rate * dt;
        const int n = static_cast<int>(debt);
        debt -= static_cast<float>(n);
        return n;
    }

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    TrailModule trails;
    LifetimeCurve sizeOverLifetime;
    LifetimeCurve alphaOverLifetime{1.0f, 0.0f};
    std::shared_ptr<const Sprite> sprite;  // none: a soft round dot
    bool additive = false;

    ParticleSystem();
    ~ParticleSystem() override;

    void Emit(const ParticleEmitParams& params, int count);
    // `count` particles from the emitter's settings alone.
    void Emit(int count);
    // One frame of `stream` at `rate` a second over `dt`, owing `debt` (StreamCount's, as it
    // stood before this frame): StreamCount's number of its particles, kept until played.
    void EmitStreamFrame(const std::shared_ptr<Stream>& stream, float rate, float dt, float debt);
    // Hands a stream over: from this frame on the system makes its frames itself, in its own
    // Update, until it is taken back. An emitter whose stream holds its look then has nothing to
    // do per frame. Only for an emitter whose Update comes before the system's (one that added
    // the system after itself), so that the frames are made in the same place of the frame.
    void StreamOnItsOwn(const std::shared_ptr<Stream>& stream, float rate, float debt);
    // Ends a stream handed over; answers what it owes before this frame's part (which the
    // system has not made yet).
    float TakeBackStream();
    bool StreamsOnItsOwn() const { return ownStream_ != nullptr; }
    // Removes every live particle.
    void Clear();
    int ParticleCount() const {
        CatchUp();
        return static_cast<int>(particles_.size());
    }
    const std::vector<Particle>& Particles() const {
        CatchUp();
        return particles_;
    }

    // Advances by `dt` seconds at once.
    void Simulate(float dt);
    // The frame's step, with scaled time: kept for later when nothing needs it now.
    void Update() override;
    void Submit(DrawList& list, const RenderContext& context) override;

  private:
    // One kept piece of work: steps of one length in a row, a particle ready to join (unless
    // the cap is reached), or frames of a stream.
    struct Deferred {
        enum Kind : uint8_t { STEPS, PARTICLE, STREAM } kind = STEPS;
        // STREAM: its last frame still waits for the step after it (every other one has had it).
        bool open = false;
        uint32_t count = 0;    // STEPS: steps; STREAM: frames
        float dt = 0.0f;       // a step's length
        float gravity = 0.0f;  // a step's change of vertical speed
        int cap = 0;           // an emission's particle limit at the time
        Particle particle;     // PARTICLE
        // STREAM: its rule, rate and frame length, and what it owed before its first frame,
        // before its last and after its last.
        std::shared_ptr<Stream> stream;
        float rate = 0.0f;
        float emitDt = 0.0f;
        float debt = 0.0f;
        float lastDebt = 0.0f;
        float debtAfter = 0.0f;
    };
    void EmitOne(const ParticleEmitParams& params);
    void StepNow(float dt, float gravity) const;
    // Plays the kept work; cheap when there is none.
    void CatchUp() const {
        if (!deferred_.empty()) {
            PlayDeferred();
        }
    }
    void PlayDeferred() const;
    // Many steps of one length: deaths from a table of ages, only the survivors made and moved.
    void PlaySameSteps(float dt, float gravity) const;
    // A stream record played one frame at a time.
    void PlayStream(const Deferred& d) const;
    static uint32_t StepsOf(const Deferred& d) {
        return d.kind == Deferred::STEPS    ? d.count
               : d.kind == Deferred::STREAM ? d.count - (d.open ? 1 : 0)
                                            : 0;
    }
    void Defer(const Deferred& d);
    // The frame's step; it closes a stream frame waiting for it.
    void DeferStep(float dt, float gravity);
    // Drops the kept work (its streams still draw their numbers).
    void DropDeferred();
    // Kept for the next draw or read; state the frame's work changes, hence mutable.
    mutable std::vector<Particle> particles_;
    mutable std::vector<Deferred> deferred_;
    mutable size_t deferredSteps_ = 0;
    XorShift128 random_;
    float emitDebt_ = 0.0f;
    // A stream handed over (StreamOnItsOwn), its rate and what it owes.
    std::shared_ptr<Stream> ownStream_;
    float ownRate_ = 0.0f;
    float ownDebt_ = 0.0f;
    static std::shared_ptr<const Sprite> DefaultSprite();
};

}  // namespace engine
