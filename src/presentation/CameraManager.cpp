#include "presentation/CameraManager.h"

#include "core/GetAllSingleTone.h"
#include "platform/content/FieldReader.h"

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

void CameraManager::CameraSmoothLookAt(Vec3 newDirection) {
  (void)newDirection;
  // pending: nlerp toward the look rotation with factor 0.5.
}

SceneObject* CameraManager::GetProperView(GP m_gp) const {
  (void)m_gp;
  // pending: the buried object in ClearPerformancing, else the state's entry.
  return nullptr;
}

}  // namespace unearth
