// Which soil resource set the scene was authored with; kept for the scene, read by nothing.
#pragma once

#include <cstdint>

namespace unearth {

enum class SeletedResource : std::int32_t { SoilPart = 0, TestSoilPart = 1 };

}  // namespace unearth
