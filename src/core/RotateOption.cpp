/*
 * Reads the spin speed and the stop flag from scene fields.
 */
#include "core/RotateOption.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void RotateOption::Load(const FieldReader& r) {
  rotateSpeed = r.Float("rotateSpeed");
  stopRotate = r.Bool("stopRotate");
}

}  // namespace unearth
