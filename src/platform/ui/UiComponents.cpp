// Content names of the UI components.
#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/PlatformComponents.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace platform {

// Ties content names to C++ classes. Each name equals its class name without the namespace, the
// same form UiButton compares when it searches an object for the component its click should reach.
void RegisterUiComponents(ComponentRegistry& r) {
  r.Register<RectTransform>("RectTransform");
  r.Register<Canvas>("Canvas");
  r.Register<CanvasScaler>("CanvasScaler");
  r.Register<UiImage>("UiImage");
  r.Register<UiText>("UiText");
  r.Register<UiButton>("UiButton");
}

}  // namespace platform
