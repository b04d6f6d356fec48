/*
 * Drives two animations each tick, the spin from absolute scene time and the bar from summed frame
 * times.
 */
#include "demo/DemoMotion.h"

#include <cmath>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/UiImage.h"

namespace unearth {

void DemoMotion::Tick() {
  const float dt = GetScene().DeltaTime();
  if (spinning) {
    const float y = std::fmod(static_cast<float>(GetScene().Time()) * degreesPerSecond, 360.0f);
    spinning->SetLocalRotation(platform::math::Euler(0.0f, y, 0.0f));
  }
  if (bar && barSeconds > 0.0f) {
    // Fill up, hold full for a second, start again.
    barTime_ = std::fmod(barTime_ + dt, barSeconds + 1.0f);
    // With barSeconds at 4 the timer wraps at 5, so the ratio passes 1 during the hold.
    bar->SetFillAmount(barTime_ / barSeconds);
  }
}

}  // namespace unearth
