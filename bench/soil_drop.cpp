// A large region dropping at once. A 20x20x20 block of 0.3 cubes (8,000) held by its
// bottom layer; a dig takes out the whole sixth layer, and the next support check drops
// the 5,600 cubes above it: about 70 % fall with rigid bodies, pushed away from the buried
// object and shrinking, the rest are parked. Frames run at 300 fps (the game's target)
// for four seconds with a check every half second, as in play. Reported: the mean frame
// time of the worst one-second window against the 3.33 ms budget, the longest frame, the
// bodies simulated, and the physics settings the frames ran with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "core/Layers.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "soil/MyPhysics.h"
#include "soil/SoilsManager.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

using namespace platform;

namespace {

constexpr int kSide = 20;
constexpr float kCube = 0.3f;
constexpr int kCutLayer = 5;
constexpr float kDt = 1.0f / 300.0f;
constexpr int kFrames = 4 * 300;
constexpr double kBudget = 1.0 / 300.0;

// Ticks first in every frame, right after the physics step: marks where it ended.
class StepProbe : public Component {
 public:
  std::chrono::steady_clock::time_point at;
  void Tick() override { at = std::chrono::steady_clock::now(); }
};

int Index(int x, int y, int z) { return (x * kSide + y) * kSide + z; }

struct DropRun {
  std::vector<double> frames;  // seconds per frame, the check included where one ran
  std::vector<double> physics;  // of which the physics step
  std::size_t sleeping = 0;     // bodies asleep at the end
  double longestCheck = 0.0;    // the support check that drops the region, above all
  std::size_t peakBodies = 0;
  std::size_t dropped = 0;
  float fixedStep = 0.0f;
  int maxSubSteps = 0;
  int solverIterations = 0;
};

// pileEdge: the world's debrisPileEdge; 0 lets falling cubes pile on one another as
// ordinary bodies do (the old way), infinity (the game's setting) never.
DropRun RunDrop(int solverIterations, float pileEdge) {
  auto scene = std::make_unique<Scene>();
  scene->App().SetQuiet(true);
  scene->Seed(7);
  scene->Physics().solverIterations = solverIterations;
  scene->Physics().debrisPileEdge = pileEdge;
  auto* probe = scene->CreateObject("probe")->AddComponent<StepProbe>();
  SceneObject* ground = scene->CreateObject("Ground");
  ground->SetPosition(Vec3(0, -0.5f, 0));
  ground->SetLayer(unearth::Layers::PLANE_LAYER);
  ground->AddComponent<BoxCollider>()->SetSize(Vec3(60, 1, 60));
  auto* trash = scene->CreateObject("TrashBox")->AddComponent<unearth::TrashBox>();
  auto* stages = scene->CreateObject("StageManager")->AddComponent<unearth::StageManager>();
  auto* soils = scene->CreateObject("SoilsManager")->AddComponent<unearth::SoilsManager>();
  SceneObject* parent = scene->CreateObject("block");
  // The buried object sits in the middle of the block: falling cubes are pushed from it.
  SceneObject* unit = scene->CreateObject("unit", parent);
  unit->SetPosition(Vec3(0, kSide * 0.5f, 0) * kCube);
  stages->nowSpawnedNormalStageUnit = unit;
  parent = scene->CreateObject("soil", parent);
  std::vector<unearth::MyPhysics*> cubes(kSide * kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) {
        SceneObject* c = scene->CreateObject("cube", parent);
        c->SetPosition(Vec3(x - kSide / 2, y + 0.5f, z - kSide / 2) * kCube);
        c->SetLayer(unearth::Layers::SOIL_LAYER);
        c->AddComponent<BoxCollider>()->SetSize(Vec3(kCube));
        auto* p = c->AddComponent<unearth::MyPhysics>();
        p->foundation = y == 0;
        cubes[static_cast<std::size_t>(Index(x, y, z))] = p;
      }
  for (unearth::MyPhysics* p : cubes) p->GetInfoThisCubeSoil();
  soils->SoilsRegist(parent);
  soils->SoilsCategorize();

  // The dig: the cut layer broken and parked, as dug cubes end.
  for (int x = 0; x < kSide; ++x)
    for (int z = 0; z < kSide; ++z) {
      unearth::MyPhysics* p = cubes[static_cast<std::size_t>(Index(x, kCutLayer, z))];
      p->isBroken = true;
      trash->DripInTrashBox(&p->Object());
    }

  DropRun run;
  run.fixedStep = scene->Physics().fixedStep;
  run.maxSubSteps = scene->Physics().maxSubSteps;
  run.solverIterations = scene->Physics().solverIterations;
  run.frames.reserve(kFrames);
  float checktime = unearth::SoilsManager::kCheckInterval;  // the check comes in the first frame
  for (int f = 0; f < kFrames; ++f) {
    const auto t0 = std::chrono::steady_clock::now();
    checktime += kDt;
    if (checktime > unearth::SoilsManager::kCheckInterval) {
      const std::size_t before = soils->allSoils.size();
      const auto c0 = std::chrono::steady_clock::now();
      soils->SoilsCategorize();
      run.longestCheck =
          std::max(run.longestCheck, std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count());
      run.dropped += before - soils->allSoils.size();
      checktime = 0.0f;
    }
    std::chrono::steady_clock::time_point stepStart;
    Scene::FrameHooks hooks;
    hooks.pollInput = [&] { stepStart = std::chrono::steady_clock::now(); };
    scene->RunFrame(kDt, hooks);
    run.frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    run.physics.push_back(std::chrono::duration<double>(probe->at - stepStart).count());
    run.peakBodies = std::max(run.peakBodies, scene->Physics().RigidbodyCount());
  }
  for (unearth::MyPhysics* p : cubes)
    if (auto* rb = p->Object().GetComponent<Rigidbody>(); rb && rb->IsSleeping()) ++run.sleeping;
  return run;
}

void BM_RegionDrop(benchmark::State& state) {
  DropRun run;
  // Second argument: the smallest edge in millimetres at which falling cubes still pile
  // on one another; -1 for never (the game's setting).
  const float pileEdge = state.range(1) < 0 ? std::numeric_limits<float>::infinity()
                                            : static_cast<float>(state.range(1)) * 1e-3f;
  for (auto _ : state) run = RunDrop(static_cast<int>(state.range(0)), pileEdge);
  const std::size_t window = 300;
  double worst = 0.0, total = 0.0, physicsThen = 0.0, physicsTotal = 0.0;
  for (std::size_t i = 0; i < run.frames.size(); ++i) {
    total += run.frames[i];
    physicsTotal += run.physics[i];
    if (i >= window) {
      total -= run.frames[i - window];
      physicsTotal -= run.physics[i - window];
    }
    if (i + 1 >= window && total / static_cast<double>(window) > worst) {
      worst = total / static_cast<double>(window);
      physicsThen = physicsTotal / static_cast<double>(window);
    }
  }
  const double longest = *std::max_element(run.frames.begin(), run.frames.end());
  std::size_t over = 0;
  for (double f : run.frames) over += f > kBudget;
  if (run.peakBodies < 1000) state.SkipWithError("the region did not fall");
  state.counters["worst_second_mean_ms"] = worst * 1e3;
  state.counters["of_it_physics_ms"] = physicsThen * 1e3;
  state.counters["budget_ms"] = kBudget * 1e3;
  state.counters["asleep_at_end"] = static_cast<double>(run.sleeping);
  state.counters["longest_frame_ms"] = longest * 1e3;
  state.counters["longest_check_ms"] = run.longestCheck * 1e3;
  state.counters["frames_over_budget"] = static_cast<double>(over);
  state.counters["peak_bodies"] = static_cast<double>(run.peakBodies);
  state.counters["dropped"] = static_cast<double>(run.dropped);
  state.counters["fixed_step_ms"] = run.fixedStep * 1e3;
  state.counters["max_substeps"] = run.maxSubSteps;
  state.counters["solver_iterations"] = run.solverIterations;
  state.counters["pile_edge_mm"] = std::isinf(pileEdge) ? -1.0 : pileEdge * 1e3;
}
// The contact solver's passes per step (the game's setting, and fewer) and the edge from
// which falling cubes pile: never (the game's), from 0.2 (only while barely shrunk), always.
BENCHMARK(BM_RegionDrop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ArgNames({"iterations", "pile_edge_mm"})
    ->Args({6, -1})
    ->Args({6, 200})
    ->Args({6, 0})
    ->Args({4, -1})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
