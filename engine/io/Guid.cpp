/*
 * Makes, prints and parses GUIDs. New ones come from one process-wide generator behind a mutex, so
 * a seed fixes the whole sequence that follows it, whichever callers draw from it. ToString and
 * Parse use the same byte order and undo each other.
 */
#include "engine/io/Guid.h"

#include <mutex>
#include <random>

namespace engine {
namespace {
struct GuidState {
    std::mutex mutex;
    std::mt19937_64 rng{std::random_device{}()};
};
GuidState& State() {
    static GuidState s;
    return s;
}
int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

Guid Guid::NewGuid() {
    Guid g;
    {
        std::lock_guard lock(State().mutex);
        // Both draws happen under one lock, so threads cannot split a pair and a seeded run yields
        // the same set of GUIDs.
        uint64_t a = State().rng(), b = State().rng();
        for (int i = 0; i < 8; ++i) {
            g.bytes[i] = static_cast<uint8_t>(a >> (8 * i));
            g.bytes[8 + i] = static_cast<uint8_t>(b >> (8 * i));
        }
    }
    // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10: 0xAB turns into
    // 0x4B, and 0xFF into 0xBF. A new GUID is therefore never empty.
    g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0F) | 0x40);  // version 4
    g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);  // RFC variant
    return g;
}

void Guid::Seed(uint64_t seed) {
    std::lock_guard lock(State().mutex);
    State().rng.seed(seed);
}

void Guid::Unseed() {
    std::lock_guard lock(State().mutex);
    State().rng.seed(std::random_device{}());
}

bool Guid::IsEmpty() const {
    for (uint8_t b : bytes) {
        if (b != 0)
            return false;
    }
    return true;
}

std::string Guid::ToString() const {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes land at text positions 8, 13, 18 and 23, where Parse looks for
        // them.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            s.push_back('-');
        }
        s.push_back(digits[bytes[i] >> 4]);
        s.push_back(digits[bytes[i] & 0xF]);
    }
    return s;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    // Braces are accepted only as a pair around the full 36 characters.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return std::nullopt;
    }
    Guid g;
    int out = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        // Each group has an even number of digits, so a pair never straddles a dash and the last
        // one ends at index 35, inside the text. Either letter case passes, and the version bits
        // are not checked.
        int hi = Hex(text[i]), lo = Hex(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        g.bytes[out++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

}  // namespace engine
