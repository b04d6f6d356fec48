#include "presentation/VibrationManager.h"

namespace unearth {

void VibrationManager::Load(FieldReader&) {}

void VibrationManager::VibrationCustom(std::int64_t l) {
  (void)l;
  // pending: the platform's vibrate for l milliseconds.
}

}  // namespace unearth
