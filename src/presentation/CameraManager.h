// Keeps the main camera turned toward the point the player should look at.
#pragma once

#include "core/AllSingleTone.h"
#include "core/GP.h"
#include "core/GameTypes.h"
#include "presentation/CameraProperties.h"

namespace unearth {

class CameraManager : public Component {
 public:
  std::vector<CameraProperties> cameraProperties;
  AllSingleTone allSingleTone;
  Vec3 initialCameraLookPoint{0.0f};
  Vec3 bossCameraLookPoint{0.0f};

  // Scene fields: cameraProperties, initialCameraLookPoint, bossCameraLookPoint.
  void Load(FieldReader& r);
  void OnCreate() override;

  // After every frame tick: turns the camera halfway toward its target point.
  void LateTick() override;
  void CameraSmoothLookAt(Vec3 newDirection);
  SceneObject* GetProperView(GP m_gp) const;

 private:
  Quat lastGoodLook_{1.0f, 0.0f, 0.0f, 0.0f};
  bool hasGoodLook_ = false;
};

}  // namespace unearth
