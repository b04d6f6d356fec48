// The look of a stage: picks the cube materials and the background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace unearth {

enum class StageViewType : std::int32_t {
  normal = 0,
  winter = 1,
  city = 2,
  universe = 3,
  desert = 4,
  ocean = 5,
  candy = 6,
  lava = 7,
};

inline const std::vector<std::string>& StageViewTypeNames() {
  static const std::vector<std::string> names = {"normal", "winter", "city", "universe",
                                                       "desert", "ocean",  "candy", "lava"};
  return names;
}

}  // namespace unearth
