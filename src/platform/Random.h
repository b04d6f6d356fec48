// Seedable random numbers with the two draw kinds the game uses. Our own generator and
// range mapping, so a seed gives the same run with any standard library.
#pragma once

#include <cstdint>

namespace platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x5eedULL) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint64_t Next();  // 64 uniform bits
  // Uniform integer in [a, b); returns a when b <= a.
  int Range(int a, int b);
  // Uniform float in [a, b], both ends included.
  float Range(float a, float b);
  // True with the given percent chance: a draw in [0, 100) below `percent`.
  bool Percent(int percent) { return Range(0, 100) < percent; }

 private:
  std::uint64_t s_[4];
};

}  // namespace platform
