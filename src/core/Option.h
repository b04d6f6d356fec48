// The scene's tuning records. Managers copy the record they use on creation, so later
// changes here reach nobody.
#pragma once

#include "core/ComplimentOption.h"
#include "core/DigToolOption.h"
#include "core/GameTypes.h"
#include "core/IngameManagerOption.h"
#include "core/RotateOption.h"
#include "core/Singleton.h"
#include "core/StageOption.h"

namespace unearth {

class Option : public Singleton<Option> {
 public:
  DigToolOption digToolOption;
  StageOption stageOption;
  ComplimentOption complimentOption;
  IngameManagerOption ingameManagerOption;
  RotateOption rotateOption;

  void Load(FieldReader& r);
};

}  // namespace unearth
