// The dig controller: turns the player's drag into aim movement and digging, tests the
// clear of a normal stage, and runs the boss puzzle on a boss stage.
#pragma once

#include <cstdint>

#include "core/AllSingleTone.h"
#include "core/GameTypes.h"
#include "core/IngameManagerOption.h"
#include "core/Singleton.h"

namespace platform {
class ParticlePlayer;
}

namespace unearth {

class MySlider;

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

  void RepositionFrontView(SceneObject* target, Vec3 realPos);
  Sequence SolvedPuzzle(Ref<SceneObject> who, Vec3 end);
  Sequence MovePuzzle(Ref<SceneObject> who, Vec3 end, Vec3 startSize);
  Sequence BigUpTarget(Ref<SceneObject> target);
  Sequence AnswerRotate(Ref<SceneObject> target);

 private:
  void PressSteps(const Input& input);
  void DigTick(Vec3 c);
  // A desktop window may be resized: the margins follow, and the aim stays inside them.
  void FollowScreenSize();
  // The aim gives a little at each dig tick that hits soil and springs back.
  void PunchAim();
  void EaseAimPunch();
  static constexpr float kAimPunchScale = 0.82f;

  int lastDigCount_ = 0;
  int totalDugCount_ = 0;
};

}  // namespace unearth
