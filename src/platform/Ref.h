// Non-owning references to scene objects and components that read as absent once
// their target is destroyed (the memory itself is freed at the end of the frame).
#pragma once

#include <memory>
#include <type_traits>

namespace platform {

class SceneObject;
class Component;

namespace detail {
template <class T>
struct BaseOfImpl {
  using type = std::conditional_t<std::is_base_of_v<Component, T>, Component, SceneObject>;
};
// Shared by the target and every reference to it; the target clears it when destroyed.
struct LifeAnchor {
  void* target = nullptr;
};
}  // namespace detail

// Component or SceneObject, whichever T is; resolved only where T is complete.
template <class T>
using BaseOf = typename detail::BaseOfImpl<T>::type;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {
    if (p) anchor_ = static_cast<BaseOf<T>*>(p)->Anchor();
  }
  template <class U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const {
    if (!anchor_ || !anchor_->target) return nullptr;
    return static_cast<T*>(static_cast<BaseOf<T>*>(anchor_->target));
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() { anchor_.reset(); }
  // Two references are equal when they name the same live target (or both none).
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  std::shared_ptr<detail::LifeAnchor> anchor_;
};

}  // namespace platform
