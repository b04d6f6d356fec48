/*
 * Turns a game state into its name through one table indexed by the enum's value.
 */
#include "core/GP.h"

namespace unearth {

const std::vector<std::string>& GpNames() {
  // Order must match GP: ingame is 5, so it is the sixth entry.
  static const std::vector<std::string> names = {
      "none",   "initialize", "main",  "SpawnPerformancing", "SpawnPerformanceComplete",
      "ingame", "Clear",      "ClearPerformancing", "ClearPerformanceComplete", "museum",
      "count"};
  return names;
}

const char* GpName(GP gp) {
  const auto i = static_cast<std::size_t>(gp);
  const auto& names = GpNames();
  // A negative value casts to a huge index and also gives "unknown".
  return i < names.size() ? names[i].c_str() : "unknown";
}

}  // namespace unearth
