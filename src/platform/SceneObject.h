// A node of the scene: name, placement, parent and ordered children, layer, active
// flag and components. The Scene owns every object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace platform {

class Scene;

namespace detail {
// dynamic_cast<T*> of a component, remembered per most-derived type (and place of the
// component in it): those alone decide the answer, null or the T at a fixed offset, while
// dynamic_cast walks the class tree anew on each call, which is slow in the browser
// build's C++ library and is asked of every component of many objects each frame.
template <class T>
T* ComponentAs(Component* c) {
  struct Known {
    const std::type_info* type;
    std::intptr_t top;  // the component's offset in its whole object
    bool is;
    std::intptr_t offset;  // the T's offset from the component
  };
  thread_local std::vector<Known> known;
  const std::type_info* type = &typeid(*c);
  const auto at = reinterpret_cast<std::intptr_t>(c);
  const std::intptr_t top = at - reinterpret_cast<std::intptr_t>(dynamic_cast<void*>(c));
  for (const Known& k : known)
    if (k.type == type && k.top == top) return k.is ? reinterpret_cast<T*>(at + k.offset) : nullptr;
  T* t = dynamic_cast<T*>(c);
  known.push_back({type, top, t != nullptr, t ? reinterpret_cast<std::intptr_t>(t) - at : 0});
  return t;
}
}  // namespace detail

class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  Scene& GetScene() const { return *scene_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  bool IsDestroyed() const { return destroyed_; }

  // --- placement ---
  const Vec3& LocalPosition() const { return localPosition_; }
  const Quat& LocalRotation() const { return localRotation_; }
  const Vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalPose(const Vec3& p, const Quat& q, const Vec3& s);
  // The physics world's write of a body's pose: no component is told (the only ones that
  // listen to their own object's moves are the body and its collider, which would ignore it).
  void SetLocalPlacementFromBody(const Vec3& p, const Quat& q);

  Vec3 Position() const;  // world
  Quat Rotation() const;  // world
  Vec3 LossyScale() const;
  const Mat4& LocalToWorld() const;
  Mat4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);
  void SetPositionAndRotation(const Vec3& world, const Quat& rot);
  // Turns about the object's own axes by the given Euler degrees (local space).
  void RotateLocal(const Vec3& eulerDegrees);
  Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
  Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
  Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
  // Increments whenever the world matrix is recomputed; lets caches see movement.
  std::uint64_t WorldVersion() const {
    LocalToWorld();
    return worldVersion_;
  }

  // --- hierarchy ---
  SceneObject* Parent() const { return parent_; }
  // Moves under `parent` (nullptr: top level), appended as its last child. With
  // keepWorld the object stays where it is on screen; otherwise its local placement is kept.
  void SetParent(SceneObject* parent, bool keepWorld = true);
  const std::vector<SceneObject*>& Children() const { return children_; }
  std::size_t ChildCount() const { return children_.size(); }
  SceneObject* Child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  std::size_t SiblingIndex() const;
  bool IsAncestorOf(const SceneObject* o) const;
  // First descendant (depth first) with this name, or a path "a/b/c" of child names.
  SceneObject* Find(const std::string& pathOrName) const;

  // --- layer and activity ---
  int Layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // --- components ---
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = detail::ComponentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const;  // this object first, then descendants depth first
  template <class T>
  std::vector<T*> GetComponentsInChildren() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  const std::shared_ptr<detail::LifeAnchor>& Anchor() const { return anchor_; }

 private:
  friend class Scene;
  explicit SceneObject(Scene& scene, std::string name);
  void MarkWorldDirty();
  void UpdateWorld() const;
  void RefreshActiveInHierarchy(bool parentActive);
  void NotifyOwnTransform();
  // Takes this object out of its parent's children in O(1) when it is the last child
  // (what the clear and the trash box do, child after child).
  void DetachFromParent();
  void AttachComponent(std::unique_ptr<Component> c, bool tick, bool late, bool first, bool ownTransform);

  Scene* scene_;
  std::string name_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1.0f};
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  std::size_t sceneIndex_ = 0;
  mutable std::size_t siblingIndex_ = 0;  // place in the parent's children_, or after it (see SiblingIndex)

  mutable bool worldDirty_ = true;
  mutable Mat4 world_{1.0f};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 lossyScale_{1.0f};
  mutable std::uint64_t worldVersion_ = 0;
  mutable std::uint64_t parentVersion_ = 0;  // the parent's worldVersion_ world_ was made from

  std::vector<std::unique_ptr<Component>> components_;
  // The components that override OnOwnTransformChanged, in the same order: a pose set
  // every frame (a shrinking cube) calls those alone, not every component's empty hook.
  std::vector<Component*> transformListeners_;
  std::shared_ptr<detail::LifeAnchor> anchor_ = std::make_shared<detail::LifeAnchor>();
};

}  // namespace platform

#include "platform/Scene.h"

namespace platform {

namespace detail {
template <class... R>
void AddRequired(SceneObject& o, Requires<R...>) {
  ((o.GetComponent<R>() ? void() : void(o.AddComponent<R>())), ...);
}
}  // namespace detail

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  if constexpr (requires { typename T::RequiredComponents; })
    detail::AddRequired(*this, typename T::RequiredComponents{});
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = owned.get();
  AttachComponent(std::move(owned), ComponentHooks<T>::tick, ComponentHooks<T>::lateTick,
                  ComponentHooks<T>::firstFrame, ComponentHooks<T>::ownTransform);
  return raw;
}

template <class T>
T* SceneObject::GetComponentInChildren() const {
  if (auto* t = GetComponent<T>()) return t;
  for (auto* c : children_)
    if (auto* t = c->GetComponentInChildren<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->IsDestroyed())
      if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
  for (auto* ch : children_) {
    auto sub = ch->GetComponentsInChildren<T>();
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

}  // namespace platform
