#include "soil/SoilsManager.h"

#include "core/GetAllSingleTone.h"

namespace unearth {

void SoilsManager::Load(FieldReader&) {}

void SoilsManager::OnCreate() { allSingleTone = GetAllSingleTone::GetAllSingleTone_(); }

void SoilsManager::SoilsRegist(SceneObject* soilsParent) {
  (void)soilsParent;
  // pending: allSoils and foundationSoils from the block's children.
}

void SoilsManager::SoilsCategorize() {
  // pending: the connection spread and the fall of floating cubes.
}

void SoilsManager::CheckAndAddConnectFoundation(SceneObject* foundationOrConnectFoundation) {
  (void)foundationOrConnectFoundation;
  // pending: marks the cube and queues its unmarked neighbours.
}

int SoilsManager::GetNearObjectNum(MyPhysics* myphysic) {
  (void)myphysic;
  // pending: the intact neighbours.
  return 0;
}

std::vector<Ref<SceneObject>> SoilsManager::GetFacingObject(SceneObject* myPhysicsObj) {
  (void)myPhysicsObj;
  // pending: the neighbours the spread may still reach.
  return {};
}

Sequence SoilsManager::CustumDestroy(Ref<SceneObject> target, float sec) {
  (void)target;
  (void)sec;
  // pending: the fall, the shrink and the parking of one cube.
  co_return;
}

}  // namespace unearth
