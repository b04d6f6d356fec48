/*
 * Fills a registry with the platform's physics, render and UI components, one group per call.
 */
#include "platform/content/ComponentRegistry.h"

#include "platform/content/PlatformComponents.h"

namespace platform {

void ComponentRegistry::RegisterPlatformTypes() {
  RegisterPhysicsComponents(*this);
  RegisterRenderComponents(*this);
  RegisterUiComponents(*this);
}

}  // namespace platform
