#include "stages/StageManager.h"

#include "core/DataController.h"
#include "core/GetAllSingleTone.h"
#include "core/Option.h"
#include "core/StageCoordinate.h"
#include "platform/content/FieldReader.h"

namespace unearth {

void StageManager::Load(FieldReader& r) {
  // pending: materials, cube template, backgrounds and catalogue become required with the
  // stage resources; until then a scene may leave them out.
  if (r.Has("stageSoilViewMaterials")) {
    auto materials = r.SubArray("stageSoilViewMaterials");
    if (materials.size() < StageViewTypeNames().size())
      r.Fail("stageSoilViewMaterials", "expected one entry per view type (normal, winter, city, universe)");
    stageSoilViewMaterials.resize(materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i) stageSoilViewMaterials[i].Load(materials[i]);
  }
  if (r.Has("OneSoilTemplate")) OneSoilTemplate = r.Template("OneSoilTemplate");
  soilCubeDistance = r.Float("soilCubeDistance");
  if (!(soilCubeDistance > 0.0f)) r.Fail("soilCubeDistance", "expected a positive distance");

  auto records = r.Has("allStageData") ? r.SubArray("allStageData") : std::vector<FieldReader>{};
  allStageData.resize(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    allStageData[i].Load(records[i]);
    if (allStageData[i].smallStageTemplate.size() < 5)
      records[i].Fail("smallStageTemplate", "expected 5 templates (small stages 0 to 3 and the boss answer)");
    if (allStageData[i].soilTemplate.size() < 4)
      records[i].Fail("soilTemplate", "expected 4 soil layouts (small stages 0 to 3)");
  }

  if (r.Has("stageBackground")) {
    stageBackground = r.TemplateArray("stageBackground");
    if (stageBackground.size() < 4) r.Fail("stageBackground", "expected 4 backgrounds (one per view type)");
  }
  if (r.Has("finalBossBackground")) finalBossBackground = r.Template("finalBossBackground");
}

void StageManager::OnCreate() {
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  if (allSingleTone.option) stageOption = allSingleTone.option->stageOption;
}

Sequence StageManager::StageSpawnCorou(Vec2i stageV2int) {
  (void)stageV2int;
  // pending: building the stage (stage parent, soil layout, cubes and their neighbours,
  // materials, buried object, background; or the boss answer, slots and pieces). The
  // waits below are the spawn's own, so the flow reaches each state on its frame.
  if (nowStageType == StageType::normalStage) {
    co_await EndOfFrame();           // after step A
    co_await EndOfFrame();           // after step B
    co_await EndOfFrame();           // after step C
    co_await WaitSeconds(0.5);       // step D
    co_await EndOfFrame();           // after step E
    co_await NextFrame();            // after step F
  } else if (nowStageType == StageType::bossStage) {
    for (int i = 0; i < 4; ++i) co_await EndOfFrame();  // one per piece
    co_await EndOfFrame();                               // after the fourth piece
    co_await NextFrame();                                // after step H
  } else {
    co_await NextFrame();
  }
}

void StageManager::StageSpawn(Vec2i stageV2int) { StartSequence(StageSpawnCorou(stageV2int)); }

Sequence StageManager::SpawnPerformance() {
  if (nowStageType != StageType::normalStage) {
    co_await NextFrame();
    co_return;
  }
  // pending: placing the buried object, carving, choosing the foundation cubes
  // (mustDigSoil) and registering the block with SoilsManager. The waits are the
  // preparation's own.
  co_await WaitSeconds(0.5);
  co_await EndOfFrame();  // after carving
  co_await EndOfFrame();  // after emptying mustDigSoil
  co_await EndOfFrame();  // after the foundation
  co_await EndOfFrame();  // after SoilsRegist
  co_await NextFrame();
}

void StageManager::StageClear() {
  DataController* data = DataController::Instance();
  if (!data) return;
  data->SetRecentStageV2i(GetNextStageV2int(data->RecentStageV2i()));
}

Vec2i StageManager::GetNextStageV2int(Vec2i c) { return StageCoordinate::Next(c); }

Sequence StageManager::ClearPerformance() {
  if (nowStageType != StageType::normalStage) {
    // pending: the boss's name on UiManager.bossNameText (boss stage).
    co_return;
  }
  // pending: throwing the soil off, flying the buried object to the show point, the
  // fireworks, the back lights, stopping the spin and RotateObject. The timing below is
  // the show's own: the flight lasts until the frame times add up past 1 s, then 1 s.
  float t = 0.0f;
  for (;;) {
    t += GetScene().DeltaTime();
    if (t > 1.0f) {
      co_await WaitSeconds(1.0);
      co_return;
    }
    co_await NextFrame();
  }
}

std::shared_ptr<Material> StageManager::GetViewTypeMaterial(StageViewType importing_StageViewType,
                                                            bool OutsideMaterial) const {
  const auto i = static_cast<std::size_t>(importing_StageViewType);
  if (i >= stageSoilViewMaterials.size()) return nullptr;
  return OutsideMaterial ? stageSoilViewMaterials[i].OutMaterial : stageSoilViewMaterials[i].InsideMaterial;
}

Sequence StageManager::RotateObject(Ref<SceneObject> target) {
  (void)target;
  // pending: 0.6 degrees a frame about its up axis while it exists.
  co_return;
}

void StageManager::RepositionFrontView(SceneObject* target, Vec3 realPos) {
  (void)target;
  (void)realPos;
  // pending: 38 % of the way toward the camera in y and z.
}

void StageManager::ResourceLoad() {
  // pending: the editor command that refills allStageData from the "Stage" folder and
  // logs "리소스가 로드되었습니다".
}

}  // namespace unearth
