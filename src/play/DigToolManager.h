// The decorative dig tool that hovers where the aim points during a normal stage.
#pragma once

#include "core/AllSingleTone.h"
#include "core/DigToolOption.h"
#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class DigToolManager : public Singleton<DigToolManager> {
 public:
  // The first is the tool when the scene has no shop; the shop's chosen look wins.
  std::vector<std::shared_ptr<ObjectTemplate>> digToolAsset;
  bool digToolPerformance = false;
  Ref<SceneObject> nowDigTool;
  bool digToolLookRotationEnable = false;
  Vec3 digToolMoveStartPos{0.0f};
  AllSingleTone allSingleTone;
  DigToolOption digToolOption;

  // Scene fields: digToolAsset.
  void Load(FieldReader& r);
  // Fills the registry record, copies the option's dig tool record.
  void OnCreate() override;
  // Glides the tool toward the aimed spot and turns it toward the buried object.
  void Tick() override;

  // Creates and places the tool; the caller waits for it.
  Sequence DigToolSpawnCorou();
  // The world point the main camera sees at a screen point, or (0, 0, 0).
  Vec3 GetScreenRayPos(Vec3 screenPos);

  // The rotation the tool eases toward; kept when the look direction has none.
  Quat WantedRotation() const { return lastGoodRotation_; }
  // The template the tool is made from: the shop's chosen look, else digToolAsset[0].
  const ObjectTemplate* ChosenTool() const;
  const ObjectTemplate* SpawnedFrom() const { return spawnedFrom_; }

 private:
  void SwapToChosenTool();
  const ObjectTemplate* spawnedFrom_ = nullptr;
  Quat lastGoodRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace unearth
