// What the UI passes send to GL, read without GL: which elements are drawn, in which
// pass and order, and in how few draw calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/ui/UiFontLibrary.h"
#include "platform/ui/UiRenderer.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using namespace platform;
using namespace uitest;

// The red channel of each drawn image, in order (every image here is one quad of six
// vertices): images are told apart by their colour.
std::vector<int> ImageOrder(const UiDrawList& list) {
  std::vector<int> out;
  const auto& v = list.Vertices();
  for (std::size_t i = 0; i < v.size(); i += 6)
    if (v[i].mode == 0.0f) out.push_back(v[i].color.r);
  return out;
}

TEST(UiDrawList, OnlyActiveVisibleElementsAreDrawnInTheirPass) {
  Scene scene;
  SceneObject* screen = &MakeCanvas(scene, CanvasMode::ScreenPixels)->Object();
  Canvas* world = MakeCanvas(scene, CanvasMode::World, 0.0f, 0, "Film");
  UiImage* shown = MakeImage(screen, {}, Rgba8{10, 0, 0, 255});
  MakeImage(screen, {}, Rgba8{20, 0, 0, 0});  // fully transparent: nothing to draw
  UiImage* hidden = MakeImage(screen, {}, Rgba8{30, 0, 0, 255});
  hidden->Object().SetActive(false);
  UiImage* emptied = MakeImage(screen, {}, Rgba8{40, 0, 0, 255});
  emptied->fillMethod = FillMethod::Horizontal;
  emptied->SetFillAmount(0.0f);
  MakeImage(&world->Object(), {}, Rgba8{50, 0, 0, 255});

  UiRenderer renderer;
  UiDrawList screenList, worldList;
  renderer.BuildScreen(scene, screenList);
  renderer.BuildWorld(scene, worldList);
  EXPECT_EQ(ImageOrder(screenList), std::vector<int>{10});
  EXPECT_EQ(ImageOrder(worldList), std::vector<int>{50});
  // World vertices are in world units around the canvas object; screen ones in pixels.
  for (const UiVertex& v : worldList.Vertices()) EXPECT_NEAR(std::abs(v.position.x), 0.5f, 1e-4f);
  for (const UiVertex& v : screenList.Vertices()) EXPECT_NEAR(std::abs(v.position.x - 360.0f), 50.0f, 1e-3f);

  // A canvas switched off takes its whole tree with it.
  screen->SetActive(false);
  UiDrawList none;
  renderer.BuildScreen(scene, none);
  EXPECT_TRUE(none.Empty());
  EXPECT_TRUE(shown->Object().ActiveSelf());
}

TEST(UiDrawList, ImagesAndTextsShareAFewDrawCalls) {
  SetUiFontDirectory(UiTestFontDirectory());
  Scene scene;
  SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenScaled, 0.0f)->Object();
  // A strip of 30 plain marks, then 10 labelled buttons.
  for (int i = 0; i < 30; ++i) MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {i * 20.0f, 40}, {16, 16}}, Rgba8{});
  for (int i = 0; i < 10; ++i) {
    UiImage* b = MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {20, 200 + i * 90.0f}, {300, 80}}, Rgba8{});
    b->Object().AddComponent<UiButton>();
    auto* label = MakeElement(&b->Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})->Object().AddComponent<UiText>();
    label->text = "Button " + std::to_string(i);
  }
  UiRenderer renderer;
  UiDrawList list;
  renderer.BuildScreen(scene, list);
  // The marks and the first button are one call; from the first label on, buttons
  // are drawn from the glyph page too, so the rest is one more.
  EXPECT_EQ(list.Commands().size(), 2u);
  EXPECT_EQ(list.Commands().front().count, 31u * 6u);
  std::size_t total = 0;
  for (const UiDrawCommand& c : list.Commands()) total += c.count;
  EXPECT_EQ(total, list.Vertices().size());
  SetUiFontDirectory("");
}

TEST(UiDrawList, ShadowGoesBehindTheTextAndMovesWithTheScale) {
  SetUiFontDirectory(UiTestFontDirectory());
  Scene scene;
  scene.App().SetScreenSize(1080, 2340);  // scale 1.5
  SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenScaled, 0.0f)->Object();
  auto* text = MakeElement(root, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})->Object().AddComponent<UiText>();
  text->text = "Hi";
  text->shadowOffset = Vec2(4, -2);
  text->shadowColor = Rgba8{1, 2, 3, 200};
  UiRenderer renderer;
  UiDrawList list;
  renderer.BuildScreen(scene, list);
  const auto& v = list.Vertices();
  ASSERT_EQ(v.size(), 2u * 2u * 6u);  // two glyphs, each shadow then text
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(v[i].color, (Rgba8{1, 2, 3, 200}));
    EXPECT_EQ(v[i + 12].color, text->color);
    EXPECT_NEAR(v[i].position.x - v[i + 12].position.x, 6.0f, 1e-3f);
    EXPECT_NEAR(v[i].position.y - v[i + 12].position.y, -3.0f, 1e-3f);
  }
  SetUiFontDirectory("");
}

TEST(UiDrawList, MissingBuildFontsFallBackToTheSystemFaces) {
  SetUiFontDirectory("/nonexistent/fonts");
  Scene scene;
  SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenPixels)->Object();
  auto* text = MakeElement(root, {})->Object().AddComponent<UiText>();
  text->text = "still here";
  std::vector<std::string> logged;
  scene.App().SetQuiet(true);
  scene.App().logSinks.push_back([&](LogLevel, const std::string& m) { logged.push_back(m); });
  UiRenderer renderer;
  UiDrawList list;
  renderer.BuildScreen(scene, list);
  EXPECT_EQ(list.Vertices().size(), 9u * 6u);  // every letter but the space
  EXPECT_TRUE(logged.empty());
  SetUiFontDirectory("");
}

}  // namespace
