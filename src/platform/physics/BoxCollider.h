// Box collider: size and centre in the object's own units, trigger flag, world bounds.
// The ground under the block is a plain BoxCollider too: a large, thin box (say
// 1000 x 1 x 1000, its top face at ground height) on the object the game places there.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class FieldReader;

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
  // A disabled collider is in no query and no contact, like one on an inactive object.
  bool Enabled() const { return enabled_; }
  void SetSize(const Vec3& s);
  void SetCenter(const Vec3& c);
  void SetTrigger(bool t);
  void SetEnabled(bool e);
  // Axis-aligned world box around the collider (object's scale and rotation included).
  Bounds WorldBounds() const;

  // Content fields: size, center, isTrigger, enabled. An object with a mesh and no
  // size in content gets a collider fitted to the mesh when it is created.
  void Load(FieldReader& r);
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
  bool enabled_ = true;
  bool sizeSet_ = false;
};

}  // namespace platform
