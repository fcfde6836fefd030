/*
 * Defines a small tagged value: a kind, a primitive type and 64 bits of payload. The Of overloads
 * pack a C++ value into the bits, and Get unpacks it after comparing the stored type with the one
 * PrimitiveOf gives for T. Decimals and nodes hold an index in the payload instead of the data
 * itself.
 */
#pragma once
// The values a member or array slot can hold: null, a primitive, or a reference to a node of the
// document. A Value is 16 bytes and trivially copyable so that arrays of them stay cheap.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace engine::nrbf {

// The stream's PrimitiveTypeEnum numbers; 4 is unused in the format.
enum class PrimitiveType : uint8_t {
    BOOLEAN = 1,
    BYTE = 2,
    CHAR = 3,
    DECIMAL = 5,
    DOUBLE = 6,
    INT16 = 7,
    INT32 = 8,
    INT64 = 9,
    SBYTE = 10,
    SINGLE = 11,
    TIMESPAN = 12,
    DATETIME = 13,
    UINT16 = 14,
    UINT32 = 15,
    UINT64 = 16,
};

bool IsValidPrimitiveType(uint8_t code);
std::string_view PrimitiveTypeName(PrimitiveType type);  // "Int32", "DateTime", ...
std::optional<PrimitiveType> PrimitiveTypeFromName(std::string_view name);
std::string_view PrimitiveSystemName(PrimitiveType type);  // "System.Int32", ...

enum class DateTimeKind : uint8_t { UNSPECIFIED = 0, UTC = 1, LOCAL = 2, LOCAL_AMBIGUOUS = 3 };

// The raw 64-bit form the save files keep: ticks in bits 0-61, kind in bits 62-63. Kept raw so
// a value survives a round trip bit for bit, without any time-zone conversion.
struct DateTime {
    // FromTicks does not enforce this limit; it just trims to 62 bits.
    static constexpr int64_t MAX_TICKS = 3155378975999999999;  // 9999-12-31T23:59:59.9999999
    uint64_t raw = 0;

    // The mask keeps high tick bits, such as those of a negative number, from spilling into the
    // kind. Five ticks with UTC give 0x4000000000000005.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind) {
        return DateTime{(static_cast<uint64_t>(ticks) & 0x3FFFFFFFFFFFFFFFull) |
                        (static_cast<uint64_t>(kind) << 62)};
    }
    // With the kind bits masked off, the result is never negative.
    int64_t Ticks() const { return static_cast<int64_t>(raw & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind Kind() const { return static_cast<DateTimeKind>(raw >> 62); }
    // Compares the raw form, so equal ticks with different kinds are unequal.
    bool operator==(const DateTime&) const = default;
};

// Unlike DateTime, all 64 bits are a signed count, so negative spans are kept.
struct TimeSpan {
    int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};

using NodeId = uint32_t;

// bits_ means something only together with kind_ and type_. The factories for narrow types leave
// the unused high bits zero, which the memberwise equality relies on.
class Value {
  public:
    enum class Kind : uint8_t { NULL_VALUE, PRIMITIVE, NODE };

    Value() = default;
    static Value Node(NodeId node) { return Value(Kind::NODE, PrimitiveType{}, node); }
    // Stores the bits unchecked. A caller must zero-extend narrow values, or the result will
    // differ from the same number made by Of.
    static Value Raw(PrimitiveType type, uint64_t bits) {
        return Value(Kind::PRIMITIVE, type, bits);
    }
    // Decimals are kept as text in the document (Document::decimals); the value holds the index.
    static Value Decimal(uint32_t textIndex) { return Raw(PrimitiveType::DECIMAL, textIndex); }

    static Value Of(bool v) { return Raw(PrimitiveType::BOOLEAN, v ? 1 : 0); }
    static Value Of(uint8_t v) { return Raw(PrimitiveType::BYTE, v); }
    // Signed values go through the unsigned type of the same width to avoid sign extension: -1 is
    // stored as 0xFF, not as 64 set bits.
    static Value Of(int8_t v) { return Raw(PrimitiveType::SBYTE, static_cast<uint8_t>(v)); }
    static Value Of(char16_t v) { return Raw(PrimitiveType::CHAR, v); }
    static Value Of(int16_t v) { return Raw(PrimitiveType::INT16, static_cast<uint16_t>(v)); }
    static Value Of(uint16_t v) { return Raw(PrimitiveType::UINT16, v); }
    static Value Of(int32_t v) { return Raw(PrimitiveType::INT32, static_cast<uint32_t>(v)); }
    static Value Of(uint32_t v) { return Raw(PrimitiveType::UINT32, v); }
    static Value Of(int64_t v) { return Raw(PrimitiveType::INT64, static_cast<uint64_t>(v)); }
    static Value Of(uint64_t v) { return Raw(PrimitiveType::UINT64, v); }
    // Copies the bit pattern instead of converting the number, so 1.0f is stored as 0x3F800000.
    static Value Of(float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return Raw(PrimitiveType::SINGLE, b);
    }
    static Value Of(double v) {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        return Raw(PrimitiveType::DOUBLE, b);
    }
    static Value Of(DateTime v) { return Raw(PrimitiveType::DATETIME, v.raw); }
    static Value Of(TimeSpan v) {
        return Raw(PrimitiveType::TIMESPAN, static_cast<uint64_t>(v.ticks));
    }

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::NULL_VALUE; }
    bool IsPrimitive() const { return kind_ == Kind::PRIMITIVE; }
    bool IsNode() const { return kind_ == Kind::NODE; }
    // Meaningful for primitives; null and node values carry a zero that matches no enumerator.
    PrimitiveType Type() const { return type_; }
    uint64_t Bits() const { return bits_; }
    // Does not check the kind. Test IsNode first, since a primitive would return its low 32 bits
    // as if they were a node id.
    NodeId GetNode() const { return static_cast<NodeId>(bits_); }

    // The primitive as T when it has exactly T's stream type; nullopt otherwise.
    template <typename T>
    std::optional<T> Get() const;

    // Equality is by bits: 0.0 and -0.0 differ, while two NaNs with the same pattern are equal.
    // Decimals compare by text index, not by text.
    bool operator==(const Value&) const = default;

  private:
    Value(Kind kind, PrimitiveType type, uint64_t bits) : kind_(kind), type_(type), bits_(bits) {}

    Kind kind_ = Kind::NULL_VALUE;
    PrimitiveType type_{};
    uint64_t bits_ = 0;
};

// Left undefined on purpose of the lookup: Get with a type that has no specialization below does
// not compile. DECIMAL has none, so its index is read through Bits.
template <typename T>
struct PrimitiveOf;
template <>
struct PrimitiveOf<bool> {
    static constexpr PrimitiveType TYPE = PrimitiveType::BOOLEAN;
};
template <>
struct PrimitiveOf<uint8_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::BYTE;
};
template <>
struct PrimitiveOf<int8_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::SBYTE;
};
template <>
struct PrimitiveOf<char16_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::CHAR;
};
template <>
struct PrimitiveOf<int16_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::INT16;
};
template <>
struct PrimitiveOf<uint16_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::UINT16;
};
template <>
struct PrimitiveOf<int32_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::INT32;
};
template <>
struct PrimitiveOf<uint32_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::UINT32;
};
template <>
struct PrimitiveOf<int64_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::INT64;
};
template <>
struct PrimitiveOf<uint64_t> {
    static constexpr PrimitiveType TYPE = PrimitiveType::UINT64;
};
template <>
struct PrimitiveOf<float> {
    static constexpr PrimitiveType TYPE = PrimitiveType::SINGLE;
};
template <>
struct PrimitiveOf<double> {
    static constexpr PrimitiveType TYPE = PrimitiveType::DOUBLE;
};
template <>
struct PrimitiveOf<DateTime> {
    static constexpr PrimitiveType TYPE = PrimitiveType::DATETIME;
};
template <>
struct PrimitiveOf<TimeSpan> {
    static constexpr PrimitiveType TYPE = PrimitiveType::TIMESPAN;
};

template <typename T>
std::optional<T> Value::Get() const {
    // No widening takes place: an INT32 value read as int64_t gives nullopt. Null and node values
    // end here too.
    if (kind_ != Kind::PRIMITIVE || type_ != PrimitiveOf<T>::TYPE) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<T, bool>) {
        return bits_ != 0;
    } else if constexpr (std::is_same_v<T, float>) {
        // The pattern sits in the low 32 bits, so it is narrowed before the copy; copying four
        // bytes straight from bits_ would depend on byte order.
        uint32_t b = static_cast<uint32_t>(bits_);
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    } else if constexpr (std::is_same_v<T, double>) {
        double d;
        std::memcpy(&d, &bits_, 8);
        return d;
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return DateTime{bits_};
    } else if constexpr (std::is_same_v<T, TimeSpan>) {
        return TimeSpan{static_cast<int64_t>(bits_)};
    } else {
        // Narrowing restores the sign that Of folded away: 0xFF read as int8_t is -1 again.
        return static_cast<T>(bits_);
    }
}

}  // namespace engine::nrbf
