/*
 * Reads one view entry: a game state and the object that goes with it.
 */
#include "presentation/CameraProperties.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void CameraProperties::Load(FieldReader r) {
  gp = static_cast<GP>(r.Enum("gp", GpNames()));
  r.ObjectRef("targetTransform", targetTransform, false);
}

}  // namespace unearth
