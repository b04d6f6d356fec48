#include "presentation/ResolutionManager.h"

#include "platform/content/FieldReader.h"
#include "platform/ui/CanvasScaler.h"

namespace unearth {

void ResolutionManager::Load(FieldReader& r) {
  targetWidth = r.Float("targetWidth");
  targetHeight = r.Float("targetHeight");
  r.ComponentRef<CanvasScaler>("canvasScaler", canvasScaler, false);
}

void ResolutionManager::OnCreate() { ApplyAutoIosScale(true); }

void ResolutionManager::ApplyAutoIosScale(bool isApplied) {
  (void)isApplied;
  (void)targetStandardResoultion;
  // pending: the scaler's match weight from the design and screen aspects.
}

}  // namespace unearth
