// The quality levels and how `auto` moves between them on frame times.
#include <gtest/gtest.h>

#include <vector>

#include "app/Quality.h"

namespace {

using unearth::Quality;

// Feeds `frames` frames of `ms` milliseconds; returns the level names it moved to.
std::vector<std::string> Feed(Quality& q, int frames, double ms) {
  std::vector<std::string> moves;
  for (int i = 0; i < frames; ++i)
    if (q.Feed(ms / 1000.0)) moves.push_back(q.Current().name);
  return moves;
}

TEST(Quality, FixedLevelsNeverMove) {
  for (const char* name : {"low", "medium", "high"}) {
    Quality q(name);
    EXPECT_STREQ(q.Current().name, name);
    EXPECT_TRUE(Feed(q, 600, 200.0).empty()) << name;
    EXPECT_TRUE(Feed(q, 600, 1.0).empty()) << name;
  }
  EXPECT_EQ(Quality("high").Current().samples, 4);
  EXPECT_EQ(Quality("high").Current().renderScale, 1.0f);
  EXPECT_FALSE(Quality("low").Current().shadows);
  // Each step down draws the 3D at fewer pixels.
  for (std::size_t i = 1; i < Quality::Levels().size(); ++i)
    EXPECT_LT(Quality::Levels()[i - 1].renderScale, Quality::Levels()[i].renderScale) << Quality::Levels()[i].name;
}

TEST(Quality, AutoStepsDownASecondAtATimeAndUpOnlyAfterThreeRoomySeconds) {
  Quality q("auto", 60.0);
  EXPECT_STREQ(q.Current().name, "high");
  // Slow frames: one step down per second of them, then it stays at the bottom.
  EXPECT_EQ(Feed(q, 59, 40.0).size(), 0u);
  EXPECT_EQ(Feed(q, 1, 40.0), std::vector<std::string>{"medium"});
  EXPECT_NEAR(q.LastMedianSeconds(), 0.040, 1e-9);
  EXPECT_EQ(Feed(q, 60 * 5, 40.0), std::vector<std::string>{"low"});
  // Frames just under the budget are no room to grow.
  EXPECT_TRUE(Feed(q, 60 * 5, 12.0).empty());
  // Well under it for three seconds: one step up; a lone slow frame in a second does not count.
  EXPECT_TRUE(Feed(q, 60 * 2, 5.0).empty());
  EXPECT_EQ(Feed(q, 60, 5.0), std::vector<std::string>{"medium"});
  std::vector<std::string> moves;
  for (int s = 0; s < 3; ++s) {
    auto m = Feed(q, 59, 5.0);
    auto n = Feed(q, 1, 300.0);
    moves.insert(moves.end(), m.begin(), m.end());
    moves.insert(moves.end(), n.begin(), n.end());
  }
  EXPECT_EQ(moves, std::vector<std::string>{"high"});
}

}  // namespace
