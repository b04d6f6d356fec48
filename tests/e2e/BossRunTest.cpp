// The boss stage of big stage 0 played through the game binary with a recorded pointer
// (tests/e2e/solve-boss.pointer): each piece dragged from the row onto its slot, the
// clear, and the save moving on to the next big stage.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "e2e/GameRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kPointer = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/solve-boss.pointer";

// The game's own content, starting every run at the boss stage of the saved big stage.
fs::path BossStartContent() {
  return coretest::EditedContent("e2e-boss", [](nlohmann::json& scene) {
    std::ifstream in(coretest::RealContent() / "scene.json");
    scene = nlohmann::json::parse(in, nullptr, true, true);
    coretest::ComponentJson(scene, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
}

using e2e::ReadTrace;
using e2e::RunGame;

}  // namespace

TEST(E2eBoss, RecordedDragsPlaceEveryPieceAndReachClear) {
  const fs::path content = BossStartContent();
  const fs::path trace = coretest::Scratch() / "boss-trace.jsonl";
  std::string out;
  const int code = RunGame("--headless --no-render --prefs-memory --content " + content.string() + " --replay " +
                               kPointer + " --frames 460 --trace " + trace.string(),
                           out);
  ASSERT_EQ(code, 0) << out;
  const auto lines = ReadTrace(trace);
  nlohmann::json spawn;
  std::vector<nlohmann::json> drops;
  long long clearEvent = -1, clearState = -1, lastDrop = -1;
  std::vector<std::pair<std::string, int>> saves;
  for (const auto& j : lines) {
    const std::string e = j["event"];
    if (e == "spawn") spawn = j;
    if (e == "puzzle") {
      drops.push_back(j);
      lastDrop = j["frame"];
    }
    if (e == "clear" && clearEvent < 0) clearEvent = j["frame"];
    if (e == "state" && j["to"] == "Clear" && clearState < 0) clearState = j["frame"];
    if (e == "prefs" && clearState >= 0) saves.emplace_back(j["key"], j["value"]);
  }
  ASSERT_FALSE(spawn.is_null()) << out;
  EXPECT_EQ(spawn["stage"], nlohmann::json::array({0, 4}));
  EXPECT_EQ(spawn["kind"], "bossStage");
  // One drop a piece, each accepted into its own slot, in the order the pointer plays them.
  ASSERT_EQ(drops.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drops[static_cast<std::size_t>(i)]["piece"], i);
    EXPECT_EQ(drops[static_cast<std::size_t>(i)]["slot"], i);
    EXPECT_EQ(drops[static_cast<std::size_t>(i)]["accepted"], true);
  }
  // The clear show runs the frame after the fourth piece is let go.
  EXPECT_EQ(clearEvent, lastDrop + 1);
  EXPECT_EQ(clearState, lastDrop + 1);
  using Saves = std::vector<std::pair<std::string, int>>;
  ASSERT_GE(saves.size(), 2u);
  const Saves first(saves.begin(), saves.begin() + 2);
  EXPECT_EQ(first, (Saves{{"RecentBigStage", 1}, {"RecentSmallStage", 0}}));
}
