// Collision-layer numbers. Rays and sweeps skip IGNORE_RAY by default; the sphere
// overlap sees every layer and its callers filter.
#pragma once

namespace unearth {

class Layers {
 public:
  static constexpr int IGNORE_RAY = 2;
  static constexpr int SOIL_LAYER = 8;
  static constexpr int UNIT_LAYER = 9;
  static constexpr int PLANE_LAYER = 10;
  static constexpr int ANSWER_LAYER = 11;
  static constexpr int PUZZLE_LAYER = 12;
};

}  // namespace unearth
