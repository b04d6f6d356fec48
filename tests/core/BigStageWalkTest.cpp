// A whole big stage walked through the real flow, the way a player meets it: which small
// stages wait for the start button, what the strip shows once a clear is saved, and what
// the boss clear leaves behind.
#include <gtest/gtest.h>

#include "CoreTestGame.h"
#include "core/DataController.h"
#include "platform/ui/UiImage.h"
#include "presentation/StageProgressionUI.h"
#include "presentation/UiManager.h"
#include "stages/StageManager.h"

using coretest::TestGame;
using platform::Vec2i;
using unearth::GP;
using unearth::StageType;

namespace {

// Frames the fade from black needs at 60 frames a second, with a frame to spare for the
// dig tool's spawn and one more for good measure.
constexpr int kFadeFrames = 63;

bool Shown(const platform::Ref<platform::SceneObject>& o) { return o && o->ActiveSelf(); }
template <class T>
bool Shown(const platform::Ref<T>& c) {
  return c && c->Object().ActiveSelf();
}

}  // namespace

TEST(BigStageWalk, OnlySmallStageZeroWaitsAndTheBossLeadsToTheNextBigStage) {
  TestGame g({{"RecentBigStage", 6}, {"Diamond_Local", 12}});
  auto* data = unearth::DataController::Instance();
  auto* stages = unearth::StageManager::Instance();
  for (int small = 0; small <= 5; ++small) {
    // Small stage 5 is the next big stage's first.
    const Vec2i expected = small <= 4 ? Vec2i(6, small) : Vec2i(7, 0);
    SCOPED_TRACE("stage " + std::to_string(expected.x) + "," + std::to_string(expected.y));
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
    EXPECT_EQ(data->RecentStageV2i(), expected);
    EXPECT_EQ(stages->nowStageType, expected.y == 4 ? StageType::bossStage : StageType::normalStage);
    if (expected.y != 4) g.HoldIngame();
    g.Frames(kFadeFrames);
    if (expected.y == 0) {
      EXPECT_EQ(g.Gp(), GP::SpawnPerformanceComplete) << "small stage 0 waits for the start button";
      if (small == 5) break;
      g.Flow().OnClickedGoInGameButton();
    }
    ASSERT_EQ(g.Gp(), GP::ingame);

    // Pieces of the boss stage, to see them go with the next initialize.
    std::vector<platform::Ref<platform::SceneObject>> boss;
    if (expected.y == 4) {
      for (const auto& o : stages->nowSpawnedBossPuzzleObjects) boss.push_back(o);
      for (const auto& o : stages->nowSpawnedBossAnswerObjects) boss.push_back(o);
      boss.push_back(stages->nowSpawnedBossAnswerParent);
      ASSERT_EQ(stages->nowSpawnedBossPuzzleObjects.size(), 4u);
      for (const auto& o : boss) ASSERT_TRUE(o);
    }

    g.Flow().GameProgressionChange(GP::Clear);
    // The boss's show may end within the step that starts it.
    ASSERT_TRUE(g.Gp() == GP::ClearPerformancing || g.Gp() == GP::ClearPerformanceComplete);
    EXPECT_EQ(data->Diamond_Local(), 12) << "a clear leaves the crystals alone";
    ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
    g.Flow().OnClickedGoInitializeButton();
    ASSERT_TRUE(g.RunUntilEntered("initialize", small + 1, 200));
    for (const auto& o : boss) EXPECT_FALSE(o) << "a boss piece outlived the next initialize";
  }
  // Each stage entered ingame exactly once, and the walk ended waiting at (7, 0).
  const auto names = g.StateNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "ingame"), 5);
  EXPECT_EQ(std::count(names.begin(), names.end(), "initialize"), 6);
  EXPECT_EQ(g.Gp(), GP::SpawnPerformanceComplete);
}

TEST(BigStageWalk, StripShowsTheNextStageOnceTheClearIsSaved) {
  struct Case {
    int clears;        // stages cleared before the one that is looked at
    int clearedMarks;  // ClearMark0.. shown in its ClearPerformancing
    int nowMark;       // NowMark shown then, -1 for the boss mark
  };
  for (Case c : {Case{0, 1, 1}, Case{2, 3, 3}, Case{3, 4, -1}}) {
    SCOPED_TRACE("clear " + std::to_string(c.clears + 1));
    TestGame g;
    for (int i = 0; i <= c.clears; ++i) {
      ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
      g.HoldIngame();
      g.Flow().OnClickedGoInGameButton();
      ASSERT_TRUE(g.RunUntil(GP::ingame));
      g.Flow().GameProgressionChange(GP::Clear);
      ASSERT_EQ(g.Gp(), GP::ClearPerformancing);
      if (i == c.clears) break;
      ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
      g.Flow().OnClickedGoInitializeButton();
      ASSERT_TRUE(g.RunUntilEntered("initialize", i + 1, 200));
    }
    const auto& strip = unearth::UiManager::Instance()->stageProUI;
    ASSERT_TRUE(Shown(strip.stageStackParent));
    ASSERT_EQ(strip.clearStageCheckUi.size(), 4u);
    ASSERT_EQ(strip.nowStageCheckUi.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Shown(strip.clearStageCheckUi[i]), i < c.clearedMarks) << "ClearMark" << i;
      EXPECT_EQ(Shown(strip.nowStageCheckUi[i]), i == c.nowMark) << "NowMark" << i;
    }
    EXPECT_EQ(Shown(strip.bossStageUi), c.nowMark == -1);
  }
}
