#include "stages/Resizing.h"

#include <cmath>

namespace unearth {

void Resizing::Load(FieldReader&) {}

StandardAxis Resizing::LargestAxis(const Vec3& s) {
  if (s.x > s.y) return s.x > s.z ? StandardAxis::x : StandardAxis::z;
  return s.y > s.z ? StandardAxis::y : StandardAxis::z;
}

void Resizing::ResizeThis(StandardAxis m_StandardAxis, Vec3 standardVector) {
  const int axis = static_cast<int>(m_StandardAxis);
  if (axis < 0 || axis > 2) return;
  const BoxCollider* box = Object().GetComponent<BoxCollider>();
  if (!box) return;
  const Bounds b = box->WorldBounds();
  const float e = b.max[axis] - b.min[axis];
  // Content is checked for this at load; a collider squashed flat at run time must not
  // give an infinite scale.
  if (!(e > 0.0f) || !std::isfinite(e)) return;
  Object().SetLocalScale(standardVector / e);
}

}  // namespace unearth
