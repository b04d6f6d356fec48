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

namespace {

namespace fs = std::filesystem;

const std::string kPointer = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/dig-stage-0-0.pointer";

fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(UNEARTH_BINARY_DIR) / "test-output" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

int RunGame(const std::string& args, std::string& output) {
  const std::string command =
      std::string("SDL_VIDEODRIVER=offscreen ") + UNEARTH_BINARY_DIR "/unearth " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<nlohmann::json> ReadTrace(const fs::path& p) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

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
  int digTicks = 0, cubes = 0, vibrations = 0, crystals = 0, lastCount = 0;
  for (const auto& j : lines) {
    const std::string e = j["event"];
    const long long frame = j["frame"];
    if (e == "state" && j["to"] == "ingame" && ingameAt < 0) ingameAt = frame;
    if (e == "state" && j["to"] == "Clear" && clearAt < 0) clearAt = frame;
    if (e == "clear" && clearEvent < 0) clearEvent = frame;
    if (e == "dig") {
      ++digTicks;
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
  // Every dig tick vibrates (the setting is on in a fresh save), no tick comes faster
  // than every 0.08 s, and every crystal adds one to the saved count.
  EXPECT_EQ(vibrations, digTicks);
  EXPECT_LE(digTicks, static_cast<int>((clearAt - ingameAt) / 5 + 1));
  EXPECT_EQ(lastCount, crystals);
}
