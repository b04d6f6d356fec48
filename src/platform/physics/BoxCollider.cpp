/*
 * Keeps a box's size, centre and flags and tells the scene's physics world when they or the
 * object's transform change. OnCreate fits the box to a mesh if no size was set, then registers
 * it; from then on changes only mark it dirty, and OnDestroyed unregisters it.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

namespace {
// A flat or broken mesh still gets a collider the player can hit.
float UsableExtent(float v) { return std::isfinite(v) && v > 0.0f ? v : 1.0f; }
}  // namespace

void BoxCollider::SetSize(const Vec3& s) {
  // Set before the comparison: asking for the default size of 1 changes nothing, yet must still
  // stop OnCreate from fitting the mesh.
  sizeSet_ = true;
  if (s == size_) return;
  size_ = s;
  // slot starts at -1, so changes made before registration mark nothing.
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

void BoxCollider::SetCenter(const Vec3& c) {
  if (c == center_) return;
  center_ = c;
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

void BoxCollider::SetTrigger(bool t) {
  if (t == trigger_) return;
  trigger_ = t;
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

void BoxCollider::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

Bounds BoxCollider::WorldBounds() const {
  return Bounds::FromCenterSize(center_, size_).Transformed(Object().LocalToWorld());
}

void BoxCollider::OnCreate() {
  if (!sizeSet_) {
    for (auto& c : Object().Components()) {
      if (c->IsDestroyed()) continue;
      const auto* source = dynamic_cast<const LocalBoundsSource*>(c.get());
      Bounds b;
      // The first live component that yields bounds decides; later ones are not looked at.
      if (!source || !source->LocalMeshBounds(b)) continue;
      const Vec3 s = b.Size();
      // Each axis is repaired alone: a 10 x 0 x 10 plane becomes 10 x 1 x 10.
      size_ = Vec3(UsableExtent(s.x), UsableExtent(s.y), UsableExtent(s.z));
      const Vec3 centre = b.Center();
      if (math::IsFinite(centre)) center_ = centre;
      break;
    }
  }
  GetScene().Physics().Register(this);
}

void BoxCollider::OnDestroyed() { GetScene().Physics().Unregister(this); }

void BoxCollider::OnOwnTransformChanged() {
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

void BoxCollider::OnHierarchyChanged() {
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

void BoxCollider::OnActiveChanged(bool) {
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

}  // namespace platform
