#include "play/DigToolManager.h"

#include "core/GetAllSingleTone.h"
#include "core/Option.h"
#include "platform/content/FieldReader.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"

namespace unearth {

void DigToolManager::Load(FieldReader& r) {
  // pending: required once the tool model is in the content.
  if (r.Has("digToolAsset")) digToolAsset = r.TemplateArray("digToolAsset");
}

void DigToolManager::OnCreate() {
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  if (allSingleTone.option) digToolOption = allSingleTone.option->digToolOption;
}

Sequence DigToolManager::DigToolSpawnCorou() {
  // pending: the tool copy, its start rotation, its place under aimInitialPos, layer 2.
  co_await NextFrame();
}

Vec3 DigToolManager::GetScreenRayPos(Vec3 screenPos) {
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return Vec3(0.0f);
  auto hit = GetScene().Physics().Raycast(camera->ScreenPointToRay(screenPos));
  return hit ? hit->point : Vec3(0.0f);
}

}  // namespace unearth
