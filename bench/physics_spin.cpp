// The stage block's physics: a 20x20x20 block of 0.3 cubes under one spinning parent.
//  - Sync: one frame's collider sync of the spinning block, as a share of a 300 fps frame.
//  - StepWithBodies: sync + fixed step with a few hundred cubes resting on the block.
//  - NeighbourRays: the six 0.2 rays from every cube's centre (48,000 rays) through our
//    query API, against bare Bullet rayTest on the same world; every inner ray must hit
//    the neighbouring cube.
//  - Build: creating the block's objects and colliders and their first sync.
//  - DigFrames: frames at 300 fps of a spinning block being dug: every sixth frame a ray
//    and a sphere overlap pick the cubes around a spot, which get bodies and a push,
//    shrink for half a second and are parked (inactive under a trash object).
//  - Collapse: the clear show: half the cubes vanish (parked), the other half get a body,
//    a random turn and an outward push at once; the time to convert them, and per step
//    over the first second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BareNeighbourRays.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace {

constexpr int kSide = 20;
constexpr float kCube = 0.3f;
constexpr double kFrameBudget = 1.0 / 300.0;

struct Block {
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  SceneObject* parent = nullptr;
  std::vector<SceneObject*> cubes;  // index (x * kSide + y) * kSide + z

  // Cubes are created row by row, or in a shuffled order (content may list them so).
  explicit Block(bool shuffled = false) {
    parent = scene->CreateObject("block");
    std::vector<int> order(kSide * kSide * kSide);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    if (shuffled) {
      Random rng;
      rng.Seed(11);
      for (int i = static_cast<int>(order.size()) - 1; i > 0; --i) std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(rng.Range(0, i + 1))]);
    }
    cubes.assign(order.size(), nullptr);
    for (int index : order) {
      const int x = index / (kSide * kSide), y = (index / kSide) % kSide, z = index % kSide;
      SceneObject* c = scene->CreateObject("cube", parent);
      c->SetLocalPosition((Vec3(x, y, z) - Vec3(kSide - 1) * 0.5f) * kCube);
      c->SetLayer(8);
      c->AddComponent<BoxCollider>()->SetSize(Vec3(kCube));
      cubes[static_cast<std::size_t>(index)] = c;
    }
    scene->Physics().SyncTransforms();
  }
  PhysicsWorld& Physics() { return scene->Physics(); }
  SceneObject* At(int x, int y, int z) const {
    if (x < 0 || y < 0 || z < 0 || x >= kSide || y >= kSide || z >= kSide) return nullptr;
    return cubes[static_cast<std::size_t>((x * kSide + y) * kSide + z)];
  }
};

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Time per iteration as a percentage of the 300 fps frame.
void ReportBudget(benchmark::State& state, double seconds) {
  state.counters["budget_pct"] = 100.0 * seconds / static_cast<double>(state.iterations()) / kFrameBudget;
}

void BM_SpinSync(benchmark::State& state) {
  Block block;
  float angle = 0.0f;
  double seconds = 0.0;
  for (auto _ : state) {
    angle += 0.5f;
    block.parent->SetLocalRotation(math::Euler(0, angle, 0));
    const auto t0 = std::chrono::steady_clock::now();
    block.Physics().SyncTransforms();
    seconds += SecondsSince(t0);
  }
  state.counters["entries"] = static_cast<double>(block.Physics().CollisionObjectCount());
  ReportBudget(state, seconds);
}
BENCHMARK(BM_SpinSync)->Unit(benchmark::kMicrosecond);

void BM_SpinStepWithBodies(benchmark::State& state) {
  Block block;
  const int bodies = static_cast<int>(state.range(0));
  // Cubes dropped on the top face in a loose grid, a few layers high, then settled.
  const float top = kSide * kCube * 0.5f;
  for (int i = 0; i < bodies; ++i) {
    SceneObject* o = block.scene->CreateObject("loose");
    const int gx = i % 15, gz = (i / 15) % 15, layer = i / 225;
    o->SetPosition(Vec3((gx - 7) * 0.38f, top + 0.2f + 0.35f * layer, (gz - 7) * 0.38f));
    o->AddComponent<BoxCollider>()->SetSize(Vec3(kCube));
    o->AddComponent<Rigidbody>();
  }
  float angle = 0.0f;
  for (int i = 0; i < 120; ++i) {
    angle += 0.5f;
    block.parent->SetLocalRotation(math::Euler(0, angle, 0));
    block.Physics().Step(1.0f / 60.0f);
  }
  double seconds = 0.0;
  for (auto _ : state) {
    angle += 0.5f;
    block.parent->SetLocalRotation(math::Euler(0, angle, 0));
    const auto t0 = std::chrono::steady_clock::now();
    block.Physics().Step(1.0f / 60.0f);
    seconds += SecondsSince(t0);
  }
  int resting = 0;
  for (const auto& o : block.scene->Objects())
    if (o->Name() == "loose" && o->Position().y > top) ++resting;
  state.counters["bodies_on_block"] = resting;
  ReportBudget(state, seconds);
}
BENCHMARK(BM_SpinStepWithBodies)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

const int kDirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// One pass of the 48,000 rays through our API, keeping what each ray found.
void OurRays(Block& b, std::vector<SceneObject*>& found) {
  std::size_t i = 0;
  for (int x = 0; x < kSide; ++x)
    for (int y = 0; y < kSide; ++y)
      for (int z = 0; z < kSide; ++z) {
        const Vec3 from = b.At(x, y, z)->Position();
        for (const auto& d : kDirs) {
          auto hit = b.Physics().Raycast(Ray{from, Vec3(d[0], d[1], d[2])}, 0.2f);
          found[i++] = hit ? hit->object : nullptr;
        }
      }
}

// Rays that found something other than the face neighbour (or anything, at the surface).
int WrongRays(const Block& b, const std::vector<SceneObject*>& found, int& hits) {
  int wrong = 0;
  std::size_t i = 0;
  hits = 0;
  for (int x = 0; x < kSide; ++x)
    for (int y = 0; y < kSide; ++y)
      for (int z = 0; z < kSide; ++z)
        for (const auto& d : kDirs) {
          SceneObject* got = found[i++];
          if (got) ++hits;
          if (got != b.At(x + d[0], y + d[1], z + d[2])) ++wrong;
        }
  return wrong;
}

int BareRays(Block& b) {
  btCollisionWorld& world = *platform::ImplOf(b.Physics()).world;
  int hits = 0;
  for (int x = 0; x < kSide; ++x)
    for (int y = 0; y < kSide; ++y)
      for (int z = 0; z < kSide; ++z) hits += bench::BareNeighbourRays(world, b.At(x, y, z)->Position());
  return hits;
}

void BM_NeighbourRays(benchmark::State& state) {
  Block block(state.range(0) != 0);
  double ours = 0.0, bare = 0.0;
  int bareHits = 0;
  std::vector<SceneObject*> found(static_cast<std::size_t>(kSide * kSide * kSide * 6));
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    OurRays(block, found);
    ours += SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    bareHits = BareRays(block);
    bare += SecondsSince(t0);
  }
  int ourHits = 0;
  const int wrong = WrongRays(block, found, ourHits);
  if (wrong != 0) state.SkipWithError("an inner ray missed its neighbour");
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["bare_ms"] = bare / n * 1e3;
  state.counters["ratio"] = bare > 0 ? ours / bare : 0.0;
  state.counters["hits"] = ourHits;
  state.counters["bare_hits"] = bareHits;
  state.counters["wrong"] = wrong;
}
BENCHMARK(BM_NeighbourRays)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    Block block(state.range(0) != 0);
    benchmark::DoNotOptimize(block.cubes.data());
  }
}
BENCHMARK(BM_Build)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DigFrames(benchmark::State& state) {
  Block block;
  Scene& scene = *block.scene;
  SceneObject* ground = scene.CreateObject("ground");
  ground->SetPosition(Vec3(0, -4.0f, 0));
  ground->AddComponent<BoxCollider>()->SetSize(Vec3(1000, 1, 1000));
  SceneObject* trash = scene.CreateObject("trash");
  struct Flying {
    SceneObject* cube;
    int age;
  };
  std::vector<Flying> flying;
  Random rng;
  rng.Seed(7);
  float angle = 0.0f;
  int frame = 0, dug = 0;
  double seconds = 0.0;
  const float dt = 1.0f / 300.0f;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    angle += 30.0f * dt;
    block.parent->SetLocalRotation(math::Euler(0, angle, 0));
    if (++frame % 6 == 0) {
      const Vec3 aim(rng.Range(-2.0f, 2.0f), rng.Range(-2.0f, 2.0f), -10.0f);
      auto hit = block.Physics().Raycast(Ray{aim, Vec3(0, 0, 1)});
      if (hit && hit->object->Layer() == 8) {
        for (BoxCollider* c : block.Physics().OverlapSphere(hit->object->Position(), 0.35f)) {
          SceneObject* cube = &c->Object();
          if (cube->Layer() != 8 || cube->GetComponent<Rigidbody>()) continue;
          c->SetTrigger(false);
          cube->SetParent(trash, true);
          cube->SetLayer(2);
          cube->AddComponent<Rigidbody>()->AddImpulse(glm::normalize(cube->Position()) * 8.0f);
          flying.push_back({cube, 0});
          ++dug;
        }
      }
    }
    for (auto& f : flying) {
      ++f.age;
      f.cube->SetLocalScale(Vec3(std::max(0.0f, 1.0f - static_cast<float>(f.age) / 150.0f)));
      if (f.age == 150) f.cube->SetActive(false);
    }
    flying.erase(std::remove_if(flying.begin(), flying.end(), [](const Flying& f) { return f.age >= 150; }),
                 flying.end());
    scene.RunFrame(dt);
    seconds += SecondsSince(t0);
  }
  state.counters["dug"] = dug;
  state.counters["bodies"] = static_cast<double>(block.Physics().RigidbodyCount());
  ReportBudget(state, seconds);
}
BENCHMARK(BM_DigFrames)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_Collapse(benchmark::State& state) {
  double convert = 0.0, stepping = 0.0, bodies = 0.0;
  int steps = 0;
  for (auto _ : state) {
    Block block;
    SceneObject* ground = block.scene->CreateObject("ground");
    ground->SetPosition(Vec3(0, -4.0f, 0));
    ground->AddComponent<BoxCollider>()->SetSize(Vec3(1000, 1, 1000));
    SceneObject* trash = block.scene->CreateObject("trash");
    Random rng;
    rng.Seed(5);
    auto t0 = std::chrono::steady_clock::now();
    for (auto it = block.cubes.rbegin(); it != block.cubes.rend(); ++it) {
      SceneObject* c = *it;
      c->SetParent(trash, true);
      if (rng.Range(0, 100) >= 50) {
        c->SetActive(false);
        continue;
      }
      auto* rb = c->AddComponent<Rigidbody>();
      c->SetLocalRotation(math::Euler(static_cast<float>(rng.Range(0, 360)), static_cast<float>(rng.Range(0, 360)),
                                      static_cast<float>(rng.Range(0, 360))));
      rb->AddImpulse(c->Position() * rng.Range(1.0f, 2.4f));
    }
    block.Physics().SyncTransforms();
    convert += SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) block.Physics().Step(1.0f / 60.0f);
    stepping += SecondsSince(t0);
    steps += 60;
    bodies = static_cast<double>(block.Physics().RigidbodyCount());
  }
  state.counters["convert_ms"] = convert / static_cast<double>(state.iterations()) * 1e3;
  state.counters["step_ms"] = stepping / steps * 1e3;
  state.counters["bodies"] = bodies;
}
BENCHMARK(BM_Collapse)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
