// Tuning of stage spawning and preparation, copied by StageManager on creation.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct StageOption {
  Vec3 normalStageParentSpawnPos{0.0f};
  Vec3 normalRandomSpawnMin{0.0f};
  Vec3 normalRandomSpawnMax{0.0f};
  Vec3 foundationAreaSize{0.0f};
  Vec3 bossAnswerSpawnPosition{0.0f};
  float bossPuzzleSpawnPosY = 0.0f;
  float bossPuzzleSpawnPosZ = 0.0f;

  void Load(const FieldReader& r);
};

}  // namespace unearth
