// Content registration of the physics components and their fields.
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/FieldReader.h"
#include "platform/content/PlatformComponents.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

void BoxCollider::Load(FieldReader& r) {
  if (r.Has("size")) {
    const Vec3 s = r.Vector3("size");
    // NaN compares false with 0, so the finite test has to catch it. A size of 0 passes; the world
    // later raises each half extent to at least 1e-4.
    if (!math::IsFinite(s) || s.x < 0.0f || s.y < 0.0f || s.z < 0.0f)
      r.Fail("size", "expected three sizes of 0 or more");
    SetSize(s);
  }
  if (r.Has("center")) {
    const Vec3 c = r.Vector3("center");
    if (!math::IsFinite(c)) r.Fail("center", "expected three finite numbers");
    SetCenter(c);
  }
  // Seeded with the current values, so the setters below get those for a field that was not read.
  bool trigger = trigger_, enabled = enabled_;
  r.Opt("isTrigger", trigger);
  r.Opt("enabled", enabled);
  SetTrigger(trigger);
  SetEnabled(enabled);
}

void Rigidbody::Load(FieldReader& r) {
  r.Opt("mass", mass);
  r.Opt("useGravity", useGravity);
  r.Opt("debris", debris);
  r.Opt("leavesQueries", leavesQueries);
  // Matters only for debris with a non-trigger collider whose shortest edge is under
  // debrisPileEdge.
  r.Opt("startsInFlight", startsInFlight);
  // Written as !(mass > 0) so NaN fails too. A mass of 0.0005 passes but is simulated as 0.001.
  if (!(mass > 0.0f) || !std::isfinite(mass)) r.Fail("mass", "expected a mass above 0");
}

void RegisterPhysicsComponents(ComponentRegistry& r) {
  r.Register<BoxCollider>("BoxCollider");
  r.Register<Rigidbody>("Rigidbody");
}

}  // namespace platform
