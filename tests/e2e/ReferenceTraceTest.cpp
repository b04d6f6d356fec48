// Play pinned to committed references: the dig replay, the boss replay and a six-stage bot
// run must write, byte for byte, the traces under tests/reference/. A change that is meant to
// alter play rewrites them with tools/refresh-references, whose diff shows what changed; a
// change that is not meant to alter play keeps them as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "e2e/GameRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::Lines;

const fs::path kReferenceDir = fs::path(UNEARTH_SOURCE_DIR) / "tests" / "reference";
const std::string kSource = UNEARTH_SOURCE_DIR;

// The game's content with every run starting at the boss stage of the saved big stage.
fs::path BossStartContent() {
  return coretest::EditedContent("reference-boss", [](nlohmann::json& scene) {
    std::ifstream in(coretest::RealContent() / "scene.json");
    scene = nlohmann::json::parse(in, nullptr, true, true);
    coretest::ComponentJson(scene, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
}

struct Scenario {
  std::string name;   // file stem under tests/reference/
  std::string args;   // the run, less its --trace (and --content, which `bossStart` adds)
  bool bossStart = false;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Frame counts reach past each run's clear show, so the show's events are pinned too.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> list = {
      {"dig-replay", "--headless --no-render --prefs-memory --frames 900 --replay " + kSource +
                         "/tests/e2e/dig-stage-0-0.pointer"},
      {"boss-replay",
       "--headless --no-render --prefs-memory --frames 800 --replay " + kSource + "/tests/e2e/solve-boss.pointer", true},
      {"bot-six-stages", "--headless --no-render --prefs-memory --bot --stages 6 --seed 1 --fixed-dt 0.0166667"},
  };
  return list;
}

// A short account of a trace a person can read in a diff: every state entered with its frame,
// and per stage the cubes dug, dig ticks, support checks and what they dropped, crystals,
// vibrations and puzzle drops; then what the run printed on standard output (the bot's lines).
std::string Summary(const std::string& command, const std::string& trace, const std::string& stdoutText) {
  std::ostringstream out;
  out << "# unearth " << command << "\n";
  struct Totals {
    int ticks = 0, dug = 0, checks = 0, dropped = 0, vibrations = 0, accepted = 0, rejected = 0;
    int crystal = -1;
  };
  Totals totals;
  bool inStage = false;
  auto flush = [&] {
    if (!inStage) return;
    out << "  dig ticks " << totals.ticks << ", cubes dug " << totals.dug << ", support checks " << totals.checks
        << " dropping " << totals.dropped << ", vibrations " << totals.vibrations << ", crystal count "
        << totals.crystal << ", puzzle drops " << totals.accepted << " accepted, " << totals.rejected << " sent back\n";
    const int crystal = totals.crystal;
    totals = Totals{};
    totals.crystal = crystal;
    inStage = false;
  };
  std::size_t events = 0;
  long long lastFrame = 0;
  for (const std::string& line : Lines(trace)) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    ++events;
    lastFrame = j["frame"].get<long long>();
    const std::string e = j["event"];
    if (e == "spawn") {
      flush();
      inStage = true;
      out << "spawn " << j["stage"].dump() << " " << j["kind"].get<std::string>() << ", " << j["cubes"] << " cubes @"
          << lastFrame << "\n";
    } else if (e == "state") {
      if (j["to"] == "initialize") flush();
      out << "  " << j["to"].get<std::string>() << " @" << lastFrame << "\n";
    } else if (e == "dig") {
      ++totals.ticks;
      totals.dug += j["cubes"].get<int>();
    } else if (e == "support") {
      ++totals.checks;
      totals.dropped += j["dropped"].get<int>();
    } else if (e == "crystal") {
      totals.crystal = j["count"].get<int>();
    } else if (e == "vibrate") {
      ++totals.vibrations;
    } else if (e == "puzzle") {
      ++(j["accepted"].get<bool>() ? totals.accepted : totals.rejected);
    }
  }
  flush();
  out << "events " << events << ", last frame " << lastFrame << "\n";
  for (const std::string& line : Lines(stdoutText)) out << "stdout: " << line << "\n";
  return out.str();
}

struct PlayedRun {
  std::string trace, summary;
};

PlayedRun Play(const Scenario& s) {
  const fs::path dir = e2e::FreshDir("reference-" + s.name);
  const fs::path trace = dir / "trace.jsonl";
  std::string args = s.args;
  if (s.bossStart) args += " --content " + BossStartContent().string();
  // Standard error (log lines, which the trace also holds) stays out of the summary.
  const e2e::RunResult r = e2e::RunUnearth(args + " --trace " + trace.string(), "SDL_VIDEODRIVER=offscreen",
                                           "2>'" + (dir / "err.txt").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << e2e::ReadFile(dir / "err.txt");
  // The summary names the run as a person would type it, from the checkout.
  std::string shown = s.args;
  for (std::size_t at; (at = shown.find(kSource + "/")) != std::string::npos;) shown.erase(at, kSource.size() + 1);
  if (s.bossStart) shown += " --content <content with goBossStage set>";
  return {e2e::ReadFile(trace), Summary(shown, e2e::ReadFile(trace), r.output)};
}

bool Refreshing() {
  const char* v = std::getenv("UNEARTH_REFRESH_REFERENCES");
  return v && std::string(v) == "1";
}

// The first line where two texts part, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got) {
  const auto a = Lines(want), b = Lines(got);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<end>", y = i < b.size() ? b[i] : "<end>";
    if (x != y) return "line " + std::to_string(i + 1) + "\n  reference: " + x + "\n  this run:  " + y;
  }
  return "none";
}

class E2eReference : public ::testing::TestWithParam<Scenario> {};

TEST_P(E2eReference, TraceMatchesTheCommittedReference) {
  const Scenario& s = GetParam();
  const PlayedRun run = Play(s);
  ASSERT_FALSE(run.trace.empty());
  const fs::path tracePath = kReferenceDir / (s.name + ".jsonl");
  const fs::path summaryPath = kReferenceDir / (s.name + ".summary.txt");
  if (Refreshing()) {
    fs::create_directories(kReferenceDir);
    std::ofstream(tracePath, std::ios::binary | std::ios::trunc) << run.trace;
    std::ofstream(summaryPath, std::ios::binary | std::ios::trunc) << run.summary;
    return;
  }
  ASSERT_TRUE(fs::exists(tracePath)) << tracePath << " is missing: run tools/refresh-references";
  const std::string want = e2e::ReadFile(tracePath);
  // The summary first: it says in a few lines what play changed.
  const std::string wantSummary = e2e::ReadFile(summaryPath);
  EXPECT_EQ(wantSummary, run.summary) << "summary differs at " << FirstDifference(wantSummary, run.summary);
  EXPECT_TRUE(want == run.trace) << s.name << ": the trace differs from the reference at "
                                 << FirstDifference(want, run.trace)
                                 << "\nIf play is meant to change, run tools/refresh-references and commit its diff.";
}

// The prefix starts with E2e so the sanitizer pass, which skips the end-to-end runs, skips these too.
INSTANTIATE_TEST_SUITE_P(E2eRuns, E2eReference, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& row) {
                           std::string n = row.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
