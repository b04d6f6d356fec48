// Rigid body with the platform defaults (mass 1, gravity on). Needs a BoxCollider for
// its shape; from then on the body drives its object's world pose.
#pragma once

#include "platform/physics/BoxCollider.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class FieldReader;

class Rigidbody : public Component {
 public:
  using RequiredComponents = Requires<BoxCollider>;

  float mass = 1.0f;
  bool useGravity = true;
  // Debris touches the static world and ordinary bodies but never other debris: a few
  // thousand loose pieces then cost what each costs alone, not what their pile costs.
  // Once it can meet nothing but a floor (or lies still on a turning block) it is flown
  // outside Bullet, cheaply; queries still find it there.
  bool debris = false;
  // Debris nobody looks for again (thrown off, dug out): while flown it is in no query,
  // so thousands of such pieces cost the queries nothing.
  bool leavesQueries = false;
  // Debris thrown off by the thousand (a clear): it is not put into Bullet when it is
  // added but flown from its first step, and enters Bullet only if that step finds it
  // near something other than a floor.
  bool startsInFlight = false;

  void AddImpulse(const Vec3& impulse);
  Vec3 Velocity() const;
  void SetVelocity(const Vec3& v);
  bool IsSleeping() const;

  // Content fields: mass, useGravity, debris, leavesQueries, startsInFlight.
  void Load(FieldReader& r);
  void OnCreate() override;
  void OnDestroyed() override;
  void OnOwnTransformChanged() override;
  void OnHierarchyChanged() override;
  void OnActiveChanged(bool active) override;

  int slot = -1;  // physics world bookkeeping
  bool writingPose = false;  // set while physics copies the pose into the object
};

}  // namespace platform
