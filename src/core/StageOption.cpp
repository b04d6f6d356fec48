/*
 * Reads the stage spawning fields and rejects a random spawn box whose corners are out of order.
 */
#include "core/StageOption.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void StageOption::Load(const FieldReader& r) {
  normalStageParentSpawnPos = r.Vector3("normalStageParentSpawnPos");
  normalRandomSpawnMin = r.Vector3("normalRandomSpawnMin");
  normalRandomSpawnMax = r.Vector3("normalRandomSpawnMax");
  // Each axis is compared on its own. Equal corners pass and pin that axis to one value; a swapped
  // pair is reported with its axis letter.
  for (int i = 0; i < 3; ++i)
    if (normalRandomSpawnMin[i] > normalRandomSpawnMax[i])
      r.Fail("normalRandomSpawnMin", std::string("above normalRandomSpawnMax on the ") + "xyz"[i] +
                                         " axis (expected a box, lower corner first)");
  foundationAreaSize = r.Vector3("foundationAreaSize");
  bossAnswerSpawnPosition = r.Vector3("bossAnswerSpawnPosition");
  bossPuzzleSpawnPosY = r.Float("bossPuzzleSpawnPosY");
  bossPuzzleSpawnPosZ = r.Float("bossPuzzleSpawnPosZ");
}

}  // namespace unearth
