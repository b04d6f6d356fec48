// A playing frame while the autoplay player digs stage (0, 0) of the real game content:
// the whole frame (input, physics, the managers' ticks, sequences), no draw, at the
// game's 300 fps target. Reported against the 3.33 ms budget: the median and the worst
// frame of the digging, the worst one-second mean, how many frames went over, and how
// much of the frames over the budget was the physics step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "app/AutoPlayer.h"
#include "core/GameProgressionManager.h"
#include "game/GameSetup.h"
#include "platform/App.h"
#include "platform/Component.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiFontLibrary.h"
#include "platform/ui/UiInput.h"

namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 300.0f;
constexpr double kBudget = 1.0 / 300.0;
constexpr int kMaxFrames = 300 * 120;

// Ticks first in every frame, right after the physics step: marks where it ended.
class StepProbe : public platform::Component {
 public:
  std::chrono::steady_clock::time_point at;
  void Tick() override { at = std::chrono::steady_clock::now(); }
};

struct DigRun {
  std::vector<double> frames;   // seconds per frame of `ingame`
  std::vector<double> physics;  // of which the physics step (and first-frame hooks, rare here)
  std::size_t peakBodies = 0;
  int cubes = 0;
  bool cleared = false;
};

// pileEdge: the world's debrisPileEdge; 0 lets dug and falling cubes collide with one
// another as ordinary bodies do (the old way), infinity (the game's setting) never.
DigRun RunDig(float pileEdge) {
  platform::AppServices app;
  app.SetQuiet(true);
  platform::PrefsStore prefs = platform::PrefsStore::OpenMemory();
  app.SetPrefs(&prefs);
  platform::ComponentRegistry registry;
  registry.RegisterPlatformTypes();
  unearth::RegisterGameComponents(registry);
  const fs::path generated = fs::path(UNEARTH_BINARY_DIR) / "generated";
  platform::Content content(fs::path(UNEARTH_SOURCE_DIR) / "content", generated, registry);
  platform::SetUiFontDirectory((generated / "fonts").string());
  auto scene = std::make_unique<platform::Scene>(&app);
  scene->Seed(1);
  // Made before the game's objects, so it ticks before every manager.
  auto* probe = scene->CreateObject("probe")->AddComponent<StepProbe>();
  unearth::LoadGameScene(*scene, content);
  scene->Physics().debrisPileEdge = pileEdge;

  unearth::AutoPlayer::Settings settings;
  settings.stages = 1;
  unearth::AutoPlayer bot(settings);
  std::chrono::steady_clock::time_point stepStart;
  platform::Scene::FrameHooks hooks;
  hooks.pollInput = [&] {
    scene->GetInput().BeginFrame(bot.NextSample(*scene));
    platform::ProcessUiInput(*scene);
    stepStart = std::chrono::steady_clock::now();
  };

  DigRun run;
  run.frames.reserve(300 * 20);
  for (int f = 0; f < kMaxFrames && !bot.Finished() && !bot.Failed(); ++f) {
    const auto* flow = scene->FindFirstActive<unearth::GameProgressionManager>();
    const bool digging = flow && flow->nowGp == unearth::GP::ingame;
    const auto t0 = std::chrono::steady_clock::now();
    scene->RunFrame(kDt, hooks);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (digging) {
      run.frames.push_back(spent);
      run.physics.push_back(std::chrono::duration<double>(probe->at - stepStart).count());
      run.peakBodies = std::max(run.peakBodies, scene->Physics().RigidbodyCount());
    }
  }
  run.cleared = !bot.Reports().empty();
  if (run.cleared) run.cubes = bot.Reports().front().cubesDug;
  return run;
}

void BM_BotDigFrame(benchmark::State& state) {
  DigRun run;
  // The argument: the smallest edge in millimetres at which loose cubes still collide with
  // one another; -1 for never (the game's setting), 0 for always (the old way).
  const float pileEdge = state.range(0) < 0 ? std::numeric_limits<float>::infinity()
                                            : static_cast<float>(state.range(0)) * 1e-3f;
  for (auto _ : state) run = RunDig(pileEdge);
  if (!run.cleared || run.frames.empty()) {
    state.SkipWithError("the bot did not clear stage (0, 0)");
    return;
  }
  std::vector<double> sorted = run.frames;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  const double worst = sorted.back();
  const std::size_t window = 300;
  double worstSecond = 0.0, total = 0.0;
  for (std::size_t i = 0; i < run.frames.size(); ++i) {
    total += run.frames[i];
    if (i >= window) total -= run.frames[i - window];
    if (i + 1 >= window) worstSecond = std::max(worstSecond, total / static_cast<double>(window));
  }
  std::size_t over = 0;
  double overTotal = 0.0, overPhysics = 0.0, worstPhysics = 0.0;
  for (std::size_t i = 0; i < run.frames.size(); ++i) {
    if (run.frames[i] == worst) worstPhysics = run.physics[i];
    if (run.frames[i] <= kBudget) continue;
    ++over;
    overTotal += run.frames[i];
    overPhysics += run.physics[i];
  }
  state.counters["median_of_budget"] = median / kBudget;
  state.counters["p99_of_budget"] = p99 / kBudget;
  state.counters["worst_of_budget"] = worst / kBudget;
  state.counters["worst_second_of_budget"] = worstSecond / kBudget;
  state.counters["median_ms"] = median * 1e3;
  state.counters["worst_ms"] = worst * 1e3;
  state.counters["budget_ms"] = kBudget * 1e3;
  state.counters["frames"] = static_cast<double>(run.frames.size());
  state.counters["frames_over_budget"] = static_cast<double>(over);
  state.counters["physics_share_over_budget"] = overTotal > 0.0 ? overPhysics / overTotal : 0.0;
  state.counters["worst_frame_physics_ms"] = worstPhysics * 1e3;
  state.counters["cubes_dug"] = run.cubes;
  state.counters["peak_bodies"] = static_cast<double>(run.peakBodies);
}
BENCHMARK(BM_BotDigFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ArgName("pile_edge_mm")
    ->Arg(-1)
    ->Arg(0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
