/*
 * Checks and converts raw text bytes. IsValidUtf8 is the base: DecodeUtf8Char hands it the bytes
 * of one character before combining their bits, and AppendUtf8 does the reverse conversion.
 * IsValidDecimalText stands apart and works on plain characters. The functions keep no state
 * between calls.
 */
#include "engine/nrbf/Records.h"

#include <cstring>

namespace engine::nrbf::detail {

bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // ASCII 32 and then 8 bytes at a time: names and most texts are plain ASCII.
        while (n - i >= 32) {
            uint64_t w[4];
            std::memcpy(w, s + i, 32);
            // A byte is ASCII when its top bit is clear, so one test on the OR covers all 32
            // bytes. On a hit, i stays at the block's start and the slower steps below find the
            // exact byte.
            if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) != 0) {
                break;
            }
            i += 32;
        }
        while (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ull) != 0) {
                break;
            }
            i += 8;
        }
        // The fast loops can consume the whole text; without this check s[i] would read past its
        // end.
        if (i >= n) {
            break;
        }
        uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // min is the smallest code point that needs len bytes. C0 80 decodes to 0, below 0x80, and
        // is refused as overlong.
        size_t len;
        uint32_t cp;
        uint32_t min;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (n - i < len) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // ED A0 80 is well formed bit by bit but yields 0xD800, a surrogate, so it fails here.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

size_t DecodeUtf8Char(const uint8_t* data, size_t size, char16_t& out) {
    if (size == 0) {
        return 0;
    }
    // Four-byte leads map to 0 because their code points don't fit in one UTF-16 unit.
    size_t len = data[0] < 0x80             ? 1
                 : (data[0] & 0xE0) == 0xC0 ? 2
                 : (data[0] & 0xF0) == 0xE0 ? 3
                                            : 0;
    if (len == 0 || len > size) {
        return 0;
    }
    std::string_view text(reinterpret_cast<const char*>(data), len);
    if (!IsValidUtf8(text)) {
        return 0;
    }
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
    uint32_t cp = len == 1 ? data[0]
                  : len == 2
                      ? ((data[0] & 0x1Fu) << 6) | (data[1] & 0x3Fu)
                      : ((data[0] & 0x0Fu) << 12) | ((data[1] & 0x3Fu) << 6) | (data[2] & 0x3Fu);
    out = static_cast<char16_t>(cp);
    return len;
}

void AppendUtf8(std::string& out, char16_t c) {
    uint32_t cp = c;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidDecimalText(std::string_view text) {
    constexpr std::string_view MAX_INTEGER = "79228162514264337593543950335";
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    size_t dot = text.find('.');
    std::string_view integer = text.substr(0, dot);
    std::string_view fraction =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Both "1." and ".5" are refused: a dot needs digits on each side.
    if (integer.empty() || (dot != std::string_view::npos && fraction.empty()) ||
        fraction.size() > 28) {
        return false;
    }
    // A second dot lands in fraction and fails the digit test.
    for (std::string_view part : {integer, fraction}) {
        for (char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
    }
    // Leading zeros must go first, since the length stands for magnitude below. At equal length,
    // text order is numeric order.
    while (integer.size() > 1 && integer.front() == '0') {
        integer.remove_prefix(1);
    }
    return integer.size() < MAX_INTEGER.size() ||
           (integer.size() == MAX_INTEGER.size() && integer <= MAX_INTEGER);
}

}  // namespace engine::nrbf::detail
