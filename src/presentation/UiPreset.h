// The images a game state shows.
#pragma once

#include "core/GP.h"
#include "core/GameTypes.h"

namespace unearth {

struct UiPreset {
  GP gp = GP::none;
  std::vector<Ref<UiImage>> uiImages;

  void Load(FieldReader r);
};

}  // namespace unearth
