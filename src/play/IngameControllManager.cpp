#include "play/IngameControllManager.h"

#include "core/GetAllSingleTone.h"
#include "core/Option.h"
#include "platform/content/FieldReader.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "presentation/MySlider.h"

namespace unearth {

void IngameControllManager::Load(FieldReader& r) {
  aimInitialPos = r.Vector3("aimInitialPos");
  r.ComponentRef<RectTransform>("aim", aim);
  r.ComponentRef<MySlider>("mySlider", mySlider);
}

void IngameControllManager::OnCreate() {
  AppServices& app = GetScene().App();
  screenSize = Vec2(static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight()));
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  if (allSingleTone.option) ingameOption = allSingleTone.option->ingameManagerOption;
}

void IngameControllManager::IngameControllManagerInitialize() {
  // pending: aim back to aimInitialPos, press anchors and boss count reset.
}

bool IngameControllManager::IsClear() {
  // pending: the share of broken must-dig cubes against clearCountZabi.
  return false;
}

bool IngameControllManager::RandomPossibility(int rand) { return GetScene().Rng().Range(0, 100) < rand; }

void IngameControllManager::DigSoil(SceneObject* m_Soil, bool addforce) {
  (void)m_Soil;
  (void)addforce;
  // pending: rigid body, impulse, layer 2, detach, CustumDestroy, isBroken.
}

Sequence IngameControllManager::CustumDestroy(Ref<SceneObject> target) {
  (void)target;
  // pending: the shrink in 0.1 s passes, then parking in the trash box.
  co_return;
}

void IngameControllManager::CollpaseSoil(SceneObject* m_Soil) {
  (void)m_Soil;
  // pending: throwing one remaining cube off the block.
}

Sequence IngameControllManager::CanvasFilmLerp() {
  // pending: the film's fade-in over one second.
  co_return;
}

Vec3 IngameControllManager::GetScreenRayPos(Vec3 screenPos) {
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return Vec3(0.0f);
  auto hit = GetScene().Physics().Raycast(camera->ScreenPointToRay(screenPos));
  return hit ? hit->point : Vec3(0.0f);
}

SceneObject* IngameControllManager::GetRaycastGameObj(const Ray& ray) {
  auto hit = GetScene().Physics().Raycast(ray);
  return hit ? hit->object : nullptr;
}

void IngameControllManager::RepositionFrontView(SceneObject* target, Vec3 realPos) {
  (void)target;
  (void)realPos;
  // pending: 38 % of the way from the point to the camera.
}

Sequence IngameControllManager::SolvedPuzzle(Ref<SceneObject> who, Vec3 end) {
  (void)who;
  (void)end;
  // pending: the accepted piece's flight into its slot.
  co_return;
}

Sequence IngameControllManager::MovePuzzle(Ref<SceneObject> who, Vec3 end, Vec3 startSize) {
  (void)who;
  (void)end;
  (void)startSize;
  // pending: the rejected piece's flight back.
  co_return;
}

Sequence IngameControllManager::BigUpTarget(Ref<SceneObject> target) {
  (void)target;
  // pending: the assembled object's growth.
  co_return;
}

Sequence IngameControllManager::AnswerRotate(Ref<SceneObject> target) {
  (void)target;
  // pending: the assembled object's spin while it exists.
  co_return;
}

}  // namespace unearth
