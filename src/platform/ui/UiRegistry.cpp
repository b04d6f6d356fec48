#include "platform/ui/UiRegistry.h"

#include <algorithm>
#include <map>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiButton.h"

namespace platform {

namespace {
// Keyed by scene; an entry goes when its scene's last canvas does, so a later scene at
// the same address starts clean.
std::map<const Scene*, UiRegistry>& Registries() {
  static std::map<const Scene*, UiRegistry> map;
  return map;
}
}  // namespace

UiRegistry& UiRegistry::Of(const Scene& scene) { return Registries()[&scene]; }

UiRegistry* UiRegistry::Find(const Scene& scene) {
  auto& map = Registries();
  auto it = map.find(&scene);
  return it == map.end() ? nullptr : &it->second;
}

void UiRegistry::Add(Canvas* c) {
  auto& list = Of(c->GetScene()).canvases_;
  if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

void UiRegistry::Remove(Canvas* c) {
  auto& map = Registries();
  auto it = map.find(&c->GetScene());
  if (it == map.end()) return;
  auto& list = it->second.canvases_;
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
  if (list.empty()) map.erase(it);
}

std::vector<Canvas*> UiRegistry::CanvasesInDrawOrder(bool screenSpace) const {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (!c->IsDestroyed() && c->Object().ActiveInHierarchy() && c->IsScreenSpace() == screenSpace)
      out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

}  // namespace platform
