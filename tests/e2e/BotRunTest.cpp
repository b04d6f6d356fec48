// The autoplay player through the game binary: a whole big stage (four digs and the boss
// puzzle) played headless at a fixed frame time, the next-stage button after the boss,
// and the progress it leaves in the save read back by a second run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "e2e/GameRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::Lines;

using e2e::FreshDir;
using e2e::ReadFile;
using e2e::ReadTrace;

struct RunResult {
  int exitCode = -1;
  std::string out;  // stdout only
};

// stderr goes to its own file so stdout holds only the bot's stage lines.
RunResult RunGame(const std::string& args, const fs::path& errFile) {
  const e2e::RunResult r = e2e::RunUnearth(args, "SDL_VIDEODRIVER=offscreen", "2>'" + errFile.string() + "'");
  return {r.exitCode, r.output};
}

// What the trace says about one stage, from its spawn to the next spawn.
struct StageSeen {
  std::array<int, 2> stage{-1, -1};
  std::string kind;
  long long spawnFrame = -1, clearFrame = -1, showDoneFrame = -1;
  int cubes = 0;           // sum of the dig events
  int lastCrystal = -1;    // the count of the last crystal event so far in the run
  int puzzleAccepted = 0;  // drops that went into their slot
  int puzzleRejected = 0;
  bool slotsMatchPieces = true;
};

std::vector<StageSeen> Stages(const std::vector<nlohmann::json>& trace) {
  std::vector<StageSeen> stages;
  int crystal = -1;
  for (const auto& j : trace) {
    const std::string e = j["event"];
    if (e == "spawn") {
      StageSeen s;
      s.stage = {j["stage"][0].get<int>(), j["stage"][1].get<int>()};
      s.kind = j["kind"];
      s.spawnFrame = j["frame"];
      s.lastCrystal = crystal;
      stages.push_back(s);
      continue;
    }
    if (e == "crystal") crystal = j["count"];
    if (stages.empty()) continue;
    StageSeen& s = stages.back();
    s.lastCrystal = crystal;
    if (e == "dig") s.cubes += j["cubes"].get<int>();
    if (e == "puzzle") {
      if (j["accepted"].get<bool>()) {
        ++s.puzzleAccepted;
        if (j["slot"] != j["piece"]) s.slotsMatchPieces = false;
      } else {
        ++s.puzzleRejected;
      }
    }
    if (e == "state" && j["to"] == "Clear" && s.clearFrame < 0) s.clearFrame = j["frame"];
    if (e == "state" && j["to"] == "ClearPerformanceComplete" && s.showDoneFrame < 0) s.showDoneFrame = j["frame"];
  }
  return stages;
}

std::string Expected(const StageSeen& s, long long frames) {
  return "stage (" + std::to_string(s.stage[0]) + ", " + std::to_string(s.stage[1]) + "): " + std::to_string(frames) +
         " frames, " + std::to_string(s.cubes) + " cubes dug, " + std::to_string(s.lastCrystal < 0 ? 0 : s.lastCrystal) +
         " crystals";
}

// The last value written to each key of the save in a run.
std::map<std::string, int> SavedValues(const std::vector<nlohmann::json>& trace) {
  std::map<std::string, int> saved;
  for (const auto& j : trace)
    if (j["event"] == "prefs") saved[j["key"].get<std::string>()] = j["value"].get<int>();
  return saved;
}

const char* const kPlay = "--headless --no-render --bot --seed 7 --fixed-dt 0.0333333";

}  // namespace

TEST(E2eBot, PlaysAWholeBigStageThenTheNextAndTheSaveResumesThere) {
  const fs::path dir = FreshDir("bot-big-stage");
  const fs::path save = dir / "save.sqlite3";
  const fs::path trace = dir / "trace.jsonl";
  // Six stages: the four digs and the boss of big stage 0, then (1, 0), which only starts
  // once the bot has pressed the next-stage button after the boss.
  const RunResult run = RunGame(std::string(kPlay) + " --stages 6 --prefs " + save.string() + " --trace " + trace.string(),
                                dir / "err.txt");
  ASSERT_EQ(run.exitCode, 0) << ReadFile(dir / "err.txt");
  const auto lines = ReadTrace(trace);
  const auto stages = Stages(lines);
  ASSERT_EQ(stages.size(), 6u) << run.out;
  const std::array<std::array<int, 2>, 6> order{{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const StageSeen& s = stages[i];
    const std::string at = "stage " + std::to_string(i);
    EXPECT_EQ(s.stage, order[i]) << at;
    EXPECT_EQ(s.kind, i == 4 ? "bossStage" : "normalStage") << at;
    ASSERT_GT(s.clearFrame, s.spawnFrame) << at << ": not cleared";
    EXPECT_GE(s.showDoneFrame, s.clearFrame) << at << ": the clear show did not finish";
    if (i == 4) {
      // Every piece went into its own slot; none needed to be dropped twice.
      EXPECT_EQ(s.puzzleAccepted, 4);
      EXPECT_EQ(s.puzzleRejected, 0);
      EXPECT_TRUE(s.slotsMatchPieces);
      EXPECT_EQ(s.cubes, 0);
    } else {
      EXPECT_GT(s.cubes, 100) << at;
      EXPECT_EQ(s.puzzleAccepted + s.puzzleRejected, 0) << at;
    }
  }
  // The boss of big stage 0 saved (1, 0) at its clear, and (1, 0) saved (1, 1) at its own.
  const auto saved = SavedValues(lines);
  EXPECT_EQ(saved.at("RecentBigStage"), 1);
  EXPECT_EQ(saved.at("RecentSmallStage"), 1);

  // One stdout line per stage, in order: the trace's cubes and saved crystal count, and
  // frames from the stage's first frame (the one its predecessor's fade ended in) to its clear.
  const auto out = Lines(run.out);
  ASSERT_EQ(out.size(), 6u) << run.out;
  long long begun = 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const auto& j : lines)
      if (j["event"] == "state" && j["to"] == "initialize" && j["frame"].get<long long>() <= stages[i].spawnFrame)
        begun = j["frame"];
    EXPECT_EQ(out[i], Expected(stages[i], stages[i].clearFrame - begun + 1));
  }
  // The run ends once the last asked-for stage has finished its show.
  EXPECT_LE(lines.back()["frame"].get<long long>(), stages[5].showDoneFrame + 1) << lines.back().dump();

  // A restart with the same save begins at the first small stage of big stage 1 and waits
  // for the start button there.
  const fs::path trace2 = dir / "trace2.jsonl";
  const RunResult again = RunGame("--headless --no-render --fixed-dt 0.0333333 --frames 150 --prefs " + save.string() +
                                      " --trace " + trace2.string(),
                                  dir / "err2.txt");
  ASSERT_EQ(again.exitCode, 0) << ReadFile(dir / "err2.txt");
  const auto lines2 = ReadTrace(trace2);
  const auto stages2 = Stages(lines2);
  ASSERT_EQ(stages2.size(), 1u);
  EXPECT_EQ(stages2[0].stage, (std::array<int, 2>{1, 0}));
  std::string lastState;
  for (const auto& j : lines2)
    if (j["event"] == "state") lastState = j["to"];
  EXPECT_EQ(lastState, "SpawnPerformanceComplete");
  EXPECT_EQ(SavedValues(lines2).at("RecentSmallStage"), 0);
}

TEST(E2eBot, SameSeedAndFrameTimePlayTheSameStage) {
  const fs::path dir = FreshDir("bot-repeat");
  std::string traces[2], outs[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path trace = dir / ("trace" + std::to_string(i) + ".jsonl");
    const RunResult r = RunGame(std::string(kPlay) + " --stages 1 --prefs-memory --trace " + trace.string(),
                                dir / ("err" + std::to_string(i) + ".txt"));
    ASSERT_EQ(r.exitCode, 0) << ReadFile(dir / ("err" + std::to_string(i) + ".txt"));
    traces[i] = ReadFile(trace);
    outs[i] = r.out;
  }
  EXPECT_FALSE(traces[0].empty());
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_EQ(Lines(outs[0]).size(), 1u) << outs[0];
}

// Content whose stage can never be cleared (more than every foundation cube is asked for):
// the bot gives up on the stage with a message naming it, exit 1, within its budget: the
// 120 s of play at a long frame time, the frame count at a short one.
TEST(E2eBot, AStageItCannotClearEndsTheRunWithExitOne) {
  const fs::path dir = FreshDir("bot-give-up");
  const fs::path content = dir / "content";
  fs::copy(fs::path(UNEARTH_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  std::string scene = ReadFile(content / "scene.json");
  const std::string from = "\"clearCountZabi\": 0.8";
  const std::size_t at = scene.find(from);
  ASSERT_NE(at, std::string::npos) << "the scene no longer sets clearCountZabi as this test expects";
  scene.replace(at, from.size(), "\"clearCountZabi\": 2");
  std::ofstream(content / "scene.json", std::ios::binary | std::ios::trunc) << scene;

  struct Case {
    const char* dt;
    long long lastFrame;  // no frame of the run comes after this
  };
  // One second a frame spends the 120 s in about 120 frames; a millisecond a frame would
  // take 120000 frames for that, but the frame budget ends it first.
  for (const Case c : {Case{"1", 130}, Case{"0.001", 36010}}) {
    SCOPED_TRACE(std::string("--fixed-dt ") + c.dt);
    const fs::path trace = dir / "trace.jsonl";
    const RunResult r = RunGame(std::string("--headless --no-render --bot --seed 3 --fixed-dt ") + c.dt +
                                    " --prefs-memory --content " + content.string() + " --trace " + trace.string(),
                                dir / "err.txt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    const std::string err = ReadFile(dir / "err.txt");
    EXPECT_NE(err.find("unearth: --bot: stage (0, 0) was not cleared"), std::string::npos) << err;
    const auto lines = ReadTrace(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.back()["frame"].get<long long>(), c.lastFrame) << lines.back().dump();
    int dug = 0;
    for (const auto& j : lines)
      if (j["event"] == "dig") dug += j["cubes"].get<int>();
    EXPECT_GT(dug, 0) << "the bot did not even dig";
  }
}

// Forty stages: every big stage of the catalogue once, so every look is dug and every boss
// solved by the same pointer a player has, and the looks come by turns.
TEST(E2eBot, FortyStagesPlayEveryLookAndEveryBoss) {
  const fs::path dir = FreshDir("e2e-bot-forty");
  const fs::path trace = dir / "trace.jsonl";
  const RunResult r = RunGame("--headless --no-render --prefs-memory --bot --stages 40 --seed 11 --fixed-dt 0.0333333 "
                              "--trace '" + trace.string() + "'",
                              dir / "stderr.txt");
  ASSERT_EQ(r.exitCode, 0) << ReadFile(dir / "stderr.txt");
  std::vector<std::string> viewOfBig(8);
  std::map<std::string, int> digsByView;
  int bossesCleared = 0, bossSpawned = -1;
  std::string lastView;
  for (const auto& j : ReadTrace(trace)) {
    if (j["event"] == "spawn") {
      const int big = j["stage"][0], small = j["stage"][1];
      ASSERT_LT(big, 8);
      bossSpawned = small == 4 ? big : -1;
      if (small == 4) continue;
      const std::string view = j["view"];
      if (small == 0) {
        EXPECT_NE(view, lastView) << "big stage " << big << " looks like the one before";
        viewOfBig[static_cast<std::size_t>(big)] = view;
      }
      EXPECT_EQ(view, viewOfBig[static_cast<std::size_t>(big)]) << "one look through a big stage";
      lastView = view;
      ++digsByView[view];
    }
    if (j["event"] == "clear" && bossSpawned >= 0) ++bossesCleared;
  }
  EXPECT_EQ(digsByView.size(), 8u);
  for (const auto& [view, n] : digsByView) EXPECT_EQ(n, 4) << view;
  EXPECT_EQ(bossesCleared, 8);
  EXPECT_EQ(Lines(r.out).size(), 40u);
}
