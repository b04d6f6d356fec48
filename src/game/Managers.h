// The scene's one-of-a-kind components, written once: each is registered under its
// name, must be in the game scene exactly once, and, if the record has a field for it,
// fills that field of AllSingleTone. A new manager is one line in Managers.cpp.
#pragma once

#include <span>
#include <string>

#include "core/AllSingleTone.h"

namespace platform {
class ComponentRegistry;
class Scene;
}  // namespace platform

namespace unearth {

struct ManagerEntry {
  const char* name;
  void (*registerType)(platform::ComponentRegistry& registry, const char* name);
  // How many live components of the type the scene holds, and whether one is active.
  int (*count)(platform::Scene& scene);
  bool (*anyActive)(platform::Scene& scene);
  // Sets the record's field through the manager's Instance accessor; empty when the
  // record has no field for it.
  void (*fill)(AllSingleTone& record);
};

// In the order they are registered and checked.
std::span<const ManagerEntry> Managers();

}  // namespace unearth
