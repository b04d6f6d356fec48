// Owns the game state and walks every stage through it: each change switches the
// screen preset, then runs the new state's actions and, for most states, asks for the
// next one.
// The state and the one way to change it are here, at the bottom, so every subsystem can
// read and request them; the flow itself calls every subsystem, so its body is above
// them all, in src/game/GameProgressionManager.cpp.
#pragma once

#include <cstdint>

#include "core/AllSingleTone.h"
#include "core/GP.h"
#include "core/GameTypes.h"
#include "core/SeletedResource.h"
#include "core/Singleton.h"

namespace unearth {

class GameProgressionManager : public Singleton<GameProgressionManager> {
 public:
  SeletedResource seletedResource = SeletedResource::SoilPart;
  GP nowGp = GP::none;
  Ref<Canvas> mainCanvas;
  AllSingleTone allSingleTone;
  bool goBossStage = false;

  // Scene fields: seletedResource, mainCanvas, goBossStage.
  void Load(FieldReader& r);
  // Target frame rate 300, then the registry record.
  void OnCreate() override;
  // Small stage back to 0 (4 with goBossStage), then `initialize`.
  void OnFirstFrame() override;

  // The one way the state changes; a request for the current state is ignored.
  void GameProgressionChange(GP wantGp);
  bool NowGpEquals(GP m_Gp) const { return nowGp == m_Gp; }
  static bool IsbossStage(Vec2i stage) { return stage.y == 4; }

  // Destroys the object if it is still there.
  void DestroyObject(const Ref<SceneObject>& target);
  // Destroys every object of the array that is still there.
  void DestroyObjects(const std::vector<Ref<SceneObject>>& targets);

  // Start button: begins play from SpawnPerformanceComplete.
  void OnClickedGoInGameButton();
  // Next-stage button: in ClearPerformancing or ClearPerformanceComplete, fades to
  // black and starts the next stage.
  void OnClickedGoInitializeButton();

  static constexpr int kTargetFrameRate = 300;

 private:
  Sequence GpChangeCorou(GP wantGp);
  Sequence OnClickGoInitilizeCorou();
  void PlaceDigTool();

  // Counts state changes, so a transition run that waited on a long sequence can tell
  // whether its state is still the current one before it asks for the next.
  std::uint64_t changeSerial_ = 0;
  // A next-stage fade under way: a second press must not start another.
  SequenceRef goInitialize_;
};

}  // namespace unearth
