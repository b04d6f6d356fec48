// DataController over the save store, the next-stage rule and the safe readings of
// coordinates the game never writes.
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "CoreTestGame.h"
#include "core/DataController.h"
#include "core/StageCoordinate.h"
#include "stages/StageManager.h"

using coretest::TestGame;
using platform::Vec2i;
using unearth::DataController;
using unearth::StageCoordinate;

namespace {
// The ends of the int range, used below to show that stage arithmetic stops at the limit instead
// of overflowing.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
}  // namespace

TEST(SavedProgress, EmptyStoreReadsAsTheFirstStage) {
  TestGame g;
  auto* data = DataController::Instance();
  EXPECT_EQ(data->RecentStageV2i(), Vec2i(0, 0));
  // The coordinate for the user counts from one in both parts, so stored (0, 0) reads as (1, 1).
  EXPECT_EQ(data->RecentStageV2iForUser(), Vec2i(1, 1));
  EXPECT_EQ(data->Diamond_Local(), 0);
}

TEST(SavedProgress, CoordinateWritesBothKeysAtOnce) {
  TestGame g;
  auto* data = DataController::Instance();
  data->SetRecentStageV2i(Vec2i(3, 2));
  // The fallback of -1 differs from every value written here, so a key that was not saved cannot
  // pass.
  EXPECT_EQ(g.Prefs().Get("RecentBigStage", -1), 3);
  EXPECT_EQ(g.Prefs().Get("RecentSmallStage", -1), 2);
  EXPECT_EQ(data->RecentStageV2i(), Vec2i(3, 2));
  data->SetDiamond_Local(data->Diamond_Local() + 1);
  EXPECT_EQ(g.Prefs().Get("Diamond_Local", -1), 1);
  // Written x first, then y: the trace shows the order.
  std::vector<std::string> keys;
  for (const auto& j : g.Trace())
    if (j["event"] == "prefs") keys.push_back(j["key"]);
  const std::vector<std::string> expected = {"RecentBigStage", "RecentSmallStage", "Diamond_Local"};
  // Comparing the whole list also catches a key that is written twice.
  EXPECT_EQ(keys, expected);
}

TEST(SavedProgress, RunningStageNumber) {
  struct Case {
    Vec2i stage;
    int total;
  };
  // A big stage holds five small ones: (3, 2) gives 3 * 5 + 2 = 17. For the extreme big stages the
  // total stays at the int limit.
  for (Case c : {Case{{3, 2}, 17}, Case{{0, 0}, 0}, Case{{0, 4}, 4}, Case{{kMax, 4}, kMax}, Case{{kMin, 0}, kMin}}) {
    EXPECT_EQ(DataController::TotalStageCount(c.stage), c.total) << c.stage.x << "," << c.stage.y;
  }
  struct Back {
    int total;
    Vec2i stage;
  };
  // The way back follows division that rounds toward zero: 17 gives 3 remainder 2, and -7 gives -1
  // remainder -2, so negative totals keep negative parts.
  for (Back c : {Back{17, {3, 2}}, Back{-1, {0, -1}}, Back{-7, {-1, -2}}, Back{0, {0, 0}}}) {
    EXPECT_EQ(DataController::VectorStage(c.total), c.stage) << c.total;
  }
}

TEST(SavedProgress, StageClearSavesTheNextStage) {
  struct Case {
    Vec2i saved, next;
  };
  // Small stage 4 is the last, so clearing it carries: (0, 4) becomes (1, 0). Parts out of range
  // count as 0 before the step: (5, 9) goes to (5, 1), and (-2, 4) goes to (1, 0).
  for (Case c : {Case{{0, 0}, {0, 1}}, Case{{0, 3}, {0, 4}}, Case{{0, 4}, {1, 0}}, Case{{12, 4}, {13, 0}},
                 Case{{7, 4}, {8, 0}}, Case{{8, 0}, {8, 1}},
                 // values the game never writes: no overflow, no small stage past the boss
                 Case{{kMax, 4}, {kMax, 0}}, Case{{kMax, 2}, {kMax, 3}}, Case{{5, -3}, {5, 1}},
                 Case{{5, 9}, {5, 1}}, Case{{-2, 4}, {1, 0}}}) {
    SCOPED_TRACE(std::to_string(c.saved.x) + "," + std::to_string(c.saved.y));
    TestGame g;
    DataController::Instance()->SetRecentStageV2i(c.saved);
    unearth::StageManager::Instance()->StageClear();
    EXPECT_EQ(DataController::Instance()->RecentStageV2i(), c.next);
  }
}

TEST(SavedProgress, CatalogueIndexIsNeverNegative) {
  struct Case {
    int big, count, index;
  };
  // The index wraps upward for negative stages: -1 of 3 gives 2, where the plain % operator would
  // give -1. The lowest int leaves -2, plus 3 is 1. A count of 0 gives 0 rather than a division by
  // zero.
  for (Case c : {Case{0, 3, 0}, Case{4, 3, 1}, Case{5, 3, 2}, Case{6, 3, 0}, Case{-1, 3, 2}, Case{-3, 3, 0},
                 Case{kMin, 3, 1}, Case{kMax, 4, 3}, Case{7, 1, 0}, Case{7, 0, 0}}) {
    EXPECT_EQ(StageCoordinate::CatalogueIndex(c.big, c.count), c.index) << c.big << " of " << c.count;
  }
}

// A hand-edited save: a big stage before the first plays the first, a count of crystals
// below none counts from none (it once showed INT_MIN + the crystals found as a count).
TEST(SavedProgress, ValuesNoGameWritesReadAsTheNearestSoundOne) {
  struct Case {
    int big, small, diamonds;
    Vec2i stage;
    int shownDiamonds;
  };
  for (Case c : {Case{-4, -2, -1, {0, 0}, 0}, Case{kMin, 2, kMin, {0, 0}, 0}, Case{3, 9, 7, {3, 0}, 7}}) {
    SCOPED_TRACE(std::to_string(c.big) + "," + std::to_string(c.small) + " / " + std::to_string(c.diamonds));
    // The values are in the store before the game starts, so start-up itself has to cope with
    // them.
    TestGame g({{"RecentBigStage", c.big}, {"RecentSmallStage", c.small}, {"Diamond_Local", c.diamonds}});
    auto* data = DataController::Instance();
    EXPECT_EQ(data->Diamond_Local(), c.shownDiamonds);
    ASSERT_TRUE(g.RunUntil(unearth::GP::SpawnPerformanceComplete));
    EXPECT_EQ(data->RecentStageV2i(), c.stage);
    // Small stage 9 lies past the boss at 4, yet it must play as a normal stage, in line with the
    // coordinate (3, 0).
    EXPECT_EQ(unearth::StageManager::Instance()->nowStageType, unearth::StageType::normalStage);
    // The addition starts from the corrected count, so a stored -1 ends as 1, not 0.
    data->SetDiamond_Local(data->Diamond_Local() + 1);
    EXPECT_EQ(data->Diamond_Local(), c.shownDiamonds + 1);
  }
}
