/*
 * Seeds the xorshift state and shapes its raw 32-bit draws into ranges. The static Random
 * functions forward to the one generator held by the engine, so their callers all advance a single
 * sequence.
 */
#include "engine/scene/Random.h"

#include "engine/scene/Engine.h"

namespace engine {

void XorShift128::Seed(uint32_t seed) {
    // The usual multiplier chain spreads a small seed over the four words.
    x_ = seed;
    y_ = x_ * 1812433253u + 1u;
    z_ = y_ * 1812433253u + 1u;
    w_ = z_ * 1812433253u + 1u;
}

int XorShift128::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        // An empty range draws no number, so the sequence does not advance.
        return minInclusive;
    }
    // Widening first avoids signed overflow: from -2000000000 to 2000000000 the span is
    // 4000000000, which still fits in 32 unsigned bits.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + Next() % span);
}

float XorShift128::Value() {
    return static_cast<float>(Next() & 0x7FFFFFu) / 8388607.0f;
}

float XorShift128::Range(float minInclusive, float maxInclusive) {
    float t = Value();
    return minInclusive + (maxInclusive - minInclusive) * t;
}

void Random::InitState(uint32_t seed) {
    Engine::Get().random.Seed(seed);
}
int Random::Range(int a, int b) {
    return Engine::Get().random.Range(a, b);
}
float Random::Range(float a, float b) {
    return Engine::Get().random.Range(a, b);
}
float Random::Value() {
    return Engine::Get().random.Value();
}
uint32_t Random::NextUInt() {
    return Engine::Get().random.Next();
}

}  // namespace engine
