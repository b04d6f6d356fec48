// Root of a soil layout template: its look and one coordinate (in cube units) per cube.
#pragma once

#include "core/GameTypes.h"
#include "stages/StageViewType.h"

namespace unearth {

class SoilsParent : public Component {
 public:
  StageViewType stageViewType = StageViewType::normal;
  std::vector<Vec3> stageCoordList;

  void Load(FieldReader& r);
};

}  // namespace unearth
