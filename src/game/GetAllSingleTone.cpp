/*
 * Builds a new AllSingleTone on each call from the manager table's fill functions, then adds the
 * current scene's main camera.
 */
#include "core/GetAllSingleTone.h"

#include "game/Managers.h"
#include "platform/render/Camera.h"

namespace unearth {

AllSingleTone GetAllSingleTone::GetAllSingleTone_() {
  AllSingleTone a;
  for (const ManagerEntry& m : Managers())
    if (m.fill) m.fill(a);
  if (Scene* scene = Scene::Current()) a.camera = scene->MainCamera();
  return a;
}

}  // namespace unearth
