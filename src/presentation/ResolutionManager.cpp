/*
 * Picks one of two match weights for the canvas scalers by comparing the screen's height-to-width
 * ratio with the target's. OnCreate fits once and notes the screen size; Tick checks against that
 * note and fits again only after a change.
 */
#include "presentation/ResolutionManager.h"

#include "platform/content/FieldReader.h"
#include "platform/ui/CanvasScaler.h"

namespace unearth {

void ResolutionManager::Load(FieldReader& r) {
  targetWidth = r.Float("targetWidth");
  targetHeight = r.Float("targetHeight");
  r.ComponentRef<CanvasScaler>("canvasScaler", canvasScaler);
  if (r.Has("otherCanvasScalers")) r.ComponentRefArray<CanvasScaler>("otherCanvasScalers", otherCanvasScalers);
}

void ResolutionManager::OnCreate() {
  ApplyAutoIosScale(true);
  fittedWidth_ = GetScene().App().ScreenWidth();
  fittedHeight_ = GetScene().App().ScreenHeight();
}

void ResolutionManager::Tick() {
  // A phone fits once; a desktop window can be resized, and the fit follows it.
  const AppServices& app = GetScene().App();
  if (app.ScreenWidth() == fittedWidth_ && app.ScreenHeight() == fittedHeight_) return;
  fittedWidth_ = app.ScreenWidth();
  fittedHeight_ = app.ScreenHeight();
  ApplyAutoIosScale(true);
}

void ResolutionManager::ApplyAutoIosScale(bool isApplied) {
  const auto setWeight = [this](float w) {
    if (CanvasScaler* scaler = canvasScaler.get()) scaler->SetMatchWidthOrHeight(w);
    for (const Ref<CanvasScaler>& other : otherCanvasScalers)
      if (CanvasScaler* scaler = other.get()) scaler->SetMatchWidthOrHeight(w);
  };
  if (!isApplied) {
    setWeight(0.0f);
    return;
  }
  const AppServices& app = GetScene().App();
  // On Android the scalers keep the weight they already have, and the target ratio is not
  // computed.
  if (app.IsAndroid()) return;
  // A zero width or height in the content falls back to 16:9 portrait instead of dividing by zero.
  targetStandardResoultion = (targetWidth == 0.0f || targetHeight == 0.0f) ? 1.7777778f : targetHeight / targetWidth;
  const float w = static_cast<float>(app.ScreenWidth());
  const float h = static_cast<float>(app.ScreenHeight());
  // A window minimised to nothing has no aspect; keep the last fit.
  if (w <= 0.0f || h <= 0.0f) return;
  const float screen = h / w;
  // A 1080 x 1920 target gives 1.78: a 1200 x 1920 screen (1.6) is wider in shape and gets 1, a
  // 1080 x 2400 one (2.22) gets 0.
  setWeight(targetStandardResoultion > screen ? 1.0f : 0.0f);
}

}  // namespace unearth
