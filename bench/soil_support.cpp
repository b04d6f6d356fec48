// The soil cubes' own work, on a full N x N x N block of 0.3 cubes (N = 10, 20, 30, 40:
// 1k, 8k, 27k and 64k cubes; the rays at 20 only):
//  - NeighbourRays: every cube's six 0.2 rays through MyPhysics (ratio) and through the
//    scene's ray query (query_ratio), against bare Bullet rayTest on the same world; every
//    inner ray must find its neighbour.
//  - SupportCheck: one SoilsCategorize of the whole block (bottom layer foundation, all
//    connected), against a flood fill over flat arrays of the same neighbour graph;
//    SupportCheckAfterDig the same with one more cube dug before each check.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BareNeighbourRays.h"
#include "core/Layers.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "soil/MyPhysics.h"
#include "soil/SoilsManager.h"
#include "stages/TrashBox.h"

using namespace platform;

namespace {

constexpr float kCube = 0.3f;

struct Block {
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  SceneObject* parent = nullptr;
  unearth::SoilsManager* soils = nullptr;
  std::vector<unearth::MyPhysics*> cubes;
  int side;

  int Index(int x, int y, int z) const { return (x * side + y) * side + z; }

  explicit Block(int n) : side(n) {
    scene->App().SetQuiet(true);
    scene->CreateObject("TrashBox")->AddComponent<unearth::TrashBox>();
    soils = scene->CreateObject("SoilsManager")->AddComponent<unearth::SoilsManager>();
    parent = scene->CreateObject("block");
    cubes.resize(side * side * side);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y)
        for (int z = 0; z < side; ++z) {
          SceneObject* c = scene->CreateObject("cube", parent);
          c->SetPosition(Vec3(x - side / 2, y + 0.5f, z - side / 2) * kCube);
          c->SetLayer(unearth::Layers::SOIL_LAYER);
          c->AddComponent<BoxCollider>()->SetSize(Vec3(kCube));
          cubes[static_cast<std::size_t>(Index(x, y, z))] = c->AddComponent<unearth::MyPhysics>();
        }
    scene->Physics().SyncTransforms();
  }
};

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Slot order of the cube records: down, up, back, left, forward, right.
const auto& kDirs = bench::kFaceDirections;

int BareRays(Block& b) {
  btCollisionWorld& world = *platform::ImplOf(b.scene->Physics()).world;
  int hits = 0;
  for (unearth::MyPhysics* p : b.cubes) {
    hits += bench::BareNeighbourRays(world, p->Object().Position());
  }
  return hits;
}

// Inner rays that did not find the cube beside them.
int WrongSlots(Block& b) {
  const int side = b.side;
  int wrong = 0;
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      for (int z = 0; z < side; ++z) {
        const auto& slots = b.cubes[static_cast<std::size_t>(b.Index(x, y, z))]->sixFacePhysics;
        for (int i = 0; i < 6; ++i) {
          const int nx = x + kDirs[i][0], ny = y + kDirs[i][1], nz = z + kDirs[i][2];
          const bool inside = nx >= 0 && ny >= 0 && nz >= 0 && nx < side && ny < side && nz < side;
          unearth::MyPhysics* expected = inside ? b.cubes[static_cast<std::size_t>(b.Index(nx, ny, nz))] : nullptr;
          if (slots[static_cast<std::size_t>(i)].get() != expected) ++wrong;
        }
      }
  return wrong;
}

// The same six rays through the scene's query (PhysicsWorld::Raycast), as any game code
// casts them.
int QueryRays(Block& b) {
  PhysicsWorld& physics = b.scene->Physics();
  const platform::LayerMask mask = platform::kAllLayers & ~(1u << unearth::Layers::IGNORE_RAY);
  int hits = 0;
  for (unearth::MyPhysics* p : b.cubes) {
    const Vec3 from = p->Object().Position();
    for (const auto& d : kDirs)
      hits += physics.Raycast(platform::Ray{from, Vec3(d[0], d[1], d[2])}, unearth::MyPhysics::kNeighbourDistance, mask)
                  .has_value();
  }
  return hits;
}

void BM_NeighbourRays(benchmark::State& state) {
  Block block(static_cast<int>(state.range(0)));
  double ours = 0.0, bare = 0.0, query = 0.0;
  int bareHits = 0, queryHits = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (unearth::MyPhysics* p : block.cubes) p->GetInfoThisCubeSoil();
    ours += SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    bareHits = BareRays(block);
    bare += SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    queryHits = QueryRays(block);
    query += SecondsSince(t0);
  }
  if (queryHits != bareHits) state.SkipWithError("the query and bare Bullet disagree");
  const int wrong = WrongSlots(block);
  if (wrong != 0) state.SkipWithError("an inner ray missed its neighbour");
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["bare_ms"] = bare / n * 1e3;
  state.counters["ratio"] = bare > 0 ? ours / bare : 0.0;
  state.counters["query_ms"] = query / n * 1e3;
  state.counters["query_ratio"] = bare > 0 ? query / bare : 0.0;
  state.counters["bare_hits"] = bareHits;
  state.counters["wrong_slots"] = wrong;
}
BENCHMARK(BM_NeighbourRays)->Unit(benchmark::kMillisecond)->Arg(20);

// The same graph as flat arrays: neighbour indexes (-1 none), broken and connected flags.
struct FlatGraph {
  std::vector<int> next;  // 6 per cube
  std::vector<unsigned char> broken, connected;
  std::vector<int> foundation, queue;
  explicit FlatGraph(Block& b) {
    const int side = b.side;
    auto Index = [&b](int x, int y, int z) { return b.Index(x, y, z); };
    const std::size_t n = b.cubes.size();
    next.assign(n * 6, -1);
    broken.assign(n, 0);
    connected.assign(n, 0);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y)
        for (int z = 0; z < side; ++z)
          for (int i = 0; i < 6; ++i) {
            const int nx = x + kDirs[i][0], ny = y + kDirs[i][1], nz = z + kDirs[i][2];
            if (nx >= 0 && ny >= 0 && nz >= 0 && nx < side && ny < side && nz < side)
              next[static_cast<std::size_t>(Index(x, y, z) * 6 + i)] = Index(nx, ny, nz);
          }
    for (int x = 0; x < side; ++x)
      for (int z = 0; z < side; ++z) foundation.push_back(Index(x, 0, z));
  }
  std::size_t Fill() {
    std::fill(connected.begin(), connected.end(), 0);
    queue.clear();
    for (int f : foundation) {
      if (broken[static_cast<std::size_t>(f)]) continue;
      connected[static_cast<std::size_t>(f)] = 1;
      queue.push_back(f);
    }
    for (std::size_t i = 0; i < queue.size(); ++i)
      for (int k = 0; k < 6; ++k) {
        const int m = next[static_cast<std::size_t>(queue[i] * 6 + k)];
        if (m < 0 || broken[static_cast<std::size_t>(m)] || connected[static_cast<std::size_t>(m)]) continue;
        connected[static_cast<std::size_t>(m)] = 1;
        queue.push_back(m);
      }
    std::size_t floating = 0;
    for (std::size_t i = 0; i < connected.size(); ++i) floating += !connected[i] && !broken[i];
    return floating;
  }
};

// Neighbours found, the bottom layer made the foundation, the block registered for checks.
void StandOnTheBottomLayer(Block& block) {
  const int side = block.side;
  for (unearth::MyPhysics* p : block.cubes) p->GetInfoThisCubeSoil();
  for (int x = 0; x < side; ++x)
    for (int z = 0; z < side; ++z) block.cubes[static_cast<std::size_t>(block.Index(x, 0, z))]->foundation = true;
  block.soils->SoilsRegist(block.parent);
}

// Our check against the flat fill, per check, from the seconds both took in the run.
void ReportPerCheck(benchmark::State& state, double ours, double bare) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n * 1e6;
  state.counters["flat_us"] = bare / n * 1e6;
  state.counters["ratio"] = bare > 0 ? ours / bare : 0.0;
}

void BM_SupportCheck(benchmark::State& state) {
  Block block(static_cast<int>(state.range(0)));
  StandOnTheBottomLayer(block);
  FlatGraph flat(block);
  double ours = 0.0, bare = 0.0;
  std::size_t floating = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    block.soils->SoilsCategorize();
    ours += SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    floating = flat.Fill();
    benchmark::DoNotOptimize(floating);
    bare += SecondsSince(t0);
  }
  std::size_t connected = 0;
  for (unearth::MyPhysics* p : block.cubes) connected += p->connectFoundation;
  if (connected != block.cubes.size() || floating != 0) state.SkipWithError("the block should be held whole");
  ReportPerCheck(state, ours, bare);
  state.counters["cubes"] = static_cast<double>(block.soils->allSoils.size());
}
BENCHMARK(BM_SupportCheck)->Unit(benchmark::kMicrosecond)->Arg(10)->Arg(20)->Arg(30)->Arg(40);

// The same, but each check follows a dig: one more cube of the second layer broken, so
// the spread meets the cubes in a new order (the block still holds whole). As in play,
// a dug cube goes away a little later (here two checks on, when it has shrunk away).
void BM_SupportCheckAfterDig(benchmark::State& state) {
  Block block(static_cast<int>(state.range(0)));
  const int side = block.side;
  StandOnTheBottomLayer(block);
  block.soils->SoilsCategorize();
  FlatGraph flat(block);
  double ours = 0.0, bare = 0.0;
  std::size_t floating = 0;
  int dug = 0;
  std::vector<int> victims;
  for (auto _ : state) {
    // Every third cube of the layer, in turn, so the layer always holds.
    const int cell = (dug * 3) % (side * side);
    const int victim = block.Index(cell / side, 1, cell % side);
    ++dug;
    victims.push_back(victim);
    block.cubes[static_cast<std::size_t>(victim)]->isBroken = true;
    flat.broken[static_cast<std::size_t>(victim)] = 1;
    if (victims.size() > 2) {
      unearth::MyPhysics*& gone = block.cubes[static_cast<std::size_t>(victims[victims.size() - 3])];
      block.scene->Destroy(&gone->Object());
      gone = nullptr;
      block.scene->RunFrame(0.0f);  // frees it
    }
    // The frame leaves the caches to whichever runs first: each goes first in turn.
    const auto check = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      block.soils->SoilsCategorize();
      ours += SecondsSince(t0);
    };
    const auto fill = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      floating = flat.Fill();
      benchmark::DoNotOptimize(floating);
      bare += SecondsSince(t0);
    };
    if (dug % 2) {
      check();
      fill();
    } else {
      fill();
      check();
    }
  }
  std::size_t connected = 0;
  for (unearth::MyPhysics* p : block.cubes) connected += p && p->connectFoundation && !p->isBroken;
  if (connected != block.cubes.size() - static_cast<std::size_t>(dug) || floating != 0)
    state.SkipWithError("the block should be held whole");
  ReportPerCheck(state, ours, bare);
  state.counters["queued"] = static_cast<double>(block.soils->connectSoils.size());
}
// Each iteration digs a new cube of the second layer, fewer than a third of the layer
// (side^2 cubes), so the layer always holds.
BENCHMARK(BM_SupportCheckAfterDig)->Unit(benchmark::kMicrosecond)->Iterations(30)->Arg(10);
BENCHMARK(BM_SupportCheckAfterDig)->Unit(benchmark::kMicrosecond)->Iterations(120)->Arg(20);
BENCHMARK(BM_SupportCheckAfterDig)->Unit(benchmark::kMicrosecond)->Iterations(250)->Arg(30);
BENCHMARK(BM_SupportCheckAfterDig)->Unit(benchmark::kMicrosecond)->Iterations(400)->Arg(40);

}  // namespace

BENCHMARK_MAIN();
