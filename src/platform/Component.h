// Base of every behaviour or data block attached to a SceneObject.
#pragma once

#include <memory>

#include "platform/Ref.h"
#include "platform/Sequence.h"

namespace platform {

class SceneObject;
class Scene;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject& Object() const { return *object_; }
  Scene& GetScene() const;
  bool IsDestroyed() const { return destroyed_; }

  // Starts a sequence owned by this component; its first step runs before this returns.
  SequenceRef StartSequence(Sequence seq);

  // Hooks. The scene detects at AddComponent time which of them a class overrides, so
  // components without per-frame work (colliders, cube records) cost nothing per frame.
  virtual void OnCreate() {}      // when added, or once its template is instantiated
  virtual void OnFirstFrame() {}  // before its first frame tick
  virtual void Tick() {}          // every frame while its object is active
  virtual void LateTick() {}      // after the frame's sequences
  virtual void OnDestroyed() {}   // when it or its object is destroyed

  // Engine notifications (platform components use these; game components rarely need them).
  virtual void OnOwnTransformChanged() {}  // this object's own placement was set
  virtual void OnHierarchyChanged() {}     // this object's parent changed
  virtual void OnActiveChanged(bool /*activeInHierarchy*/) {}

  const std::shared_ptr<detail::LifeAnchor>& Anchor() const { return anchor_; }

 private:
  friend class SceneObject;
  friend class Scene;
  SceneObject* object_ = nullptr;
  bool destroyed_ = false;
  bool createdHookRun_ = false;
  bool firstFrameDone_ = false;
  std::shared_ptr<detail::LifeAnchor> anchor_ = std::make_shared<detail::LifeAnchor>();
};

// A component class that needs others declares `using RequiredComponents = Requires<A, B>;`
// and AddComponent adds those first when the object lacks them.
template <class... R>
struct Requires {};

// Which hooks a component class overrides, found from the member pointer types: an
// override declared in T (or a base between T and Component) changes the class type.
template <class T>
struct ComponentHooks {
  static constexpr bool tick = !std::is_same_v<decltype(&T::Tick), void (Component::*)()>;
  static constexpr bool lateTick = !std::is_same_v<decltype(&T::LateTick), void (Component::*)()>;
  static constexpr bool firstFrame =
      !std::is_same_v<decltype(&T::OnFirstFrame), void (Component::*)()>;
  static constexpr bool ownTransform =
      !std::is_same_v<decltype(&T::OnOwnTransformChanged), void (Component::*)()>;
};

}  // namespace platform
