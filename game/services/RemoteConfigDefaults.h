#pragma once
// The built-in default of every remote-configuration key, in the order the defaults are built.
// Integer keys are read as 64-bit integers, number keys as doubles, text keys as strings.

#include <cstdint>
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

        Kind GetKind() const { return static_cast<Kind>(value.index()); }
    };

    static std::span<const Entry> All();
    // The key's entry, or none for a key without a default.
    static const Entry* Find(std::string_view key);
};

}  // namespace pigmora
