/*
 * Forwards pushes, velocity and sleep queries to the Bullet body that the scene's physics world
 * holds for this component. OnCreate and OnDestroyed register and unregister it. In between, the
 * object's change callbacks pass news to that world as long as the slot is not negative.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace platform {

namespace {
btRigidBody* BodyOf(const Rigidbody& rb) {
  if (rb.slot < 0) return nullptr;
  return ImplOf(rb.GetScene().Physics()).BodyOf(&rb);
}
}  // namespace

void Rigidbody::AddImpulse(const Vec3& impulse) {
  btRigidBody* body = BodyOf(*this);
  // Like a body that is switched off: an inactive object takes no push.
  if (!body || !Object().ActiveInHierarchy() || !math::IsFinite(impulse)) return;
  body->applyCentralImpulse(ToBt(impulse));
  ImplOf(GetScene().Physics()).Wake(this);
}

Vec3 Rigidbody::Velocity() const {
  const btRigidBody* body = BodyOf(*this);
  return body ? FromBt(body->getLinearVelocity()) : Vec3(0.0f);
}

void Rigidbody::SetVelocity(const Vec3& v) {
  btRigidBody* body = BodyOf(*this);
  // Unlike AddImpulse, this accepts an inactive object; a NaN or infinite value leaves the old
  // velocity in place.
  if (!body || !math::IsFinite(v)) return;
  body->setLinearVelocity(ToBt(v));
  ImplOf(GetScene().Physics()).Wake(this);
}

bool Rigidbody::IsSleeping() const {
  return BodyOf(*this) && ImplOf(GetScene().Physics()).IsAsleep(this);
}

void Rigidbody::OnCreate() { GetScene().Physics().Register(this); }

void Rigidbody::OnDestroyed() { GetScene().Physics().Unregister(this); }

void Rigidbody::OnOwnTransformChanged() {
  // The pose physics itself writes must not come back as an outside move, so writingPose
  // suppresses the mark.
  if (!writingPose && slot >= 0) GetScene().Physics().MarkDirty(this);
}

void Rigidbody::OnHierarchyChanged() {
  if (slot >= 0) ImplOf(GetScene().Physics()).HierarchyChanged(this);
}

void Rigidbody::OnActiveChanged(bool) {
  if (slot >= 0) GetScene().Physics().MarkDirty(this);
}

}  // namespace platform
