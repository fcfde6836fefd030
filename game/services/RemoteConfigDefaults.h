#pragma once
// The built-in default of every remote-configuration key, in the order the defaults are built.
// Integer keys are read as 64-bit integers, number keys as doubles, text keys as strings.
// Number keys carry their valid range; a text key's value is at most MAX_TEXT bytes.

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <variant>

namespace pigmora {

class RemoteConfigDefaults {
  public:
    enum class Kind { INTEGER, NUMBER, TEXT };

    struct Entry {
        std::string_view key;
        std::variant<int64_t, double, std::string_view> value;
        // Numbers: the valid range of a fetched value. Outside it the default answers (logged
        // once), or, for a clamped key such as a volume, the nearest bound.
        double min = -std::numeric_limits<double>::infinity();
        double max = std::numeric_limits<double>::infinity();
        bool clamped = false;

        Kind GetKind() const { return static_cast<Kind>(value.index()); }
    };

    static constexpr size_t MAX_TEXT = 10'000;

    static std::span<const Entry> All();
    // The key's entry, or none for a key without a default.
    static const Entry* Find(std::string_view key);
};

}  // namespace pigmora
