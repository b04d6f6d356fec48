// The spawn of a 30x30x30 block (27,000 cubes) through StageManager::StageSpawnCorou with
// the game's own cube template and materials: the CPU time of every frame from the start
// of the spawn to its end (the half-second wait passes in frames of 0.1 s, so it costs
// five idle frames, which are counted), against bare Bullet rayTest of the same six 0.2
// rays from every cube on the world the spawn built.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "BareNeighbourRays.h"
#include "game/GameSetup.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/PlatformComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr int kSide = 30;

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A content folder of this process: the game's stage content plus the big block and a
// plain buried box.
fs::path BenchContent() {
  const fs::path dir = fs::path(UNEARTH_BINARY_DIR) / "bench-home" / ("spawn-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "bench");
  fs::copy(fs::path(UNEARTH_SOURCE_DIR) / "content" / "stages", dir / "stages", fs::copy_options::recursive);
  std::ofstream block(dir / "bench" / "block.json");
  block << R"({"name": "BigBlock", "components": [{"type": "SoilsParent", "stageViewType": "normal", "stageCoordList": [)";
  bool first = true;
  for (int y = 0; y < kSide; ++y)
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) {
        block << (first ? "" : ",") << "[" << x - kSide / 2 << "," << y + 0.5 << "," << z - kSide / 2 << "]";
        first = false;
      }
  block << "]}]}";
  block.close();
  std::ofstream object(dir / "bench" / "object.json");
  object << R"({"name": "Box", "components": [{"type": "BoxCollider", "size": [2, 1, 1]}]})";
  return dir;
}

struct SpawnRun {
  double spawnSeconds = 0.0;
  double bareRaySeconds = 0.0;
  std::size_t cubes = 0;
  int frames = 0;
};

SpawnRun RunSpawn(const fs::path& root, ComponentRegistry& registry) {
  Content content(root, fs::path(UNEARTH_BINARY_DIR) / "generated", registry);
  auto scene = std::make_unique<Scene>();
  scene->App().SetQuiet(true);
  auto* stages = scene->CreateObject("StageManager")->AddComponent<unearth::StageManager>();
  stages->OneSoilTemplate = content.Template("stages/cube.json");
  stages->soilCubeDistance = 0.3f;
  const char* views[] = {"normal", "winter", "city", "universe"};
  for (const char* v : views) {
    unearth::StageSoilViewMaterial m;
    m.InsideMaterial = content.GetMaterial(std::string("stages/") + v + "/inside.material.json");
    m.OutMaterial = content.GetMaterial(std::string("stages/") + v + "/outside.material.json");
    stages->stageSoilViewMaterials.push_back(m);
  }
  for (const char* v : {"normal", "city", "winter", "universe"})
    stages->stageBackground.push_back(content.Template(std::string("stages/") + v + "/background.json"));
  unearth::StageData record;
  record.stageName = "Big";
  for (int i = 0; i < 5; ++i) record.smallStageTemplate.push_back(content.Template("bench/object.json"));
  for (int i = 0; i < 4; ++i) record.soilTemplate.push_back(content.Template("bench/block.json"));
  stages->allStageData.push_back(record);
  stages->nowStageType = unearth::StageType::normalStage;

  SpawnRun run;
  auto t0 = std::chrono::steady_clock::now();
  SequenceRef spawn = stages->StartSequence(stages->StageSpawnCorou(Vec2i(0, 0)));
  while (spawn.Running()) {
    scene->RunFrame(0.1f);
    ++run.frames;
  }
  run.spawnSeconds = SecondsSince(t0);

  SceneObject* soil = stages->nowInsted_SoilParent.get();
  run.cubes = soil ? soil->ChildCount() : 0;
  btCollisionWorld& world = *platform::ImplOf(scene->Physics()).world;
  int hits = 0;
  t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < run.cubes; ++i)
    hits += bench::BareNeighbourRays(world, soil->Child(i)->Position(), unearth::MyPhysics::kNeighbourDistance);
  run.bareRaySeconds = SecondsSince(t0);
  benchmark::DoNotOptimize(hits);
  return run;
}

void BM_SpawnBlock(benchmark::State& state) {
  ComponentRegistry registry;
  RegisterPhysicsComponents(registry);
  RegisterRenderComponents(registry);
  RegisterUiComponents(registry);
  unearth::RegisterGameComponents(registry);
  const fs::path root = BenchContent();
  double spawn = 0.0, bare = 0.0;
  std::size_t cubes = 0;
  int frames = 0;
  for (auto _ : state) {
    const SpawnRun r = RunSpawn(root, registry);
    spawn += r.spawnSeconds;
    bare += r.bareRaySeconds;
    cubes = r.cubes;
    frames = r.frames;
  }
  fs::remove_all(root);
  if (cubes != static_cast<std::size_t>(kSide * kSide * kSide)) state.SkipWithError("the block is not whole");
  const double n = static_cast<double>(state.iterations());
  state.counters["spawn_ms"] = spawn / n * 1e3;
  state.counters["bare_rays_ms"] = bare / n * 1e3;
  state.counters["ratio"] = bare > 0 ? spawn / bare : 0.0;
  state.counters["cubes"] = static_cast<double>(cubes);
  state.counters["frames"] = frames;
}
BENCHMARK(BM_SpawnBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
