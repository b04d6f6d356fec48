// Fills an AllSingleTone through each manager's Instance accessor.
#pragma once

#include "core/AllSingleTone.h"

namespace unearth {

class GetAllSingleTone {
 public:
  // A missing manager leaves its field empty (its accessor has logged); never fails.
  static AllSingleTone GetAllSingleTone_();
};

}  // namespace unearth
