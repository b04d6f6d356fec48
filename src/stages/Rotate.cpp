/*
 * Adds a turn about local y each tick, scaled by frame time, from settings copied at creation.
 */
#include "stages/Rotate.h"

#include "core/Option.h"

namespace unearth {

void Rotate::Load(FieldReader&) {}

void Rotate::OnCreate() {
  // With no Option instance, the defaults stay.
  if (Option* option = Option::Instance()) rotateOption = option->rotateOption;
}

void Rotate::Tick() {
  if (rotateOption.stopRotate) return;
  Object().RotateLocal(Vec3(0.0f, rotateOption.rotateSpeed * GetScene().DeltaTime(), 0.0f));
}

}  // namespace unearth
