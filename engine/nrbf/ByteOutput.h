// The bytes of a stream being written, through a cursor into a buffer grown ahead of them, so
// that a value costs one bounds check and one store. Both writers emit through it: the one
// that writes a document and the one that writes the stored records straight to bytes. The
// pieces of the stream both write the same way (strings, runs of nulls, the type information
// after a BinaryTypeEnum) are here once, so that the two cannot drift apart byte by byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/nrbf/Document.h"
#include "engine/nrbf/Records.h"

namespace engine::nrbf::detail {

class ByteOutput {
  public:
    // Room for `n` more bytes at the cursor; Advance(n) takes them.
    [[gnu::always_inline]] uint8_t* Room(size_t n) {
        if (static_cast<size_t>(end_ - cursor_) < n) [[unlikely]] {
            Grow(n);
        }
        return cursor_;
    }
    void Advance(size_t n) { cursor_ += n; }
    size_t Written() const { return static_cast<size_t>(cursor_ - out_.data()); }
    void Byte(uint8_t b) {
        *Room(1) = b;
        cursor_ += 1;
    }
    void Int32(int32_t v) {
        std::memcpy(Room(4), &v, 4);
        cursor_ += 4;
    }
    void Raw(const void* p, size_t n) {
        if (n != 0) {
            std::memcpy(Room(n), p, n);
            cursor_ += n;
        }
    }

    // A LengthPrefixedString: a 7-bit length, then the bytes. False, and nothing written, when
    // the text is not UTF-8 (.NET's reader would refuse it).
    bool LengthPrefixed(std::string_view s) {
        if (!IsValidUtf8(s)) [[unlikely]] {
            return false;
        }
        auto length = static_cast<uint32_t>(s.size());
        uint8_t* p = Room(5 + s.size());
        while (length >= 0x80) {
            *p++ = static_cast<uint8_t>(length | 0x80);
            length >>= 7;
        }
        *p++ = static_cast<uint8_t>(length);
        std::memcpy(p, s.data(), s.size());
        cursor_ = p + s.size();
        return true;
    }

    // Several nulls in a row of an array, in the shortest record that holds them.
    void NullRun(size_t count) {
        if (count == 1) {
            Byte(OBJECT_NULL);
        } else if (count < 256) {
            Byte(OBJECT_NULL_MULTIPLE_256);
            Byte(static_cast<uint8_t>(count));
        } else {
            Byte(OBJECT_NULL_MULTIPLE);
            Int32(static_cast<int32_t>(count));
        }
    }

    // What follows a member's or array item's BinaryTypeEnum: the primitive type, the system
    // class's name, or the class's name and its library's id (`libraryIdOf(library)`, asked
    // for class types only). False when a name is not UTF-8.
    template <typename LibraryIdOf>
    bool TypeExtra(const TypeInfo& type, LibraryIdOf&& libraryIdOf) {
        switch (type.binaryType) {
            case BinaryType::PRIMITIVE:
            case BinaryType::PRIMITIVE_ARRAY:
                Byte(static_cast<uint8_t>(type.primitive));
                return true;
            case BinaryType::SYSTEM_CLASS:
                return LengthPrefixed(type.className);
            case BinaryType::CLASS:
                if (!LengthPrefixed(type.className)) {
                    return false;
                }
                Int32(libraryIdOf(type.library));
                return true;
            default:
                return true;
        }
    }

  protected:
    // Starts over with room for about `expected` bytes, so that a typical file seldom grows.
    void Reserve(size_t expected) {
        out_.resize(std::max<size_t>(expected, 1));
        cursor_ = out_.data();
        end_ = out_.data() + out_.size();
    }
    // The bytes written, cut to size; nothing more is written after.
    std::vector<uint8_t> TakeOutput() {
        out_.resize(Written());
        cursor_ = end_ = nullptr;
        return std::move(out_);
    }

    uint8_t* cursor_ = nullptr;  // the next byte of out_ to write

  private:
    [[gnu::noinline]] void Grow(size_t n) {
        size_t used = Written();
        out_.resize(std::max(out_.size() * 2, used + n));
        cursor_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    std::vector<uint8_t> out_;
    uint8_t* end_ = nullptr;
};

}  // namespace engine::nrbf::detail
