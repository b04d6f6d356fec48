// Each platform module registers its own content-creatable components.
#pragma once

namespace platform {
class ComponentRegistry;
void RegisterPhysicsComponents(ComponentRegistry& r);  // physics/PhysicsComponents.cpp
void RegisterRenderComponents(ComponentRegistry& r);   // render/RenderComponents.cpp
void RegisterUiComponents(ComponentRegistry& r);       // ui/UiComponents.cpp
}  // namespace platform
