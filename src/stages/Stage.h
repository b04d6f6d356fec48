// Marker of a stage resource, carrying its StageData. On creation every direct child
// without a box collider gets a trigger one, so the boss puzzle's queries can hit it.
#pragma once

#include "core/GameTypes.h"
#include "stages/StageData.h"

namespace unearth {

class Stage : public Component {
 public:
  StageData p_StageData;

  void Load(FieldReader& r);
  void OnCreate() override;
};

}  // namespace unearth
