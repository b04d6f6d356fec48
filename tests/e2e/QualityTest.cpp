// The quality levels and how `auto` moves between them on frame times; through the game
// binary, that what auto chooses changes nothing but the drawing, and that the choice in
// the settings panel takes over at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Quality.h"
#include "e2e/GameRun.h"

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
  EXPECT_EQ(Feed(q, 60, 40.0), std::vector<std::string>{"low"});
  // Frames just under the budget are no room to grow.
  EXPECT_TRUE(Feed(q, 60 * 5, 12.0).empty());
  // Low slower than 60 fps but not than 30 stays low; slower than 30, it takes the step
  // below, and leaves it once a second of frames fits the budget, three in a row.
  EXPECT_TRUE(Feed(q, 60 * 5, 30.0).empty());
  EXPECT_EQ(Feed(q, 60 * 5, 40.0), std::vector<std::string>{"lowest"});
  EXPECT_TRUE(Feed(q, 60 * 5, 20.0).empty());
  EXPECT_TRUE(Feed(q, 60 * 2, 15.0).empty());
  EXPECT_EQ(Feed(q, 60, 15.0), std::vector<std::string>{"low"});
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

// The dig replay drawn at `high` and at `auto` (which steps down on this machine's frame
// times as it likes): the same run event for event, once the quality events are left out.
TEST(QualityRun, AutoPlaysTheSameRunAsHighApartFromItsQualityEvents) {
  const e2e::fs::path dir = e2e::FreshDir("quality-auto");
  const std::string replay = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/dig-stage-0-0.pointer";
  std::vector<std::vector<nlohmann::json>> runs;
  std::vector<std::vector<nlohmann::json>> choices;
  for (const char* level : {"high", "auto"}) {
    const e2e::fs::path trace = dir / (std::string(level) + ".jsonl");
    std::string out;
    ASSERT_EQ(e2e::RunGame("--headless --prefs-memory --size 360x640 --replay " + replay + " --frames 400 --quality " +
                               level + " --trace " + trace.string(),
                           out),
              0)
        << out;
    runs.emplace_back();
    choices.emplace_back();
    for (const auto& j : e2e::ReadTrace(trace)) (j["event"] == "quality" ? choices.back() : runs.back()).push_back(j);
  }
  ASSERT_GT(runs[0].size(), 100u);
  EXPECT_TRUE(runs[0] == runs[1]) << "auto's run differs from high's";
  // Each run says what it chose at the start; auto's moves are its own, on frame time.
  ASSERT_FALSE(choices[0].empty());
  EXPECT_EQ(choices[0].size(), 1u);
  EXPECT_EQ(choices[0][0]["level"], "high");
  ASSERT_FALSE(choices[1].empty());
  EXPECT_EQ(choices[1][0]["why"], "start");
  for (const auto& c : choices[1]) EXPECT_TRUE(c["auto"].get<bool>()) << c.dump();
  for (std::size_t i = 1; i < choices[1].size(); ++i) EXPECT_EQ(choices[1][i]["why"], "frame time");
}

// Headless at its default quality, the player opens the settings and taps the quality
// button once: auto becomes low from the next frame, named in the trace.
TEST(QualityRun, ATapOnTheSettingsChoiceTakesOverAtOnce) {
  const e2e::fs::path dir = e2e::FreshDir("quality-tap");
  const e2e::fs::path pointer = dir / "tap.pointer", trace = dir / "trace.jsonl";
  // A 360 x 640 screen: the gear at (326, 496), the quality button at (255, 252.5), from
  // the bottom left.
  {
    std::ofstream p(pointer);
    p << "unearth-pointer 1\nseed 1\ndt 0.0166667\n200 326 496 1\n203 326 496 0\n230 255 252.5 1\n233 255 252.5 0\n";
  }
  std::string out;
  ASSERT_EQ(e2e::RunGame("--headless --prefs-memory --size 360x640 --replay " + pointer.string() +
                             " --frames 240 --trace " + trace.string(),
                         out),
            0)
      << out;
  std::vector<nlohmann::json> choices;
  for (const auto& j : e2e::ReadTrace(trace))
    if (j["event"] == "quality") choices.push_back(j);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0]["frame"], 233);
  EXPECT_EQ(choices[0]["level"], "low");
  EXPECT_EQ(choices[0]["why"], "settings");
  EXPECT_EQ(choices[0]["renderScale"], 0.5);
}

}  // namespace
