// Frame time of N instanced cubes drawn offscreen at 720 x 1280 (llvmpipe where there
// is no GPU): through the renderer, and through a minimal hand-written instanced draw of
// the same cubes in the same run, so the renderer's own cost shows as a ratio.
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench_render_cubes --benchmark_repetitions=5
//
// Each frame ends with glFinish, so the time includes the rasteriser's work.
// BM_RendererOverMinimal alternates the two draws and reports their medians and ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/display/Display.h"
#include "platform/render/Camera.h"
#include "platform/render/GlContext.h"
#include "platform/render/GlProgram.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

constexpr int kWidth = 720, kHeight = 1280;
constexpr float kStep = 0.3f, kSize = 0.28f;

// One display for the whole run: a context per benchmark would measure start-up.
Display& SharedDisplay() {
  static std::unique_ptr<Display> d = [] {
    Display::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.headless = true;
    return Display::Create(o);
  }();
  return *d;
}

// A block of about n cubes (side rounded up, the last layer partly filled), framed by
// the camera the way the game frames its block, lit by a sun and the sky.
struct CubeScene {
  Scene scene;
  Camera* camera = nullptr;
  SceneObject* block = nullptr;
  std::vector<Mat4> models;

  explicit CubeScene(int n, bool shadows) {
    scene.App().SetScreenSize(kWidth, kHeight);
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n)) - 1e-9));
    const float half = static_cast<float>(side - 1) * kStep * 0.5f;
    SceneObject* cam = scene.CreateObject("camera");
    const float dist = static_cast<float>(side) * kStep * 2.6f + 2.0f;
    cam->SetPosition(Vec3(0.0f, dist * 0.45f, -dist));
    cam->SetRotation(math::LookRotation(-cam->Position()));
    camera = cam->AddComponent<Camera>();
    SceneObject* sun = scene.CreateObject("sun");
    sun->SetRotation(math::LookRotation(Vec3(0.4f, -1.0f, 0.6f)));
    auto* l = sun->AddComponent<Light>();
    l->shadows = shadows;
    scene.CreateObject("sky")->AddComponent<Light>()->type = LightType::Ambient;

    auto soil = std::make_shared<Material>();
    soil->color = Vec4(0.69f, 0.48f, 0.29f, 1.0f);
    soil->useVertexColor = false;
    block = scene.CreateObject("block");
    for (int i = 0; i < n; ++i) {
      const Vec3 p(i % side, (i / side) % side, i / (side * side));
      SceneObject* o = scene.CreateObject("cube", block);
      o->SetLocalPosition(p * kStep - Vec3(half));
      o->SetLocalScale(Vec3(kSize));
      auto* r = o->AddComponent<MeshRenderer>();
      r->mesh = Mesh::Cube();
      r->material = soil;
      models.push_back(o->LocalToWorld());
    }
  }
};

// The least a hand-written instanced draw needs: one program, one vertex array, the
// model matrices uploaded every frame (as the renderer does), one draw call.
class MinimalInstancedDraw {
 public:
  MinimalInstancedDraw()
      : program_("bench-minimal",
                 R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 5) in vec4 iCol0;
layout(location = 6) in vec4 iCol1;
layout(location = 7) in vec4 iCol2;
layout(location = 8) in vec4 iCol3;
uniform mat4 uViewProj;
out vec3 vNormal;
void main() {
  mat4 m = mat4(iCol0, iCol1, iCol2, iCol3);
  vNormal = mat3(m) * aNormal;
  gl_Position = uViewProj * m * vec4(aPosition, 1.0);
}
)",
                 R"(
in vec3 vNormal;
uniform vec3 uLightDir;
layout(location = 0) out vec4 fragColor;
void main() {
  float d = max(dot(normalize(vNormal), -uLightDir), 0.0);
  fragColor = vec4(vec3(0.69, 0.48, 0.29) * (0.45 + 0.55 * d), 1.0);
}
)") {
    glGenBuffers(1, &instances_);
  }
  ~MinimalInstancedDraw() {
    if (gl::Available()) glDeleteBuffers(1, &instances_);
  }

  void Draw(const CubeScene& s, Vec2i size) {
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.16f, 0.17f, 0.24f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    program_.Use();
    program_.Set("uViewProj", s.camera->ProjectionMatrix(aspect) * s.camera->ViewMatrix());
    program_.Set("uLightDir", glm::normalize(Vec3(0.4f, -1.0f, 0.6f)));
    Mesh& cube = *Mesh::Cube();
    glBindVertexArray(cube.GlVertexArray());
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.models.size() * sizeof(Mat4)), s.models.data(),
                 GL_STREAM_DRAW);
    for (unsigned i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(5 + i);
      glVertexAttribPointer(5 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                            reinterpret_cast<const void*>(sizeof(Vec4) * i));
      glVertexAttribDivisor(5 + i, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, cube.IndexCount(), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(s.models.size()));
    // Leave the cube's vertex array as the renderer expects to find it.
    for (unsigned i = 0; i < 4; ++i) glDisableVertexAttribArray(5 + i);
    glBindVertexArray(0);
  }

 private:
  GlProgram program_;
  unsigned instances_ = 0;
};

void BM_Renderer(benchmark::State& state, bool shadows) {
  Display& d = SharedDisplay();
  CubeScene s(static_cast<int>(state.range(0)), shadows);
  Renderer r;
  r.SetShadowsEnabled(shadows);
  for (auto _ : state) {
    d.BeginFrame();
    r.Render(s.scene, d.DrawableSize());
    glFinish();
  }
  state.counters["drawCalls"] = r.LastStats().drawCalls;
  state.counters["instances"] = r.LastStats().instances;
  if (r.LastStats().instances != static_cast<int>(s.models.size())) state.SkipWithError("cubes were culled");
}

void BM_RendererNoShadows(benchmark::State& state) { BM_Renderer(state, false); }

// As the game's block does: it turns every frame, so every cube's world placement is
// recomputed before it is drawn (with shadows, as the game draws it).
void BM_RendererSpinningBlock(benchmark::State& state) {
  Display& d = SharedDisplay();
  CubeScene s(static_cast<int>(state.range(0)), true);
  Renderer r;
  float angle = 0.0f;
  for (auto _ : state) {
    angle += 1.5f;
    s.block->SetLocalRotation(math::Euler(0.0f, angle, 0.0f));
    d.BeginFrame();
    r.Render(s.scene, d.DrawableSize());
    glFinish();
  }
  state.counters["culled"] = r.LastStats().culled;
}
void BM_RendererShadows(benchmark::State& state) { BM_Renderer(state, true); }

void BM_MinimalInstanced(benchmark::State& state) {
  Display& d = SharedDisplay();
  CubeScene s(static_cast<int>(state.range(0)), false);
  MinimalInstancedDraw draw;
  for (auto _ : state) {
    d.BeginFrame();
    draw.Draw(s, d.DrawableSize());
    glFinish();
  }
}

// Both draws of the same cubes, frame about, each timed on its own: the machine's load
// drifts alike for the two, so the ratio holds where the separate runs wander.
void BM_RendererOverMinimal(benchmark::State& state) {
  Display& d = SharedDisplay();
  CubeScene s(static_cast<int>(state.range(0)), false);
  Renderer r;
  r.SetShadowsEnabled(false);
  MinimalInstancedDraw draw;
  using Clock = std::chrono::steady_clock;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    d.BeginFrame();
    r.Render(s.scene, d.DrawableSize());
    glFinish();
    const auto t1 = Clock::now();
    d.BeginFrame();
    draw.Draw(s, d.DrawableSize());
    glFinish();
    const auto t2 = Clock::now();
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double a = median(ours), b = median(theirs);
  state.counters["rendererMs"] = a;
  state.counters["minimalMs"] = b;
  state.counters["ratio"] = b > 0.0 ? a / b : 0.0;
}

}  // namespace

BENCHMARK(BM_RendererOverMinimal)->Arg(1000)->Arg(8000)->Arg(27000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinimalInstanced)->Arg(1000)->Arg(8000)->Arg(27000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererNoShadows)->Arg(1000)->Arg(8000)->Arg(27000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererSpinningBlock)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererShadows)->Arg(1000)->Arg(8000)->Arg(27000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // Headless on purpose: the numbers are the offscreen path's, display or not.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_cubes: %s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
