/*
 * Fills the dig tool's three tuning vectors by field name, replacing their zero defaults, without
 * checking ranges.
 */
#include "core/DigToolOption.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void DigToolOption::Load(const FieldReader& r) {
  digToolLookPointOffset = r.Vector3("digToolLookPointOffset");
  digToolStartRotationEuler = r.Vector3("digToolStartRotationEuler");
  digToolOffsetPos = r.Vector3("digToolOffsetPos");
}

}  // namespace unearth
