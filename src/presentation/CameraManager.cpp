/*
 * Chooses a point for the main camera to look at and eases the camera's rotation toward it.
 * LateTick picks the point from the stage type and game state, then hands the direction to
 * CameraSmoothLookAt, which remembers the last usable rotation for frames that give none. The
 * camera is only turned here, never moved. GetProperView is a separate lookup from state to view
 * object and takes no part in the turning.
 */
#include "presentation/CameraManager.h"

#include "core/GameProgressionManager.h"
#include "core/GetAllSingleTone.h"
#include "platform/content/FieldReader.h"
#include "platform/render/Camera.h"
#include "stages/StageManager.h"

namespace unearth {

void CameraManager::Load(FieldReader& r) {
  if (r.Has("cameraProperties")) {
    auto entries = r.SubArray("cameraProperties");
    cameraProperties.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) cameraProperties[i].Load(entries[i]);
  }
  initialCameraLookPoint = r.Vector3("initialCameraLookPoint");
  bossCameraLookPoint = r.Vector3("bossCameraLookPoint");
}

void CameraManager::OnCreate() { allSingleTone = GetAllSingleTone::GetAllSingleTone_(); }

void CameraManager::LateTick() {
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return;
  StageManager* stages = allSingleTone.stageManager.get();
  GameProgressionManager* flow = allSingleTone.gameProgressionManager.get();
  const bool normal = stages && stages->nowStageType == StageType::normalStage;
  // The boss point is the default, so it also serves when there is no StageManager.
  Vec3 target = bossCameraLookPoint;
  if (normal && flow && flow->nowGp == GP::ClearPerformancing) {
    // The buried object may already be gone; the camera then keeps its last direction.
    SceneObject* unit = stages->nowSpawnedNormalStageUnit.get();
    if (!unit) return;
    target = unit->Position();
  } else if (normal) {
    target = initialCameraLookPoint;
  }
  CameraSmoothLookAt(target - camera->Object().Position());
}

void CameraManager::CameraSmoothLookAt(Vec3 newDirection) {
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return;
  SceneObject& o = camera->Object();
  // Standing on the target, or looking straight up or down, gives no look rotation:
  // keep the last good one rather than feed a NaN into the easing.
  Quat look;
  if (math::LookRotation(newDirection, Vec3(0.0f, 1.0f, 0.0f), look)) lastGoodLook_ = look;
  else if (!hasGoodLook_) lastGoodLook_ = o.Rotation();
  hasGoodLook_ = true;
  Quat current = o.Rotation();
  if (!math::IsFinite(current)) current = lastGoodLook_;
  // Half the remaining angle each frame, whatever the frame time: 40 degrees off becomes 20, then
  // 10, then 5.
  o.SetRotation(math::Nlerp(current, lastGoodLook_, 0.5f));
}

SceneObject* CameraManager::GetProperView(GP m_gp) const {
  // This state is answered with the current stage's unit and never from the list. For other states
  // the first matching entry wins, and the result is null when none matches.
  if (m_gp == GP::ClearPerformancing) {
    StageManager* stages = allSingleTone.stageManager.get();
    return stages ? stages->nowSpawnedNormalStageUnit.get() : nullptr;
  }
  for (const auto& p : cameraProperties)
    if (p.gp == m_gp) return p.targetTransform.get();
  return nullptr;
}

}  // namespace unearth
