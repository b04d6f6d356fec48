#include "play/DigToolManager.h"

#include "core/GameProgressionManager.h"
#include "core/GetAllSingleTone.h"
#include "core/Layers.h"
#include "core/Option.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "play/IngameControllManager.h"
#include "stages/StageManager.h"

namespace unearth {

namespace {
// The tool and everything under it stay out of every ray.
void SetLayerTree(SceneObject* o, int layer) {
  o->SetLayer(layer);
  for (SceneObject* c : o->Children()) SetLayerTree(c, layer);
}
}  // namespace

void DigToolManager::Load(FieldReader& r) {
  digToolAsset = r.TemplateArray("digToolAsset");
  if (digToolAsset.empty() || !digToolAsset[0]) r.Fail("digToolAsset", "expected at least one dig tool template");
}

void DigToolManager::OnCreate() {
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  if (allSingleTone.option) digToolOption = allSingleTone.option->digToolOption;
}

Sequence DigToolManager::DigToolSpawnCorou() {
  if (!digToolAsset.empty() && digToolAsset[0]) {
    SceneObject* tool = digToolAsset[0]->Instantiate(GetScene());
    nowDigTool = Ref<SceneObject>(tool);
    digToolMoveStartPos = tool->Position();
    tool->SetRotation(math::Euler(digToolOption.digToolStartRotationEuler));
    if (IngameControllManager* ingame = allSingleTone.ingameControllManager.get())
      tool->SetPosition(ingame->GetScreenRayPos(ingame->AimInitialScreenPos()));
    SetLayerTree(tool, Layers::IGNORE_RAY);
    lastGoodRotation_ = tool->Rotation();
  }
  co_await NextFrame();
}

Vec3 DigToolManager::GetScreenRayPos(Vec3 screenPos) {
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return Vec3(0.0f);
  auto hit = GetScene().Physics().Raycast(camera->ScreenPointToRay(screenPos));
  return hit ? hit->point : Vec3(0.0f);
}

void DigToolManager::Tick() {
  GameProgressionManager* flow = allSingleTone.gameProgressionManager.get();
  StageManager* stages = allSingleTone.stageManager.get();
  if (!flow || !stages || flow->nowGp != GP::ingame || stages->nowStageType != StageType::normalStage) return;
  SceneObject* tool = nowDigTool.get();
  IngameControllManager* ingame = allSingleTone.ingameControllManager.get();
  Camera* camera = allSingleTone.camera.get();
  if (!tool || !ingame || !ingame->aim || !camera) return;

  const Vec2 a = ingame->aim->AnchoredPosition();
  const Vec3 h = GetScreenRayPos(Vec3(a.x, a.y, 0.0f));
  const Vec3 c = camera->Object().Position();
  const Vec3 p = tool->Position();
  const Vec3 target = h + 0.2f * (c - p);
  tool->SetPosition(math::Lerp(p, target, 0.5f));

  Vec3 buried(0.0f);
  if (SceneObject* unit = stages->nowSpawnedNormalStageUnit.get()) buried = unit->Position();
  Vec3 d = buried - h;
  d.z = 0.0f;
  // A zero or vertical direction has no look rotation: the last good one is kept, so
  // the easing never takes in a NaN it could not get rid of.
  Quat look;
  if (math::LookRotation(d, Vec3(0.0f, 1.0f, 0.0f), look)) lastGoodRotation_ = look * math::Euler(-90.0f, 0.0f, 0.0f);
  Quat current = tool->Rotation();
  if (!math::IsFinite(current)) current = lastGoodRotation_;
  tool->SetRotation(math::Nlerp(current, lastGoodRotation_, 0.125f));
}

}  // namespace unearth
