// The two cube materials of one stage look.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct StageSoilViewMaterial {
  std::shared_ptr<Material> InsideMaterial;  // a cube with another cube right above it
  std::shared_ptr<Material> OutMaterial;     // a cube with nothing above it

  void Load(const FieldReader& r);
};

}  // namespace unearth
