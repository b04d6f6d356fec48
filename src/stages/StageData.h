// One big stage of the catalogue: per small stage the buried object (entry 4: the
// boss's assembled object) and the soil layout.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct StageData {
  std::string stageName;
  std::string clearMent;
  std::vector<std::shared_ptr<ObjectTemplate>> smallStageTemplate;
  std::vector<std::shared_ptr<ObjectTemplate>> soilTemplate;

  // stageName is required; the rest may be absent (a boss answer object carries only
  // its name). Catalogue entries are checked for their counts by StageManager.
  void Load(const FieldReader& r);
};

}  // namespace unearth
