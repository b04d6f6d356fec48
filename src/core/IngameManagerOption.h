// Tuning of the dig controller and the boss puzzle, copied by IngameControllManager
// on creation.
#pragma once

#include <cstdint>

#include "core/GameTypes.h"

namespace unearth {

struct IngameManagerOption {
  float aimControllMargin = 0.0f;  // pixels kept free at every screen edge
  float mouseSensitivity = 1.0f;   // aim pixels per pointer pixel
  float digRadius = 0.0f;          // world units
  float digRepeatTime = 0.1f;      // seconds between dig ticks
  std::int32_t getDiamondPossiblity = 0;  // percent per dug cube
  float myPhysicsCheckRepeat = 0.5f;
  float clearCountZabi = 1.0f;  // share of the must-dig cubes that clears a stage
  float bossPuzzlePerformancingSpeedRate = 1.0f;
  float puzzleSolvedRayRadius = 0.0f;

  void Load(const FieldReader& r);
};

}  // namespace unearth
