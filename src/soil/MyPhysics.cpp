#include "soil/MyPhysics.h"

#include "core/Layers.h"
#include "platform/physics/PhysicsWorld.h"

namespace unearth {

void MyPhysics::Load(FieldReader&) {}

void MyPhysics::OnDestroyed() { ++goneCount_; }

SceneObject* MyPhysics::GetDirectionRayObject(SceneObject* target, Vec3 direction, float checkDistance) {
  const LayerMask everyLayerButIgnoreRay = kAllLayers & ~(1u << Layers::IGNORE_RAY);
  auto hit = target->GetScene().Physics().Raycast(Ray{target->Position(), direction}, checkDistance,
                                                  everyLayerButIgnoreRay);
  return hit ? hit->object : nullptr;
}

SixFaceObj MyPhysics::GetSixFaceObj(SceneObject* targetObj, float distance) {
  SixFaceObj s;
  s.downObj = GetDirectionRayObject(targetObj, Vec3(0, -1, 0), distance);
  s.upObj = GetDirectionRayObject(targetObj, Vec3(0, 1, 0), distance);
  s.backObj = GetDirectionRayObject(targetObj, Vec3(0, 0, -1), distance);
  s.leftObj = GetDirectionRayObject(targetObj, Vec3(-1, 0, 0), distance);
  s.forwardObj = GetDirectionRayObject(targetObj, Vec3(0, 0, 1), distance);
  s.rightObj = GetDirectionRayObject(targetObj, Vec3(1, 0, 0), distance);
  return s;
}

void MyPhysics::GetInfoThisCubeSoil() {
  ++recastCount_;
  sixFaceObj = GetSixFaceObj(&Object(), kNeighbourDistance);
  if (sixFaceObj.downObj && sixFaceObj.downObj->Layer() == Layers::PLANE_LAYER) sixFaceObj.downObj.reset();
  // The support check reads every filled slot as a soil cube. A ray that meets
  // something else (a child collider of the buried object, a prop) leaves its slot
  // empty rather than naming an object without a record.
  Ref<SceneObject>* slots[6] = {&sixFaceObj.downObj, &sixFaceObj.upObj,      &sixFaceObj.backObj,
                                &sixFaceObj.leftObj, &sixFaceObj.forwardObj, &sixFaceObj.rightObj};
  for (int i = 0; i < 6; ++i) {
    MyPhysics* other = *slots[i] ? (*slots[i])->GetComponent<MyPhysics>() : nullptr;
    if (!other) slots[i]->reset();
    sixFacePhysics[static_cast<std::size_t>(i)] = other;
  }
}

}  // namespace unearth
