// Stage (0, 0) played through the game binary with a recorded pointer: the start tap, a
// long press sweeping the block, digging, crystals, the clear.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "e2e/GameRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kPointer = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/dig-stage-0-0.pointer";

using e2e::FreshDir;
using e2e::ReadTrace;
using e2e::RunGame;

}  // namespace

TEST(E2ePlay, HeldDragOverTheBlockReachesClearOnTheFirstStage) {
  const fs::path dir = FreshDir("play-clear");
  const fs::path trace = dir / "trace.jsonl";
  std::string out;
  const int code = RunGame("--headless --no-render --prefs-memory --replay " + kPointer + " --frames 2700 --trace " +
                           trace.string(),
                       out);
  ASSERT_EQ(code, 0) << out;
  const auto lines = ReadTrace(trace);
  long long ingameAt = -1, clearAt = -1, clearEvent = -1;
  int digTicks = 0, diggingTicks = 0, cubes = 0, vibrations = 0, crystals = 0, lastCount = 0;
  for (const auto& j : lines) {
    const std::string e = j["event"];
    const long long frame = j["frame"];
    if (e == "state" && j["to"] == "ingame" && ingameAt < 0) ingameAt = frame;
    if (e == "state" && j["to"] == "Clear" && clearAt < 0) clearAt = frame;
    if (e == "clear" && clearEvent < 0) clearEvent = frame;
    if (e == "dig") {
      ++digTicks;
      if (j["cubes"].get<int>() > 0) ++diggingTicks;
      cubes += j["cubes"].get<int>();
    }
    if (e == "vibrate") {
      ++vibrations;
      EXPECT_TRUE(j["ms"] == 1 || j["ms"] == 2) << j.dump();
    }
    if (e == "crystal") {
      ++crystals;
      lastCount = j["count"];
    }
  }
  ASSERT_GT(ingameAt, 0) << "the start tap did not start play";
  ASSERT_GT(clearAt, ingameAt) << "no clear within the run";
  EXPECT_EQ(clearEvent, clearAt);
  EXPECT_GT(cubes, 100);
  // Every dig tick that digs vibrates (the setting is on in a fresh save) and no other,
  // no tick comes faster than every 0.08 s, and every crystal adds one to the saved count.
  EXPECT_EQ(vibrations, diggingTicks);
  EXPECT_LE(digTicks, static_cast<int>((clearAt - ingameAt) / 5 + 1));
  EXPECT_EQ(lastCount, crystals);
}
