// The bytes of a stream being written, through a cursor into a buffer grown ahead of them, so
// that a value costs one bounds check and one store. Both writers emit through it: the one
// that writes a document and the one that writes the stored records straight to bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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
