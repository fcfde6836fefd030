#pragma once
// 128-bit GUIDs (random, version 4), printed in the usual 8-4-4-4-12 form. The generator can
// be seeded so that headless runs make the same GUIDs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Guid {
    std::array<uint8_t, 16> bytes{};

    static Guid NewGuid();
    static Guid Empty() { return Guid{}; }
    static std::optional<Guid> Parse(std::string_view text);
    static void Seed(uint64_t seed);
    static void Unseed();  // back to system entropy

    bool IsEmpty() const;
    std::string ToString() const;
    bool operator==(const Guid&) const = default;
    auto operator<=>(const Guid&) const = default;
};

}  // namespace engine
