// The event trace: line format, sinks it listens to, and that it changes nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "CoreTestGame.h"
#include "core/DataController.h"
#include "core/EventTrace.h"

using coretest::TestGame;
using unearth::EventTrace;

namespace {

std::string TempTrace(const std::string& name) {
  return (coretest::Scratch() / name).string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(EventTrace, LinesCarryFrameTimeEventAndFieldsInOrder) {
  const std::string path = TempTrace("format.jsonl");
  EventTrace::Open(path);
  ASSERT_TRUE(EventTrace::Enabled());
  EventTrace::Emit("before", {{"z", 1}, {"a", "x\"y"}});
  {
    platform::Scene scene;
    for (int i = 0; i < 12; ++i) scene.RunFrame(0.25f);
    EventTrace::Emit("state", {{"from", "main"}, {"to", "SpawnPerformancing"}});
    EventTrace::Emit("spawn", {{"stage", {2, 3}}, {"cubes", 8000}});
  }
  EventTrace::Close();
  EXPECT_FALSE(EventTrace::Enabled());
  EventTrace::Emit("after");  // closed: dropped
  EXPECT_EQ(ReadAll(path),
            "{\"frame\":0,\"t\":0.0,\"event\":\"before\",\"z\":1,\"a\":\"x\\\"y\"}\n"
            "{\"frame\":12,\"t\":3.0,\"event\":\"state\",\"from\":\"main\",\"to\":\"SpawnPerformancing\"}\n"
            "{\"frame\":12,\"t\":3.0,\"event\":\"spawn\",\"stage\":[2,3],\"cubes\":8000}\n");
}

// The capture begins before Open and is read after Close, so the whole life of the trace falls
// inside it.
TEST(EventTrace, DashWritesToStdout) {
  testing::internal::CaptureStdout();
  EventTrace::Open("-");
  EventTrace::Emit("clear");
  EventTrace::Close();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{\"frame\":0,\"t\":0.0,\"event\":\"clear\"}\n");
}

TEST(EventTrace, UnopenableFileIsNamed) {
  const std::string path = TempTrace("no-such-dir/trace.jsonl");
  try {
    EventTrace::Open(path);
    // FAIL returns from the test instead of throwing, so the handler below sees the exception of
    // Open alone.
    FAIL() << "opened a file in a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_FALSE(EventTrace::Enabled());
}

TEST(EventTrace, ListensToLogsVibrationAndSaves) {
  const std::string path = TempTrace("sinks.jsonl");
  platform::AppServices app;
  app.SetQuiet(true);
  platform::PrefsStore prefs = platform::PrefsStore::OpenMemory();
  std::vector<std::string> earlier;
  // Set before Attach, which puts the trace on the same store: the write below must reach both
  // this listener and the trace.
  prefs.onWrite = [&](const std::string& key, int) { earlier.push_back(key); };
  app.SetPrefs(&prefs);
  EventTrace::Open(path);
  EventTrace::Attach(app);
  app.Log(platform::LogLevel::Warning, "싱글톤 예외발생");
  app.Vibrate(2);
  prefs.Set("Diamond_Local", 3);
  EventTrace::Close();
  EXPECT_EQ(ReadAll(path),
            "{\"frame\":0,\"t\":0.0,\"event\":\"log\",\"level\":\"warning\",\"message\":\"싱글톤 예외발생\"}\n"
            "{\"frame\":0,\"t\":0.0,\"event\":\"vibrate\",\"ms\":2}\n"
            "{\"frame\":0,\"t\":0.0,\"event\":\"prefs\",\"key\":\"Diamond_Local\",\"value\":3}\n");
  EXPECT_EQ(earlier, std::vector<std::string>{"Diamond_Local"}) << "the store's earlier listener was dropped";
}

TEST(EventTrace, RunWithAndWithoutTraceBehavesTheSame) {
  struct Snapshot {
    int gp;
    std::size_t sequences;
    int small;
    bool operator==(const Snapshot&) const = default;
  };
  // Plays the same 300 frames with the same presses and takes a snapshot after each: state, number
  // of scheduled sequences and small stage. A trace that started a sequence or delayed a state
  // would make the two lists differ.
  auto play = [](bool traced) {
    std::vector<Snapshot> frames;
    TestGame g({{"RecentBigStage", 2}, {"RecentSmallStage", 3}});
    // The untraced run closes the trace before its first frame, so no frame of it is traced.
    if (!traced) EventTrace::Close();
    for (int i = 0; i < 300; ++i) {
      if (i == 120) g.Flow().OnClickedGoInGameButton();
      if (i == 150) g.Flow().GameProgressionChange(unearth::GP::Clear);
      g.Frame();
      frames.push_back({static_cast<int>(g.Gp()), g.Scene().GetScheduler().Count(),
                        unearth::DataController::Instance()->RecentSmallStage()});
    }
    return frames;
  };
  const auto with = play(true);
  const auto without = play(false);
  EXPECT_TRUE(with == without);
  // The saved small stage 3 is set back to 0 on the first frame, so a value of 1 can come only
  // from the clear asked for at step 150. Without this check two runs stuck at the start would
  // compare equal.
  EXPECT_GE(with.back().small, 1) << "the run should have got past a clear";
}
