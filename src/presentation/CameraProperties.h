// A state's view target for the camera director.
#pragma once

#include "core/GP.h"
#include "core/GameTypes.h"

namespace unearth {

struct CameraProperties {
  GP gp = GP::none;
  Ref<SceneObject> targetTransform;

  void Load(FieldReader r);
};

}  // namespace unearth
