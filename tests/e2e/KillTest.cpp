// The save survives a killed game: bot runs stopped with SIGKILL at seeded frames, and runs
// killed halfway through a write to the save's log. After each, the save passes SQLite's
// integrity_check, holds exactly the writes the uninterrupted run made up to the last one the
// trace reported (or the one after it, when the kill fell between the write and its trace
// line), and a new run starts from the stage it holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/GameRun.h"

namespace {

namespace fs = std::filesystem;

using Writes = std::vector<std::pair<std::string, int>>;
using SaveState = std::map<std::string, int>;

const std::vector<std::string> kPlay = {"--headless", "--no-render", "--bot", "--stages", "2", "--seed", "11",
                                        "--fixed-dt", "0.0333333"};

// Whole lines of a trace that may end in a line cut short by the kill.
std::vector<nlohmann::json> CompleteLines(const fs::path& trace) {
  std::vector<nlohmann::json> lines;
  const std::string text = e2e::ReadFile(trace);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
  return lines;
}

Writes WritesOf(const std::vector<nlohmann::json>& trace) {
  Writes w;
  for (const auto& j : trace)
    if (j["event"] == "prefs") w.emplace_back(j["key"].get<std::string>(), j["value"].get<int>());
  return w;
}

SaveState After(const Writes& writes, std::size_t n) {
  SaveState s;
  for (std::size_t i = 0; i < n && i < writes.size(); ++i) s[writes[i].first] = writes[i].second;
  return s;
}

// Starts the game; returns its pid. `preload` and `killAtWrite` set up the dying write.
pid_t Start(const std::vector<std::string>& args, const fs::path& errFile, const std::string& killAtWrite = "") {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!killAtWrite.empty()) {
    setenv("LD_PRELOAD", UNEARTH_KILL_IN_WRITE, 1);
    setenv("UNEARTH_KILL_AT_LOG_WRITE", killAtWrite.c_str(), 1);
  }
  if (!freopen(errFile.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
  std::vector<char*> argv;
  static const std::string program = UNEARTH_BINARY_DIR "/unearth";
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::vector<std::string> RunArgs(const fs::path& save, const fs::path& trace) {
  std::vector<std::string> a = kPlay;
  a.insert(a.end(), {"--prefs", save.string(), "--trace", trace.string()});
  return a;
}

// integrity_check and every row, read the way any SQLite program would.
std::string Integrity(const fs::path& save, SaveState& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  std::string result = "no answer";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// The writes of the whole run, uninterrupted: the same seed and frame time make the same ones.
const Writes& Reference(const fs::path& dir, long long& lastFrame) {
  static Writes writes;
  static long long last = 0;
  if (writes.empty()) {
    const fs::path save = dir / "reference.sqlite3", trace = dir / "reference.jsonl";
    const int status = Wait(Start(RunArgs(save, trace), dir / "reference.err"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e2e::ReadFile(dir / "reference.err");
    const auto lines = CompleteLines(trace);
    writes = WritesOf(lines);
    if (!lines.empty()) last = lines.back()["frame"].get<long long>();
  }
  lastFrame = last;
  return writes;
}

struct KillCase {
  int trial;
  bool inWrite;  // killed inside a log write instead of from outside
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << (c.inWrite ? "in-write-" : "at-frame-") << c.trial; }

class KilledRun : public testing::TestWithParam<KillCase> {};

TEST_P(KilledRun, LeavesAWholeSaveThatHoldsWhatWasWrittenAndResumes) {
  const KillCase c = GetParam();
  const fs::path dir = e2e::FreshDir(std::string("kill-") + (c.inWrite ? "w" : "f") + std::to_string(c.trial));
  long long lastFrame = 0;
  const Writes& reference = Reference(dir, lastFrame);
  ASSERT_GT(reference.size(), 20u);
  ASSERT_GT(lastFrame, 100);

  std::mt19937 rng(7000 + static_cast<unsigned>(c.trial) * 2 + (c.inWrite ? 1 : 0));
  const fs::path save = dir / "save.sqlite3", trace = dir / "trace.jsonl";
  std::string when;
  if (c.inWrite) {
    // A write to the log, counted from the first: among those of the first stages.
    const int n = std::uniform_int_distribution<int>(1, static_cast<int>(reference.size()))(rng);
    when = "inside log write " + std::to_string(n);
    const int status = Wait(Start(RunArgs(save, trace), dir / "err.txt", std::to_string(n)));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << when << ": the run was not killed in a write; " << e2e::ReadFile(dir / "err.txt");
  } else {
    const long long frame = std::uniform_int_distribution<long long>(1, lastFrame)(rng);
    when = "at frame " + std::to_string(frame);
    const pid_t pid = Start(RunArgs(save, trace), dir / "err.txt");
    // Watch the trace until the run reaches the frame, then kill it without warning.
    bool reached = false;
    for (int i = 0; i < 60000 && !reached; ++i) {
      const auto lines = CompleteLines(trace);
      reached = !lines.empty() && lines.back()["frame"].get<long long>() >= frame;
      if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (waitpid(pid, nullptr, WNOHANG) == pid) FAIL() << when << ": the run ended before it was killed";
    }
    kill(pid, SIGKILL);
    Wait(pid);
    ASSERT_TRUE(reached) << when;
  }
  SCOPED_TRACE(when);

  SaveState rows;
  if (fs::exists(save)) {
    EXPECT_EQ(Integrity(save, rows), "ok");
  }
  const std::size_t traced = WritesOf(CompleteLines(trace)).size();
  ASSERT_LE(traced, reference.size());
  const bool asTraced = rows == After(reference, traced);
  const bool oneMore = traced < reference.size() && rows == After(reference, traced + 1);
  EXPECT_TRUE(asTraced || oneMore) << traced << " writes traced; the save holds " << nlohmann::json(rows).dump();

  // A new run opens the save and begins at the stage it holds.
  const fs::path again = dir / "again.jsonl";
  std::vector<std::string> args = {"--headless", "--no-render", "--frames", "60", "--fixed-dt", "0.0333333",
                                   "--prefs", save.string(), "--trace", again.string()};
  const int status = Wait(Start(args, dir / "again.err"));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e2e::ReadFile(dir / "again.err");
  int spawnedBig = -1;
  for (const auto& j : CompleteLines(again))
    if (j["event"] == "spawn" && spawnedBig < 0) spawnedBig = j["stage"][0].get<int>();
  const int savedBig = rows.count("RecentBigStage") ? rows["RecentBigStage"] : 0;
  EXPECT_EQ(spawnedBig, savedBig);
}

std::vector<KillCase> Cases() {
  std::vector<KillCase> cases;
  for (int i = 0; i < 10; ++i) cases.push_back({i, false});
  for (int i = 0; i < 3; ++i) cases.push_back({i, true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(E2eKill, KilledRun, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<KillCase>& i) {
                           return std::string(i.param.inWrite ? "InLogWrite" : "AtFrame") +
                                  std::to_string(i.param.trial);
                         });

}  // namespace
