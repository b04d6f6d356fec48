// Tuning of the dig tool, copied by DigToolManager on creation.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct DigToolOption {
  Vec3 digToolLookPointOffset{0.0f};
  Vec3 digToolStartRotationEuler{0.0f};  // degrees, the tool's rotation when spawned
  Vec3 digToolOffsetPos{0.0f};

  void Load(const FieldReader& r);
};

}  // namespace unearth
