// The dig controller: turns the player's drag into aim movement and digging, tests the
// clear of a normal stage, and runs the boss puzzle on a boss stage.
#pragma once

#include <cstdint>
#include <vector>

#include "core/AllSingleTone.h"
#include "core/GameTypes.h"
#include "core/IngameManagerOption.h"
#include "core/Singleton.h"
#include "soil/MyPhysics.h"

namespace platform {
class ParticlePlayer;
}

namespace unearth {

class MySlider;
class StageManager;

class IngameControllManager : public Singleton<IngameControllManager> {
 public:
  AllSingleTone allSingleTone;

 private:
  IngameManagerOption ingameOption;

 public:
  Vec2 screenSize{0.0f};
  Vec3 mouseStartPos{0.0f};
  Vec3 mouseMovePos{0.0f};
  Vec3 mouseDirection{0.0f};
  float mouseMoveDistance = 0.0f;
  bool mouseFirstClickSetting = false;
  Vec3 aimStartPos{0.0f};
  Vec3 aimInitialPos{0.0f};
  float digRepeatDeltime = 0.0f;
  Ref<RectTransform> aim;
  Ref<MySlider> mySlider;
  // Dust thrown at the cube each dig tick hits (a world-space particle player); optional.
  Ref<ParticlePlayer> digDust;
  // The aim's tint over soil, and over anything a dig would not dig (scene: aimColor,
  // aimDimColor).
  Rgba8 aimColor{255, 255, 255, 255};
  Rgba8 aimDimColor{255, 255, 255, 102};

  // Boss puzzle state.
  bool isPerformancing = false;
  bool sizeZoom = false;
  bool solvedDirection = false;
  Ref<SceneObject> selectedPart;
  Ref<SceneObject> targetPart;
  bool controllPartSeletedComplete = false;
  bool targetPartSelectedComplete = false;
  std::int32_t selectedPartIndex = 0;
  Vec3 selectedPartMoveStartPos{0.0f};
  std::int32_t bossClearCount = 0;
  bool isMovingProblem = false;
  float bossControllZoomDeltime = 0.0f;
  bool puzzleStart = false;
  Vec3 startPuzzleSize{0.0f};

  // Scene fields: aimInitialPos, aim (an element with a RectTransform), mySlider, digDust.
  void Load(FieldReader& r);
  // Records the screen size, fills the registry record, copies the option's record.
  void OnCreate() override;
  // The clear test, the aim and the dig ticks while a normal stage is played.
  void Tick() override;
  // Sizes the aim once every tick has run, the screen fitting's included.
  void LateTick() override;

  const IngameManagerOption& IngameOption() const { return ingameOption; }

  // Puts the aim back at its initial place and forgets the press, for a new stage.
  void IngameControllManagerInitialize();
  // aimInitialPos on this screen: the scene sets it for the 720 x 1280 design.
  Vec3 AimInitialScreenPos() const;
  static constexpr float kDesignWidth = 720.0f;
  static constexpr float kDesignHeight = 1280.0f;
  bool IsClear();
  bool RandomPossibility(int rand);
  void DigSoil(SceneObject* m_Soil, bool addforce);
  Sequence CustumDestroy(Ref<SceneObject> target);
  void CollpaseSoil(SceneObject* m_Soil);
  Sequence CanvasFilmLerp();
  // The world point the main camera sees at a screen point, or (0, 0, 0).
  Vec3 GetScreenRayPos(Vec3 screenPos);
  SceneObject* GetRaycastGameObj(const Ray& ray);

  // Cubes dug by the last dig tick, and by all dig ticks since the run began.
  int LastDigCount() const { return lastDigCount_; }
  int TotalDugCount() const { return totalDugCount_; }
  // Whether a dig now would dig soil: what the aim last showed (dimmed when false).
  bool AimOverSoil() const { return aimOverSoil_; }
  // The soil cube a dig at this screen point would start from, or none.
  SceneObject* SoilUnder(Vec3 screenPoint);

  // The target floats 38 % of the way from realPos toward the camera.
  void RepositionFrontView(SceneObject* target, Vec3 realPos);
  // Flies an accepted piece into its slot at scale 1.5, a rejected one back to where and
  // how big it was picked up; puzzle input waits meanwhile.
  Sequence SolvedPuzzle(Ref<SceneObject> who, Vec3 end);
  Sequence MovePuzzle(Ref<SceneObject> who, Vec3 end, Vec3 startSize);
  // Grows the assembled object toward 1.1 times its scale, stopping at 95 % of that.
  Sequence BigUpTarget(Ref<SceneObject> target);
  // Turns the assembled object 0.6 degrees a frame about its own up axis while it exists.
  Sequence AnswerRotate(Ref<SceneObject> target);

  static constexpr float kFrontViewShare = 0.38f;
  static constexpr float kPlacedPieceScale = 1.5f;
  static constexpr float kAnswerTurnDegrees = 0.6f;
  static inline const Vec3 kBossFireworkPoint{0.0f, 9.56f, -20.0f};

 private:
  void PressSteps(const Input& input);
  void DigTick(Vec3 c);
  // A desktop window may be resized: the aim keeps its place relative to the screen and
  // stays inside the new margins, and it is sized like the rest of the fitted overlay.
  void FollowScreenSize();
  void FitAimSize();
  Vec2 aimDesignSize_{0.0f};  // the aim's size in the overlay's canvas units, as the scene sets it
  // The aim gives a little at each dig tick that hits soil and springs back.
  void PunchAim();
  void EaseAimPunch();
  static constexpr float kAimPunchScale = 0.82f;

  // The boss stage (IngameControllManagerBoss.cpp).
  void BossTick(StageManager& stages, const Input& input);
  // False when nothing that can be picked up is under the pointer.
  bool PickUpPuzzle(StageManager& stages, Vec2 pointer);
  void DragPuzzle(StageManager& stages, Vec2 pointer);
  void DropPuzzle(StageManager& stages);
  void BossClearShow(StageManager& stages);
  Sequence FlyPuzzle(Ref<SceneObject> who, Vec3 end, Vec3 endSize);
  // Index of the piece in the stage's piece array, or -1.
  static int PuzzleIndexOf(const StageManager& stages, const SceneObject* piece);
  // The slot of piece `index`, or none when the answer has no such child.
  static SceneObject* SlotOf(const StageManager& stages, std::int32_t index);

  void ShowAimFeedback(bool overSoil);
  // IsClear runs every frame over every cube that must be dug.
  SoilRecordCache mustDigRecords_;

  bool aimOverSoil_ = true;
  int lastDigCount_ = 0;
  int totalDugCount_ = 0;
};

}  // namespace unearth
