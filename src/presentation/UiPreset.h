// The images a game state shows.
#pragma once

#include "core/GP.h"
#include "core/GameTypes.h"

namespace unearth {

struct UiPreset {
  GP gp = GP::none;
  std::vector<Ref<UiImage>> uiImages;
  // What the state shows on a boss stage instead, where the scene says (the aim has
  // nothing to dig over the puzzle); else uiImages serve both kinds of stage.
  bool hasBossStageUiImages = false;
  std::vector<Ref<UiImage>> bossStageUiImages;

  void Load(FieldReader r);
};

}  // namespace unearth
