// Kind of the current stage, decided by the game flow in `initialize`.
#pragma once

#include <cstdint>

namespace unearth {

enum class StageType : std::int32_t { none = 0, normalStage = 1, bossStage = 2 };

}  // namespace unearth
