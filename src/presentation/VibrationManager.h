// Thin wrapper over the platform's haptics.
#pragma once

#include <cstdint>

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class VibrationManager : public Singleton<VibrationManager> {
 public:
  void Load(FieldReader& r);
  void VibrationCustom(std::int64_t l);
};

}  // namespace unearth
