/*
 * Spawns one dig tool from the chosen template, then on each frame of a normal stage eases it
 * toward the point under the aim and turns it toward the buried object. Tick moves nothing until
 * DigToolSpawnCorou has filled nowDigTool. Spawn and swap record the template in spawnedFrom_, so
 * a new shop choice shows up as a different pointer. lastGoodRotation_ carries the wanted turn
 * from frame to frame.
 */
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
#include "presentation/ShopManager.h"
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
  // Only the first entry is checked, because it is the one ChosenTool falls back to.
  if (digToolAsset.empty() || !digToolAsset[0]) r.Fail("digToolAsset", "expected at least one dig tool template");
}

void DigToolManager::OnCreate() {
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  if (allSingleTone.option) digToolOption = allSingleTone.option->digToolOption;
}

const platform::ObjectTemplate* DigToolManager::ChosenTool() const {
  // The look bought in the shop; the scene's first tool when there is no shop.
  if (const ShopManager* shop = ShopManager::Instance())
    if (const platform::ObjectTemplate* model = shop->SelectedModel()) return model;
  return digToolAsset.empty() ? nullptr : digToolAsset[0].get();
}

Sequence DigToolManager::DigToolSpawnCorou() {
  if (const platform::ObjectTemplate* chosen = ChosenTool()) {
    SceneObject* tool = chosen->Instantiate(GetScene());
    spawnedFrom_ = chosen;
    nowDigTool = Ref<SceneObject>(tool);
    // Read before the move below, so it holds the position the tool was instantiated at, not the
    // spot under the aim.
    digToolMoveStartPos = tool->Position();
    tool->SetRotation(math::Euler(digToolOption.digToolStartRotationEuler));
    if (IngameControllManager* ingame = allSingleTone.ingameControllManager.get())
      tool->SetPosition(ingame->GetScreenRayPos(ingame->AimInitialScreenPos()));
    SetLayerTree(tool, Layers::IGNORE_RAY);
    // Seeds the easing: until a usable look direction turns up, the tool holds its start rotation.
    lastGoodRotation_ = tool->Rotation();
  }
  co_await NextFrame();
}

void DigToolManager::SwapToChosenTool() {
  // A tool bought or chosen in the shop during play takes the old one's place at once.
  SceneObject* old = nowDigTool.get();
  const platform::ObjectTemplate* chosen = ChosenTool();
  // With no live tool there is nothing to replace, so the first spawn is left to
  // DigToolSpawnCorou.
  if (!old || !chosen || chosen == spawnedFrom_) return;
  SceneObject* tool = chosen->Instantiate(GetScene());
  // The new tool inherits the old pose, so Tick's easing carries on without a jump.
  tool->SetPosition(old->Position());
  tool->SetRotation(old->Rotation());
  SetLayerTree(tool, Layers::IGNORE_RAY);
  spawnedFrom_ = chosen;
  nowDigTool = Ref<SceneObject>(tool);
  GetScene().Destroy(old);
}

Vec3 DigToolManager::GetScreenRayPos(Vec3 screenPos) {
  Camera* camera = allSingleTone.camera.get();
  // No camera and a ray that misses both give the origin, so a caller cannot tell either from a
  // hit there.
  if (!camera) return Vec3(0.0f);
  auto hit = GetScene().Physics().Raycast(camera->ScreenPointToRay(screenPos));
  return hit ? hit->point : Vec3(0.0f);
}

void DigToolManager::Tick() {
  GameProgressionManager* flow = allSingleTone.gameProgressionManager.get();
  StageManager* stages = allSingleTone.stageManager.get();
  if (!flow || !stages || flow->nowGp != GP::ingame || stages->nowStageType != StageType::normalStage) return;
  // Runs before nowDigTool is read, so the rest of the frame moves the new tool.
  SwapToChosenTool();
  SceneObject* tool = nowDigTool.get();
  IngameControllManager* ingame = allSingleTone.ingameControllManager.get();
  Camera* camera = allSingleTone.camera.get();
  if (!tool || !ingame || !ingame->aim || !camera) return;

  const Vec2 a = ingame->aim->AnchoredPosition();
  const Vec3 h = GetScreenRayPos(Vec3(a.x, a.y, 0.0f));
  const Vec3 c = camera->Object().Position();
  const Vec3 p = tool->Position();
  // The target leans from the hit toward the camera and depends on the tool's own position, so the
  // tool settles a sixth of the way from hit to camera: with the camera 12 units from the hit, it
  // rests 2 units off it.
  const Vec3 target = h + 0.2f * (c - p);
  tool->SetPosition(math::Lerp(p, target, 0.5f));

  Vec3 buried(0.0f);
  if (SceneObject* unit = stages->nowSpawnedNormalStageUnit.get()) buried = unit->Position();
  Vec3 d = buried - h;
  // Depth is dropped, so the turn follows only the x and y offset from the hit to the buried
  // object.
  d.z = 0.0f;
  // A zero or vertical direction has no look rotation: the last good one is kept, so
  // the easing never takes in a NaN it could not get rid of.
  Quat look;
  if (math::LookRotation(d, Vec3(0.0f, 1.0f, 0.0f), look)) lastGoodRotation_ = look * math::Euler(-90.0f, 0.0f, 0.0f);
  Quat current = tool->Rotation();
  if (!math::IsFinite(current)) current = lastGoodRotation_;
  // An eighth of the way per frame, so a jump of the aim turns the tool gradually.
  tool->SetRotation(math::Nlerp(current, lastGoodRotation_, 0.125f));
}

}  // namespace unearth
