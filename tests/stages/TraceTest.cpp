// The spawn, prepare and support events of a run, on the real stages and on the fixture.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/GameProgressionManager.h"
#include "stages/StageTestGame.h"

namespace {

using coretest::TestGame;
using unearth::GP;

std::vector<nlohmann::json> Events(const TestGame& g, const std::string& event) {
  std::vector<nlohmann::json> out;
  for (const auto& j : g.Trace())
    if (j["event"] == event) out.push_back(j);
  return out;
}

class SavedBigStage : public ::testing::TestWithParam<std::pair<int, const char*>> {};

TEST_P(SavedBigStage, SpawnsTheLookOfItsRecord) {
  const auto [big, view] = GetParam();
  TestGame g({{"RecentBigStage", big}}, coretest::RealContent());
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformancing));
  const auto spawns = Events(g, "spawn");
  ASSERT_EQ(spawns.size(), 1u);
  // a big stage below the first (never written by the game) plays the first
  EXPECT_EQ(spawns[0]["stage"], nlohmann::json::array({std::max(big, 0), 0}));
  EXPECT_EQ(spawns[0]["view"], view);
  EXPECT_GT(spawns[0]["cubes"].get<int>(), 3000);
}

// Eight records, an old look and a new one by turns: big stage 9 wraps to record 1; -1
// reads as big stage 0.
INSTANTIATE_TEST_SUITE_P(Table, SavedBigStage,
                         ::testing::Values(std::make_pair(0, "normal"), std::make_pair(1, "desert"),
                                           std::make_pair(2, "winter"), std::make_pair(3, "ocean"),
                                           std::make_pair(4, "city"), std::make_pair(5, "candy"),
                                           std::make_pair(6, "universe"), std::make_pair(7, "lava"),
                                           std::make_pair(9, "desert"), std::make_pair(-1, "normal")));

TEST(SupportTrace, ChecksRunOnlyInPlayAboutEveryHalfSecond) {
  TestGame g({}, stagetest::FixtureContent("support-trace"));
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Frames(120);
  EXPECT_TRUE(Events(g, "support").empty());
  g.Flow().OnClickedGoInGameButton();
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.Frames(200);
  const auto checks = Events(g, "support");
  ASSERT_GE(checks.size(), 5u);
  for (std::size_t i = 1; i < checks.size(); ++i) {
    const auto gap = checks[i]["frame"].get<long long>() - checks[i - 1]["frame"].get<long long>();
    EXPECT_TRUE(gap == 30 || gap == 31) << gap;
  }
  // Nothing dug: every registered cube is still held by the foundation.
  EXPECT_EQ(checks.back()["checked"], 109);
  EXPECT_EQ(checks.back()["dropped"], 0);
}

}  // namespace
