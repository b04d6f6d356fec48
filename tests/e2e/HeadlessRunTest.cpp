// The game binary as a user or CI runs it: headless, no display, exit codes and files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

RunResult RunUnearth(const std::string& args) {
  const std::string command = std::string("SDL_VIDEODRIVER=offscreen ") + UNEARTH_BINARY_DIR "/unearth " + args + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(UNEARTH_BINARY_DIR) / "test-output" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(E2eHeadless, RunsFramesWithoutDisplayAndExitsZero) {
  const RunResult r = RunUnearth("--headless --no-render --prefs-memory --fixed-dt 0.0166667 --frames 120");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(E2eHeadless, WrongFlagExitsTwoNamingIt) {
  const RunResult r = RunUnearth("--headless --frmes 10");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("--frmes"), std::string::npos) << r.output;
}

TEST(E2eHeadless, DamagedSaveIsRefusedAndLeftUntouched) {
  const fs::path dir = FreshDir("damaged-save");
  const fs::path save = dir / "save.sqlite3";
  {
    std::ofstream out(save, std::ios::binary);
    out << "SQLite format 3" << std::string(1, '\0') << "this is not a database page, it is damage";
  }
  const std::string before = ReadFile(save);
  const RunResult r = RunUnearth("--headless --no-render --frames 5 --prefs " + save.string());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find(save.string()), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(save), before);
  EXPECT_FALSE(fs::exists(dir / "save.sqlite3-wal"));
}

TEST(E2eHeadless, MissingContentFolderStopsWithItsName) {
  const RunResult r = RunUnearth("--headless --no-render --prefs-memory --frames 5 --content /nonexistent/unearth-content");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("/nonexistent/unearth-content"), std::string::npos) << r.output;
}

TEST(E2eHeadless, DemoSceneScreenshotIsWrittenAtFrameSize) {
  const fs::path dir = FreshDir("demo-shot");
  const RunResult r = RunUnearth("--headless --demo-scene --prefs-memory --fixed-dt 0.0166667 --size 180x320 --frames 3 "
                                 "--screenshot-at 2 --out " + dir.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string png = ReadFile(dir / "frame-000002.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height are the big-endian words of the IHDR chunk.
  const auto word = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(word(16), 180);
  EXPECT_EQ(word(20), 320);
  EXPECT_FALSE(fs::exists(dir / "frame-000001.png"));
}

TEST(E2eHeadless, TraceFileHoldsOneJsonObjectPerLine) {
  const fs::path dir = FreshDir("trace");
  const fs::path trace = dir / "trace.jsonl";
  const RunResult r = RunUnearth("--headless --no-render --prefs-memory --fixed-dt 0.0166667 --frames 60 --trace " +
                                 trace.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::istringstream lines(ReadFile(trace));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line.front(), '{') << line;
    EXPECT_EQ(line.back(), '}') << line;
    EXPECT_NE(line.find("\"frame\":"), std::string::npos) << line;
    EXPECT_NE(line.find("\"event\":"), std::string::npos) << line;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
