// The game state that GameProgressionManager walks every stage through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace unearth {

enum class GP : std::int32_t {
  none = 0,
  initialize = 1,
  main = 2,
  SpawnPerformancing = 3,
  SpawnPerformanceComplete = 4,
  ingame = 5,
  Clear = 6,
  ClearPerformancing = 7,
  ClearPerformanceComplete = 8,
  museum = 9,
  count = 10,
};

// The value's name as written in content and traces ("SpawnPerformancing").
const char* GpName(GP gp);
// Every name in value order, for reading the enumeration from content.
const std::vector<std::string>& GpNames();

}  // namespace unearth
