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

  // Seconds between checks, and the share of floating cubes that fall (the rest are
  // parked at once and drawn for again at the next check).
  static constexpr float kCheckInterval = 0.5f;
  static constexpr int kFallPercent = 70;
  static constexpr float kFallParkDelay = 2.0f;

  // Registers the cubes (children) of a new block and, among them, the foundation cubes.
  void SoilsRegist(SceneObject* soilsParent);
  // One check: spreads the connection from the foundation cubes and drops the rest.
  void SoilsCategorize();
  // Marks the cube connected and queues its neighbours that the spread has not reached.
  void CheckAndAddConnectFoundation(SceneObject* foundationOrConnectFoundation);
  // Intact neighbours (existing, not broken), 0 to 6.
  int GetNearObjectNum(MyPhysics* myphysic);
  // The neighbours the spread may still reach, in the order left, right, up, down,
  // forward, back.
  std::vector<Ref<SceneObject>> GetFacingObject(SceneObject* myPhysicsObj);

  void Load(FieldReader& r);
  void OnCreate() override;
  // Every frame of play on a normal stage: a check once more than half a second has
  // gathered.
  void Tick() override;

 private:
  Sequence CustumDestroy(Ref<SceneObject> target, float sec);
  // CheckAndAddConnectFoundation on a cube whose record is at hand.
  void Connect(MyPhysics& cube);

  // Records of allSoils and foundationSoils, entry for entry, so a check does not look
  // them up on every cube.
  std::vector<Ref<MyPhysics>> allSoilsPhysics_;
  std::vector<Ref<MyPhysics>> foundationPhysics_;
  // The records of connectSoils during a check (nothing is freed within one), emptied
  // when the check ends.
  std::vector<MyPhysics*> connectQueue_;
};

}  // namespace unearth
