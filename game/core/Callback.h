#pragma once
// A (target object, handler) pair that can be compared, as the event bus needs for
// unsubscribing: two callbacks are equal when they name the same target and the same handler.
//
//   auto cb = Callback<int>::Of<&HudScore::OnScore>(&hud);   // member function
//   auto fn = Callback<int>::Of<&FreeHandler>();              // free function, no target

#include <utility>

namespace pigmora {

template <typename... Args>
class Callback {
  public:
    using Thunk = void (*)(void*, Args...);

    Callback() = default;

    template <auto Method, typename T>
    static Callback Of(T* target) {
        return Callback(static_cast<void*>(target), &MemberThunk<Method, T>);
    }
    template <void (*Function)(Args...)>
    static Callback Of() {
        return Callback(nullptr, &FunctionThunk<Function>);
    }

    void operator()(Args... args) const {
        if (thunk_ != nullptr) {
            thunk_(target_, args...);
        }
    }
    explicit operator bool() const { return thunk_ != nullptr; }
    const void* Target() const { return target_; }
    bool operator==(const Callback& o) const = default;

  private:
    Callback(void* target, Thunk thunk) : target_(target), thunk_(thunk) {}

    template <auto Method, typename T>
    static void MemberThunk(void* target, Args... args) {
        (static_cast<T*>(target)->*Method)(args...);
    }
    template <void (*Function)(Args...)>
    static void FunctionThunk(void*, Args... args) {
        Function(args...);
    }

    void* target_ = nullptr;
    Thunk thunk_ = nullptr;
};

}  // namespace pigmora
