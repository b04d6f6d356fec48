// The six face neighbours of a soil cube, found once by short rays along the world axes.
// A slot naming a destroyed cube reads as empty.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct SixFaceObj {
  Ref<SceneObject> downObj;     // (0, -1, 0)
  Ref<SceneObject> upObj;       // (0, 1, 0)
  Ref<SceneObject> backObj;     // (0, 0, -1)
  Ref<SceneObject> leftObj;     // (-1, 0, 0)
  Ref<SceneObject> forwardObj;  // (0, 0, 1)
  Ref<SceneObject> rightObj;    // (1, 0, 0)
};

}  // namespace unearth
