// Fills an AllSingleTone through each manager's Instance accessor. Declared here so every
// subsystem can fill its copy; defined in src/game/, the one place that knows them all.
#pragma once

#include "core/AllSingleTone.h"

namespace unearth {

class GetAllSingleTone {
 public:
  // A missing manager leaves its field empty (its accessor has logged); never fails.
  static AllSingleTone GetAllSingleTone_();
};

}  // namespace unearth
