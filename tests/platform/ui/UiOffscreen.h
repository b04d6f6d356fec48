// An offscreen display and the game's renderer, for pixel checks of drawn UI. Pixels
// are addressed as the UI places them: x from the left, y from the bottom.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Scene.h"
#include "platform/display/Display.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiRenderer.h"

namespace uitest {

using namespace platform;

struct Px {
  int r = 0, g = 0, b = 0;
};

class UiFrame {
 public:
  std::vector<std::uint8_t> rgba;  // rows from the top
  int width = 0, height = 0;
  Px At(int x, int yFromBottom) const {
    const int row = height - 1 - yFromBottom;
    const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return Px{rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // Pixels of the box [x0, x1) x [y0, y1) near the colour.
  int Count(int x0, int y0, int x1, int y1, Px c, int tolerance = 16) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Px p = At(x, y);
        if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance)
          ++n;
      }
    return n;
  }
};

inline ::testing::AssertionResult Looks(const Px& p, const Px& want, int tolerance = 16) {
  if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance && std::abs(p.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

// One offscreen display for the whole test process, resized per case, as the game
// keeps one for its whole run. Closing it would unload the GL driver, whose own
// allocations the leak checker could then no longer tell from ours.
inline Display& SharedDisplay() {
  static Display* display = [] {
    Display::Options o;
    o.headless = true;
    return Display::Create(o).release();
  }();
  return *display;
}

class UiOffscreen {
 public:
  UiOffscreen(int w, int h) : display(&SharedDisplay()) {
    display->Resize(Vec2i(w, h));
    scene = std::make_unique<Scene>();
    scene->App().SetScreenSize(w, h);
    renderer = std::make_unique<Renderer>();
    ui = std::make_unique<UiRenderer>();
  }
  ~UiOffscreen() {
    // GL objects go while their context still exists.
    ui.reset();
    renderer.reset();
    scene.reset();
  }
  UiFrame Draw() {
    display->BeginFrame();
    DrawFrameWithUi(*renderer, *ui, *scene, display->DrawableSize());
    EXPECT_EQ(renderer->LastStats().glError, 0u) << "GL error after the " << renderer->LastStats().glErrorPass << " pass";
    UiFrame f;
    EXPECT_TRUE(display->ReadPixels(f.rgba, f.width, f.height));
    return f;
  }

  Display* display;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<UiRenderer> ui;
};

}  // namespace uitest
