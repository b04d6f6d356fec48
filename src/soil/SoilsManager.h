// Finds and drops soil that is no longer joined, face to face, to a foundation cube.
#pragma once

#include "core/AllSingleTone.h"
#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class MyPhysics;

class SoilsManager : public Singleton<SoilsManager> {
 public:
  bool soilsManagerOn = false;
  std::vector<Ref<SceneObject>> allSoils;
  std::vector<Ref<SceneObject>> untitledSoils;
  std::vector<Ref<SceneObject>> foundationSoils;
  std::vector<Ref<SceneObject>> connectSoils;
  std::vector<Ref<SceneObject>> floatingSoils;
  std::vector<Ref<SceneObject>> isBrokentSoils;
  int foundationSpreadNum = 0;
  int foundationSpreadNumMax = 0;
  float checktime = 0.0f;
  AllSingleTone allSingleTone;

  // Registers the cubes (children) of a new block and, among them, the foundation cubes.
  void SoilsRegist(SceneObject* soilsParent);
  // One check: spreads the connection from the foundation cubes and drops the rest.
  void SoilsCategorize();
  void CheckAndAddConnectFoundation(SceneObject* foundationOrConnectFoundation);
  int GetNearObjectNum(MyPhysics* myphysic);
  std::vector<Ref<SceneObject>> GetFacingObject(SceneObject* myPhysicsObj);

  void Load(FieldReader& r);
  void OnCreate() override;
  // pending: the half-second check in the frame tick.

 private:
  Sequence CustumDestroy(Ref<SceneObject> target, float sec);
};

}  // namespace unearth
