/*
 * Carries either an outcome or the reason it failed, to be tested with Ok() or in a condition
 * before either side is read. The general form keeps both in one variant, while the form for void
 * keeps an error beside a flag.
 */
#pragma once
// A small expected-like value: either a T or an Error. Modules return these across their
// boundaries instead of throwing.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Error {
    std::string message;
};

template <typename T, typename E = Error>
class Result {
  public:
    // The constructor picks the side by index, so no conversion between the types can choose the
    // wrong one. Both are implicit, which lets a function return a plain value or an error.
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return data_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    T& Value() & {
        assert(Ok());
        return std::get<0>(data_);
    }
    const T& Value() const& {
        assert(Ok());
        return std::get<0>(data_);
    }
    // Lets a temporary's value be moved out; the reference dies with the temporary, so store the
    // value itself.
    T&& Value() && {
        assert(Ok());
        return std::get<0>(std::move(data_));
    }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() { return Value(); }
    const T& operator*() const { return Value(); }

    const E& GetError() const {
        assert(!Ok());
        return std::get<1>(data_);
    }

  private:
    std::variant<T, E> data_;
};

// Result of an operation that produces no value.
template <typename E>
class Result<void, E> {
  public:
    // Success is the default, so `return {};` reports it.
    Result() = default;
    Result(E error) : error_(std::move(error)), ok_(false) {}

    bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const E& GetError() const {
        assert(!ok_);
        return error_;
    }

  private:
    E error_{};
    bool ok_ = true;
};

using Status = Result<void>;

inline Error MakeError(std::string message) {
    return Error{std::move(message)};
}

}  // namespace engine
