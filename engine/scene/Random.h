#pragma once
// The shared seedable random source (xorshift128). Headless runs seed it, so the same seed
// gives the same game.

#include <cstdint>

namespace engine {

class Random {
  public:
    static void InitState(uint32_t seed);
    // Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Real number in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Real number in [0, 1].
    static float Value();
    static uint32_t NextUInt();
};

// The generator itself, for code that wants a stream of its own.
class XorShift128 {
  public:
    explicit XorShift128(uint32_t seed = 0) { Seed(seed); }
    void Seed(uint32_t seed);
    // Inline: a kept particle stream draws the numbers of every particle it never shows.
    uint32_t Next() {
        const uint32_t t = x_ ^ (x_ << 11);
        x_ = y_;
        y_ = z_;
        z_ = w_;
        w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
        return w_;
    }
    int Range(int minInclusive, int maxExclusive);
    float Range(float minInclusive, float maxInclusive);
    float Value();

  private:
    uint32_t x_ = 0, y_ = 0, z_ = 0, w_ = 0;
};

}  // namespace engine
