// Fits the overlay canvas to the screen's aspect once, at load.
#pragma once

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class ResolutionManager : public Singleton<ResolutionManager> {
 public:
  float targetWidth = 0.0f;
  float targetHeight = 0.0f;

 private:
  float targetStandardResoultion = 0.0f;

 public:
  Ref<CanvasScaler> canvasScaler;

  // Scene fields: targetWidth, targetHeight, canvasScaler.
  void Load(FieldReader& r);
  void OnCreate() override;

  void ApplyAutoIosScale(bool isApplied);
};

}  // namespace unearth
