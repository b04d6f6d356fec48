// The game binary as a user or CI runs it: headless, no display, exit codes and files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <stb_image.h>

#include <nlohmann/json.hpp>

#include "e2e/GameRun.h"

namespace {

namespace fs = std::filesystem;

using e2e::FreshDir;
using e2e::ReadFile;
using e2e::RunResult;
using e2e::RunUnearth;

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

// Paths that cannot serve their flag: exit 1 with one line that says which path and why,
// not a message about something else.
TEST(E2eHeadless, UnusablePathsAreNamedWithTheirReason) {
  const fs::path dir = FreshDir("unusable-paths");
  std::ofstream(dir / "a-file") << "x";
  fs::create_directories(dir / "a-folder");
  fs::create_symlink(dir / "gone.sqlite3", dir / "dangling.sqlite3");
  struct Case {
    std::string args, said, notSaid;
  };
  const Case cases[] = {
      {"--replay " + (dir / "a-folder").string(), (dir / "a-folder").string() + ": is a folder", "empty"},
      {"--replay /dev/zero", "/dev/zero: is not a regular file", "bad_alloc"},
      {"--prefs-memory --screenshot-at 1 --out " + (dir / "a-file" / "shots").string(),
       "unearth: --out: cannot create the folder '" + (dir / "a-file" / "shots").string() + "'", "filesystem error"},
      {"--prefs-memory --screenshot-at 1 --out " + (dir / "a-file").string(),
       "unearth: --out: cannot create the folder '" + (dir / "a-file").string() + "' (Not a directory)",
       "filesystem error"},
      {"--prefs " + (dir / "dangling.sqlite3").string(), "is a link to '" + (dir / "gone.sqlite3").string() + "'",
       "changed while"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunUnearth("--headless --frames 2 " + c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << c.args << ": " << r.output;
    EXPECT_EQ(r.output.find(c.notSaid), std::string::npos) << c.args << ": " << r.output;
  }
  EXPECT_FALSE(fs::exists(dir / "gone.sqlite3"));
}

// Reads a PNG's width and height (the big-endian words of its IHDR chunk).
bool PngSize(const std::string& png, int& width, int& height) {
  if (png.size() < 24 || png.substr(1, 3) != "PNG") return false;
  const auto word = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  width = word(16);
  height = word(20);
  return true;
}

TEST(E2eHeadless, HeadlessNeedsNoDisplayNorDriverFromTheEnvironment) {
  // The game picks the offscreen driver itself: nothing in the environment says so.
  const fs::path dir = FreshDir("no-display");
  const std::string bare = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
  const RunResult quiet = RunUnearth("--headless --no-render --prefs-memory --frames 600", bare);
  EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
  const RunResult drawn = RunUnearth("--headless --prefs-memory --fixed-dt 0.0166667 --size 90x160 --frames 4 "
                                     "--screenshot-at 4 --out " + dir.string(), bare);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(ReadFile(dir / "frame-000004.png"), w, h));
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 160);
}

TEST(E2eHeadless, ContentFlagPicksAnotherFolder) {
  // A copy of the game's content runs; the same copy with one bad field is refused,
  // naming the file and the field, while the game's own content still runs.
  const fs::path dir = FreshDir("other-content");
  const fs::path copy = dir / "content";
  fs::copy(fs::path(UNEARTH_SOURCE_DIR) / "content", copy, fs::copy_options::recursive);
  const std::string run = "--headless --no-render --prefs-memory --fixed-dt 0.0166667 --frames 10 --content ";
  const RunResult good = RunUnearth(run + copy.string());
  EXPECT_EQ(good.exitCode, 0) << good.output;

  std::string scene = ReadFile(copy / "scene.json");
  const std::string key = "\"objects\": [";
  const std::size_t at = scene.find(key);
  ASSERT_NE(at, std::string::npos);
  scene.insert(at + key.size(), R"({"name": "Broken", "layer": "deep"},)");
  std::ofstream(copy / "scene.json", std::ios::binary | std::ios::trunc) << scene;
  const RunResult bad = RunUnearth(run + copy.string());
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.output.find("scene.json"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("/objects/0/layer"), std::string::npos) << bad.output;

  const RunResult own = RunUnearth("--headless --no-render --prefs-memory --fixed-dt 0.0166667 --frames 10");
  EXPECT_EQ(own.exitCode, 0) << own.output;
}

TEST(E2eWindow, OpensAWindowOnAnXServerAndFollowsAResize) {
  // The windowed game on a virtual X server (xvfb), with SDL's X11 driver forced so a
  // fallback to the offscreen driver cannot pass for a window. Once the first frame is
  // saved, xdotool resizes the window; the last frame is drawn at the new size, with the
  // UI laid out for it.
  if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  const fs::path dir = FreshDir("window");
  const std::string first = (dir / "frame-000001.png").string();
  const std::string resize = "( for i in $(seq 1 400); do [ -f " + first +
                             " ] && break; sleep 0.05; done; "
                             "xdotool search --sync --name Unearth windowsize --sync %1 180 320 >/dev/null 2>&1 ) & ";
  const std::string game = "exec env SDL_VIDEODRIVER=x11 " UNEARTH_BINARY_DIR
                           "/unearth --demo-scene --prefs-memory --fixed-dt 0.0166667 --size 360x640 --frames 30 "
                           "--screenshot-at 1,30 --out " + dir.string();
  const std::string command = "xvfb-run -a -s '-screen 0 800x1400x24' sh -c '" + resize + game + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(ReadFile(first), w, h));
  EXPECT_EQ(w, 360);
  EXPECT_EQ(h, 640);
  const std::string last = (dir / "frame-000030.png").string();
  ASSERT_TRUE(PngSize(ReadFile(last), w, h));
  ASSERT_EQ(w, 180);
  ASSERT_EQ(h, 320);
  int n = 0;
  unsigned char* px = stbi_load(last.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  // The green button, where the scaled canvas puts it in a 180 x 320 frame.
  const unsigned char* p = px + (static_cast<std::size_t>(272) * 180 + 60) * 4;
  const int r = p[0], g = p[1], b = p[2];
  stbi_image_free(px);
  EXPECT_GT(g, r + 30) << r << "," << g << "," << b;
  EXPECT_GT(g, b + 30) << r << "," << g << "," << b;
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

TEST(E2eHeadless, DemoSceneShotShowsSkyBlockAndButtonWhereTheSceneHasThem) {
  // Regions of the showcase frame, with wide tolerances: the sky at the top, the soil
  // side of the block in the middle, the green button near the bottom.
  const fs::path dir = FreshDir("demo-regions");
  const RunResult r = RunUnearth("--headless --demo-scene --prefs-memory --fixed-dt 0.0166667 --size 360x640 "
                                 "--frames 8 --screenshot-at 8 --out " + dir.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load((dir / "frame-000008.png").string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(w, 360);
  ASSERT_EQ(h, 640);
  struct Rgb {
    int r, g, b;
  };
  // Mean colour of a small square around (x, y), y from the top of the picture.
  const auto at = [&](int x, int y) {
    Rgb sum{0, 0, 0};
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const unsigned char* p = px + (static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(w) +
                                       static_cast<std::size_t>(x + dx)) * 4;
        sum.r += p[0];
        sum.g += p[1];
        sum.b += p[2];
      }
    return Rgb{sum.r / 49, sum.g / 49, sum.b / 49};
  };
  const Rgb sky = at(180, 8), soil = at(230, 460), button = at(120, 545);
  stbi_image_free(px);
  EXPECT_GT(sky.b, sky.r + 40) << "sky " << sky.r << "," << sky.g << "," << sky.b;
  EXPECT_GT(soil.r, soil.b + 40) << "soil " << soil.r << "," << soil.g << "," << soil.b;
  EXPECT_GT(soil.r, soil.g) << "soil " << soil.r << "," << soil.g << "," << soil.b;
  EXPECT_GT(button.g, button.r + 30) << "button " << button.r << "," << button.g << "," << button.b;
  EXPECT_GT(button.g, button.b + 30) << "button " << button.r << "," << button.g << "," << button.b;
}

TEST(E2eHeadless, AReplayedRunWritesTheSameTraceByteForByte) {
  // The recorded drag that digs the first stage, played twice: its seed and frame time
  // come from the file, so the two traces must match to the byte.
  const fs::path dir = FreshDir("replay-twice");
  const std::string replay = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/dig-stage-0-0.pointer";
  std::string traces[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path trace = dir / ("trace-" + std::to_string(i) + ".jsonl");
    const RunResult r = RunUnearth("--headless --no-render --prefs-memory --frames 600 --replay " + replay +
                                   " --trace " + trace.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    traces[i] = ReadFile(trace);
  }
  EXPECT_NE(traces[0].find("\"event\":\"dig\""), std::string::npos);  // the replay did play
  EXPECT_TRUE(traces[0] == traces[1]) << "the two runs of one replay differ";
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
  std::uint64_t lastFrame = 0;
  while (std::getline(lines, line)) {
    ++count;
    // Each line parses alone as one object with a frame number and an event name;
    // frames never go back.
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(line)) << line;
    ASSERT_TRUE(j.is_object()) << line;
    ASSERT_TRUE(j.contains("frame") && j["frame"].is_number_unsigned()) << line;
    ASSERT_TRUE(j.contains("event") && j["event"].is_string()) << line;
    EXPECT_FALSE(j["event"].get<std::string>().empty()) << line;
    EXPECT_GE(j["frame"].get<std::uint64_t>(), lastFrame) << line;
    lastFrame = j["frame"].get<std::uint64_t>();
  }
  EXPECT_GT(count, 0);
}

TEST(E2eHeadless, ProfileHasALinePerFrameAndLeavesTheTraceAsItWas) {
  const fs::path dir = FreshDir("profile");
  const std::string replay = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/dig-stage-0-0.pointer";
  const std::string run = "--headless --no-render --prefs-memory --frames 300 --replay " + replay;
  const RunResult plain = RunUnearth(run + " --trace " + (dir / "plain.jsonl").string());
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  const RunResult profiled =
      RunUnearth(run + " --trace " + (dir / "profiled.jsonl").string() + " --profile " + (dir / "p.tsv").string());
  ASSERT_EQ(profiled.exitCode, 0) << profiled.output;
  EXPECT_TRUE(ReadFile(dir / "plain.jsonl") == ReadFile(dir / "profiled.jsonl")) << "profiling changed the run";

  std::istringstream lines(ReadFile(dir / "p.tsv"));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "frame\tstate\tinput\tphysics\tposes\tticks\tsequences\tlate\tdraw\tend\tawake\tdrawn\tcpu");
  std::uint64_t expected = 1;
  std::set<std::string> states;
  std::size_t maxAwake = 0;
  double cpuTotal = 0;
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::uint64_t frame = 0;
    std::string state;
    cells >> frame >> state;
    EXPECT_EQ(frame, expected++) << line;
    states.insert(state);
    double ms = -1;
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(cells >> ms) << line;
      EXPECT_GE(ms, 0.0) << line;
    }
    std::size_t awake = 0, drawn = 1;
    double cpu = -1;
    ASSERT_TRUE(cells >> awake >> drawn >> cpu) << line;
    EXPECT_EQ(drawn, 0u) << "nothing is drawn with --no-render";
    EXPECT_GE(cpu, 0.0) << line;
    cpuTotal += cpu;
    maxAwake = std::max(maxAwake, awake);
  }
  EXPECT_GT(cpuTotal, 0.0) << "300 frames of play take some CPU time";
  EXPECT_EQ(expected, 301u);
  EXPECT_TRUE(states.count("ingame")) << "the replay digs, so some frames are in play";
  EXPECT_GT(maxAwake, 0u) << "dug cubes fly as bodies";
}

}  // namespace

namespace {

// The "state" events of a trace as (frame, time, to) text, one a line.
// The file --screenshot-at writes for a frame.
std::string ScreenshotFile(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

std::string StateLines(const fs::path& trace) {
  std::string out;
  for (const auto& j : e2e::ReadTrace(trace))
    if (j["event"] == "state")
      out += std::to_string(j["frame"].get<long long>()) + " " + j["t"].dump() + " " + j["to"].get<std::string>() + "\n";
  return out;
}

}  // namespace

// A headless replay without --frames stops with its timeline: version 1 with its last
// line, version 2 with its `frames`. (The README's screenshot command once never ended.)
TEST(E2eHeadless, AReplayWithoutFramesEndsWithItsTimeline) {
  const fs::path dir = FreshDir("replay-end");
  struct Case {
    const char* name;
    const char* text;
    int last;
  };
  for (const Case& c : {Case{"v1", "unearth-pointer 1\nseed 3\ndt 0.02\n5 10 10 1\n40 10 10 0\n", 40},
                        Case{"v2", "unearth-pointer 2\nseed 3\ndt 0.02\nframes 55\n5 10 10 1\n40 10 10 0\n", 55}}) {
    SCOPED_TRACE(c.name);
    const fs::path timeline = dir / (std::string(c.name) + ".pointer");
    std::ofstream(timeline) << c.text;
    const fs::path out = dir / c.name;
    const std::string at = std::to_string(c.last);
    const RunResult r = RunUnearth("--headless --prefs-memory --size 72x128 --replay " + timeline.string() +
                                   " --screenshot-at " + at + "," + std::to_string(c.last + 1) + " --out " + out.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(out / ScreenshotFile(c.last))) << "it ran to the last frame";
    EXPECT_FALSE(fs::exists(out / ScreenshotFile(c.last + 1))) << "and no further";
  }
}

// --record in a window keeps the time of every frame the window saw, and a replay plays
// those times: the same states at the same frames and the same times. (It once fixed the
// time at 1/60 s, so a game played at 12 fps replayed at a sixth of its speed.)
TEST(E2eWindow, RecordKeepsTheWindowsFrameTimesAndTheReplayPlaysThem) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path dir = FreshDir("window-record");
  const fs::path timeline = dir / "run.pointer";
  const std::string game = "exec env SDL_VIDEODRIVER=x11 " UNEARTH_BINARY_DIR
                           "/unearth --prefs-memory --size 180x320 --frames 40 --record " + timeline.string() +
                           " --trace " + (dir / "window.jsonl").string();
  const std::string command = "xvfb-run -a -s '-screen 0 400x700x24' sh -c '" + game + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const std::string text = ReadFile(timeline);
  EXPECT_EQ(text.rfind("unearth-pointer 2\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nframes 40\n"), std::string::npos) << text;
  int own = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (f.size() == 5 && f[0] != "#") ++own;
  }
  EXPECT_GT(own, 20) << "wall-clock frames take their own times:\n" << text;

  const RunResult r = RunUnearth("--headless --no-render --prefs-memory --replay " + timeline.string() + " --trace " +
                                 (dir / "replay.jsonl").string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string window = StateLines(dir / "window.jsonl");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(StateLines(dir / "replay.jsonl"), window);
}
