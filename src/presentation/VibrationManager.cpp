/*
 * Forwards vibration requests to the application and keeps no state.
 */
#include "presentation/VibrationManager.h"

namespace unearth {

void VibrationManager::Load(FieldReader&) {}

void VibrationManager::VibrationCustom(std::int64_t l) { GetScene().App().Vibrate(l); }

}  // namespace unearth
