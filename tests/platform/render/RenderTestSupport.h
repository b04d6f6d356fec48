// Small offscreen scenes for pixel checks: one display per test, a camera looking
// along +z from z = -5 at the origin, and helpers to read pixels back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/display/Display.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace rendertest {

using namespace platform;

// Channels are ints so that they print as numbers in failure messages, where bytes would print as
// characters. Alpha is left out.
struct Pixel {
  int r, g, b;
};

// A picture read back from the display, four bytes a pixel, top row first.
class Frame {
 public:
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  // x from the left, y from the top (the rows of a picture).
  Pixel At(int x, int y) const {
    // Four bytes a pixel, row by row: in a frame 64 wide, (32, 32) starts at byte (32 * 64 + 32) *
    // 4 = 8320. x and y must lie inside the frame.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return Pixel{rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// The tolerance holds for each channel by itself and includes its limit: with 12, a red of 243
// still passes for 255 and 242 does not.
inline bool Near(const Pixel& p, int r, int g, int b, int tolerance = 12) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

inline ::testing::AssertionResult IsNear(const Pixel& p, int r, int g, int b, int tolerance = 12) {
  if (Near(p, r, g, b, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near (" << r
                                       << ", " << g << ", " << b << ") within " << tolerance;
}

class OffscreenScene {
 public:
  explicit OffscreenScene(int w = 64, int h = 64) {
    Display::Options o;
    o.width = w;
    o.height = h;
    o.headless = true;
    display = Display::Create(o);
    scene = std::make_unique<Scene>();
    // The camera takes its aspect from the App's screen size, so it has to match the display's.
    scene->App().SetScreenSize(w, h);
    cameraObject = scene->CreateObject("camera");
    cameraObject->SetPosition(Vec3(0, 0, -5));
    camera = cameraObject->AddComponent<Camera>();
    camera->background = Rgba8{20, 40, 200, 255};
    renderer = std::make_unique<Renderer>();
  }
  ~OffscreenScene() {
    // GL objects go before the context.
    renderer.reset();
    scene.reset();
    display.reset();
  }

  // Alpha alone doesn't make a material blend; a test that wants that also sets transparent.
  static std::shared_ptr<Material> Unlit(Rgba8 c) {
    auto m = std::make_shared<Material>();
    m->shading = Shading::Unlit;
    m->color = c.ToVec4();
    return m;
  }

  MeshRenderer* AddCube(const Vec3& at, std::shared_ptr<Material> m, float size = 1.0f) {
    SceneObject* o = scene->CreateObject("cube");
    o->SetPosition(at);
    o->SetLocalScale(Vec3(size));
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Cube();
    r->material = std::move(m);
    return r;
  }

  // The GL error is checked right after Render, so a failure names the pass it came from before
  // any pixel is compared.
  Frame Draw() {
    display->BeginFrame();
    renderer->Render(*scene, display->DrawableSize());
    EXPECT_EQ(renderer->LastStats().glError, 0u) << "GL error after the " << renderer->LastStats().glErrorPass << " pass";
    Frame f;
    EXPECT_TRUE(display->ReadPixels(f.rgba, f.width, f.height));
    return f;
  }

  // The display comes first because it holds the GL context the others need. The two raw pointers
  // below belong to the scene and end with it.
  std::unique_ptr<Display> display;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Renderer> renderer;
  SceneObject* cameraObject = nullptr;
  Camera* camera = nullptr;
};

}  // namespace rendertest
