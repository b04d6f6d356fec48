/*
 * Grows an object from a share of its scale to the whole: OnCreate records the full scale and
 * shrinks the object, then Tick adds up frame time and applies ScaleAt until Done.
 */
#include "presentation/PopScale.h"

#include <algorithm>

#include "platform/content/FieldReader.h"

namespace unearth {

void PopScale::Load(FieldReader& r) {
  r.Opt("duration", duration);
  // The negated test also turns away NaN. Tick divides by this value.
  if (!(duration > 0.0f)) r.Fail("duration", "expected a positive number of seconds");
  r.Opt("startScale", startScale);
  if (!(startScale >= 0.0f)) r.Fail("startScale", "expected a number of 0 or more");
  r.Opt("overshoot", overshoot);
  if (!(overshoot >= 0.0f)) r.Fail("overshoot", "expected a number of 0 or more");
}

void PopScale::OnCreate() {
  fullScale_ = Object().LocalScale();
  Object().SetLocalScale(fullScale_ * ScaleAt(0.0f));
}

float PopScale::ScaleAt(float x) const {
  // A last frame that runs past duration still ends at full scale.
  x = std::clamp(x, 0.0f, 1.0f);
  // Ease out with a swing past the end ("back" easing): 0 at 0, 1 at 1.
  const float u = x - 1.0f;
  // With the defaults at x = 0.5, u is -0.5 and eased is 1 - 0.3375 + 0.425 = 1.0875, so the
  // result is about 1.07.
  const float eased = 1.0f + (overshoot + 1.0f) * u * u * u + overshoot * u * u;
  return startScale + (1.0f - startScale) * eased;
}

void PopScale::Tick() {
  if (Done()) return;
  elapsed_ += GetScene().DeltaTime();
  Object().SetLocalScale(fullScale_ * ScaleAt(elapsed_ / duration));
}

}  // namespace unearth
