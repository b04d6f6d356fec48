/*
 * Reads the digging and boss puzzle tuning by field name, overwriting the defaults in the header,
 * without checking ranges.
 */
#include "core/IngameManagerOption.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void IngameManagerOption::Load(const FieldReader& r) {
  aimControllMargin = r.Float("aimControllMargin");
  mouseSensitivity = r.Float("mouseSensitivity");
  digRadius = r.Float("digRadius");
  digRepeatTime = r.Float("digRepeatTime");
  // The one whole number here: 25 means 25 percent, whereas clearCountZabi is a fraction.
  getDiamondPossiblity = r.Int("getDiamondPossiblity");
  myPhysicsCheckRepeat = r.Float("myPhysicsCheckRepeat");
  clearCountZabi = r.Float("clearCountZabi");
  bossPuzzlePerformancingSpeedRate = r.Float("bossPuzzlePerformancingSpeedRate");
  puzzleSolvedRayRadius = r.Float("puzzleSolvedRayRadius");
}

}  // namespace unearth
