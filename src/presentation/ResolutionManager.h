// Fits the overlay canvas to the screen's aspect: at load, and again when a window is resized.
#pragma once

#include <vector>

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
  // The scalers of the other screen canvases (settings, fades): they get the same weight,
  // so every overlay a player sees fits the screen alike.
  std::vector<Ref<CanvasScaler>> otherCanvasScalers;

  // Scene fields: targetWidth, targetHeight, canvasScaler, otherCanvasScalers (optional).
  void Load(FieldReader& r);
  void OnCreate() override;
  // Fits again when the screen (a desktop window) changes size.
  void Tick() override;

  void ApplyAutoIosScale(bool isApplied);
  float TargetStandardResoultion() const { return targetStandardResoultion; }

 private:
  int fittedWidth_ = 0;
  int fittedHeight_ = 0;
};

}  // namespace unearth
