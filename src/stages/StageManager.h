// The stage catalogue, the objects of the current stage, and the sequences that build,
// prepare and show off a stage. Saves the next stage coordinate on a clear.
#pragma once

#include "core/AllSingleTone.h"
#include "core/GameTypes.h"
#include "core/Singleton.h"
#include "core/StageOption.h"
#include "stages/StageData.h"
#include "stages/StageSoilViewMaterial.h"
#include "stages/StageType.h"
#include "stages/StageViewType.h"

namespace platform {
class Content;
}

namespace unearth {

class MyPhysics;

class StageManager : public Singleton<StageManager> {
 private:
  AllSingleTone allSingleTone;

 public:
  StageType nowStageType = StageType::none;
  std::vector<StageSoilViewMaterial> stageSoilViewMaterials;  // indexed by StageViewType
  std::shared_ptr<ObjectTemplate> OneSoilTemplate;
  float soilCubeDistance = 0.0f;
  std::vector<StageData> allStageData;  // the catalogue; entry x % size is big stage x
  Ref<SceneObject> nowSpawnedNormalStageUnit;
  Ref<SceneObject> nowInsted_SoilParent;
  Ref<SceneObject> nowSpawnedBossAnswerParent;
  std::vector<Ref<SceneObject>> nowSpawnedBossAnswerObjects;
  std::vector<Ref<SceneObject>> nowSpawnedBossPuzzleObjects;
  Ref<SceneObject> nowInstStageParent;
  std::vector<Ref<SceneObject>> mustDigSoil;
  std::vector<Ref<MyPhysics>> nowSoilsChild_MyPhysics;

 private:
  StageOption stageOption;

 public:
  std::vector<std::shared_ptr<ObjectTemplate>> stageBackground;  // normal, city, winter, universe
  Ref<SceneObject> nowStageBackground;
  std::shared_ptr<ObjectTemplate> finalBossBackground;

  // Scene fields: stageSoilViewMaterials (one per view type), OneSoilTemplate,
  // soilCubeDistance, allStageData (the stored catalogue file, or records inline; at
  // least one record, each checked by StageCatalogue::CheckRecord), stageBackground (4),
  // finalBossBackground. All required.
  void Load(FieldReader& r);
  // Fills the registry record, then copies the option's stage record.
  void OnCreate() override;

  const AllSingleTone& AllSingleToneRecord() const { return allSingleTone; }
  const StageOption& StageOptionRecord() const { return stageOption; }

  // Builds the stage of the coordinate; the caller waits for it.
  Sequence StageSpawnCorou(Vec2i stageV2int);
  // Starts StageSpawnCorou on this manager without waiting.
  void StageSpawn(Vec2i stageV2int);
  // Readies a spawned normal stage for play.
  Sequence SpawnPerformance();
  // Saves the stage that follows the saved one.
  void StageClear();
  // The clear show (in src/game/StageClearShow.cpp: it drives play and presentation).
  Sequence ClearPerformance();
  std::shared_ptr<Material> GetViewTypeMaterial(StageViewType importing_StageViewType, bool OutsideMaterial) const;
  // Editor command: rebuilds the catalogue from the "Stage" resource folder of the
  // content the scene was loaded from, and logs that it did.
  void ResourceLoad();

  // The background of a view type: normal 0, winter 2, city 1, universe 3.
  static std::size_t BackgroundIndex(StageViewType view);
  // Logged at warning level once the catalogue has been rebuilt.
  static constexpr const char* kResourceLoadedMessage = "리소스가 로드되었습니다";
  // Standard sizes of the buried object and of a boss puzzle piece along their largest axis.
  static constexpr float kBuriedObjectSize = 1.2f;
  static constexpr float kPuzzlePieceSize = 0.8f;

  // Spins the shown object until it is destroyed.
  Sequence RotateObject(Ref<SceneObject> target);
  // The clear show: where the buried object flies, where the fireworks go off, and the
  // shown object's spin.
  static constexpr Vec3 kShowPoint{0.02f, 8.84f, -25.77f};
  static constexpr Vec3 kFireWorkPoint{0.0f, 8.81f, -20.0f};
  static constexpr float kShowSpinDegreesPerFrame = 0.6f;
  // Cubes the clear show throws off in one frame; a larger block takes more frames (the
  // shipped blocks take one).
  std::size_t throwOffPerFrame = 8192;

 private:
  static Vec2i GetNextStageV2int(Vec2i c);
  void RepositionFrontView(SceneObject* target, Vec3 realPos);
  // Carving: the object's centre lies inside the host collider's world box.
  static bool CheckGameSoil_InContatinsPos(SceneObject* checkGameobjet, const BoxCollider* hostCollider);
  // Foundation: the object's drawn box overlaps or touches the box of the host's own
  // collider size plus foundationAreaSize, centred on the host's pivot.
  bool CheckObjectInsideCollider(SceneObject* checkGameobjet, const BoxCollider* hostCollider) const;

  // The record of big stage x: entry x modulo the catalogue's size (never negative).
  const StageData* RecordOf(int bigStage) const;
  // Adds a Resizing and sizes the object along its collider's largest axis.
  static void ResizeToStandard(SceneObject& o, float size);

  platform::Content* content_ = nullptr;  // the content the scene came from
};

}  // namespace unearth
