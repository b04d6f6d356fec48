// Spin of the stage block, copied by every Rotate component on creation.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct RotateOption {
  float rotateSpeed = 0.0f;  // degrees per second about the vertical axis
  bool stopRotate = false;

  void Load(const FieldReader& r);
};

}  // namespace unearth
