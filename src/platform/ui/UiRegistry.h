// Per-scene UI bookkeeping: the live canvases (so drawing and input never scan every
// scene object) and the button holding the current press. Kept as the scene's own
// state (Scene::State), so it dies with the scene.
#pragma once

#include <vector>

#include "platform/Ref.h"

namespace platform {

class Scene;
class Canvas;
class UiButton;

class UiRegistry {
 public:
  // The scene's registry, made on first use; Find does not make one.
  static UiRegistry& Of(Scene& scene);
  static UiRegistry* Find(const Scene& scene);
  static void Add(Canvas* c);
  static void Remove(Canvas* c);

  // Canvases active in hierarchy, of the given kind, by sortOrder and then in the order
  // they were created.
  std::vector<Canvas*> CanvasesInDrawOrder(bool screenSpace) const;
  const std::vector<Canvas*>& AllCanvases() const { return canvases_; }

  // The button a press began on, until that press ends.
  Ref<UiButton> pressedButton;

 private:
  std::vector<Canvas*> canvases_;
};

}  // namespace platform
