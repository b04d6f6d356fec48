// Box collider: size and centre in the object's own units, trigger flag, world bounds.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

// Implemented by components that know their object's mesh bounds (the mesh renderer),
// so a collider added to a modelled object fits it.
class LocalBoundsSource {
 public:
  virtual ~LocalBoundsSource() = default;
  virtual bool LocalMeshBounds(Bounds& out) const = 0;
};

class BoxCollider : public Component {
 public:
  Vec3 Size() const { return size_; }
  Vec3 Center() const { return center_; }
  bool IsTrigger() const { return trigger_; }
  void SetSize(const Vec3& s);
  void SetCenter(const Vec3& c);
  void SetTrigger(bool t);
  // Axis-aligned world box around the collider (object's scale and rotation included).
  Bounds WorldBounds() const;

  void OnCreate() override;
  void OnDestroyed() override;
  void OnOwnTransformChanged() override;
  void OnHierarchyChanged() override;
  void OnActiveChanged(bool active) override;

  // Physics world bookkeeping.
  int slot = -1;

 private:
  Vec3 size_{1.0f};
  Vec3 center_{0.0f};
  bool trigger_ = false;
  bool sizeSet_ = false;
};

}  // namespace platform
