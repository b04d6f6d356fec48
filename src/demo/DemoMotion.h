// Keeps the demo scene alive: spins the block, runs the bar's fill up and round again.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"
#include "platform/ui/UiImage.h"

namespace unearth {

class DemoMotion : public platform::Component {
 public:
  platform::Ref<platform::SceneObject> spinning;
  float degreesPerSecond = 12.0f;
  platform::Ref<platform::UiImage> bar;
  float barSeconds = 4.0f;  // one fill from empty to full

  void Tick() override;

 private:
  float barTime_ = 0.0f;
};

}  // namespace unearth
