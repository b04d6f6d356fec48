/*
 * Keeps a list of canvas pointers for each scene and hands out filtered, sorted copies of it. The
 * list does not own the canvases, so one must be removed before its memory goes.
 */
#include "platform/ui/UiRegistry.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiButton.h"

namespace platform {

UiRegistry& UiRegistry::Of(Scene& scene) { return scene.State<UiRegistry>(); }

UiRegistry* UiRegistry::Find(const Scene& scene) { return scene.FindState<UiRegistry>(); }

void UiRegistry::Add(Canvas* c) {
  auto& list = Of(c->GetScene()).canvases_;
  // Adding a canvas twice keeps its first position.
  if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

void UiRegistry::Remove(Canvas* c) {
  // Find rather than Of, so a removal never creates a registry.
  UiRegistry* reg = Find(c->GetScene());
  if (!reg) return;
  auto& list = reg->canvases_;
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

std::vector<Canvas*> UiRegistry::CanvasesInDrawOrder(bool screenSpace) const {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (!c->IsDestroyed() && c->Object().ActiveInHierarchy() && c->IsScreenSpace() == screenSpace)
      out.push_back(c);
  // Stability keeps canvases of equal sortOrder in list order.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

}  // namespace platform
