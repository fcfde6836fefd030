#pragma once
// Hand-made streams for reader tests: each call appends the bytes of one field or record.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace pigtest {

class StreamBuilder {
  public:
    StreamBuilder& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    StreamBuilder& I32(int32_t v) { return Raw(&v, 4); }
    StreamBuilder& I64(int64_t v) { return Raw(&v, 8); }
    StreamBuilder& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    // LengthPrefixedString.
    StreamBuilder& Str(std::string_view s) {
        auto n = static_cast<uint32_t>(s.size());
        while (n >= 0x80) {
            U8(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        U8(static_cast<uint8_t>(n));
        return Raw(s.data(), s.size());
    }
    StreamBuilder& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    StreamBuilder& Library(int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
    StreamBuilder& End() { return U8(11); }
    // ClassWithMembersAndTypes whose members are all Int32; the values follow.
    StreamBuilder& IntClass(int32_t id, std::string_view name,
                            std::vector<std::string_view> members, int32_t library) {
        U8(5).I32(id).Str(name).I32(static_cast<int32_t>(members.size()));
        for (auto m : members) {
            Str(m);
        }
        for (size_t i = 0; i < members.size(); ++i) {
            U8(0);
        }
        for (size_t i = 0; i < members.size(); ++i) {
            U8(8);
        }
        return I32(library);
    }
    // ClassWithMembersAndTypes with one member of BinaryType Object; its value record follows.
    StreamBuilder& ObjectClass(int32_t id, std::string_view name, int32_t library) {
        return U8(5).I32(id).Str(name).I32(1).Str("next").U8(2).I32(library);
    }
    StreamBuilder& Ref(int32_t id) { return U8(9).I32(id); }

    std::vector<uint8_t> bytes;
};

}  // namespace pigtest
