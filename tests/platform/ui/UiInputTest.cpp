// Buttons driven by a scripted pointer through whole frames, as the frame loop runs
// them: poll, then the UI's share of the pointer, then the game's ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UiInput.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using namespace platform;
using namespace uitest;

struct Step {
  bool held;
  Vec2 at;
};

// A component that digs when the pointer is held and not claimed by the UI, the way
// game code reads the pointer.
class Digger : public Component {
 public:
  int digs = 0;
  void Tick() override {
    const Input& in = GetScene().GetInput();
    if (in.PointerHeld() && !in.PointerOnUi()) ++digs;
  }
};

class UiInputTest : public ::testing::Test {
 protected:
  UiInputTest() {
    scene.App().SetScreenSize(1080, 2340);  // scale 1.5 by width
    canvas = MakeCanvas(scene, CanvasMode::ScreenScaled, 0.0f);
    digger = scene.CreateObject("game")->AddComponent<Digger>();
  }

  // A button of canvas rect (x0, y0)-(x1, y1) in canvas units from the bottom left.
  UiButton* MakeButton(SceneObject* parent, Vec2 pos, Vec2 size, const std::string& name) {
    RectTransform* rt = MakeElement(parent, {{0, 0}, {0, 0}, {0, 0}, pos, size}, name);
    auto* b = rt->Object().AddComponent<UiButton>();
    b->onClick = [this, name]() { clicks.push_back(name); };
    return b;
  }

  void Frame(bool held, Vec2 screenPx) {
    scene.RunFrame(1.0f / 60.0f, {[&]() {
                                    scene.GetInput().BeginFrame(PointerSample{held, screenPx});
                                    ProcessUiInput(scene);
                                  },
                                  nullptr});
  }
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) Frame(s.held, s.at);
  }

  Scene scene;
  Canvas* canvas = nullptr;
  Digger* digger = nullptr;
  std::vector<std::string> clicks;
};

// Canvas (100, 100)-(300, 200) is screen (150, 150)-(450, 300) at scale 1.5.
constexpr Vec2 kInside{300, 220}, kInside2{160, 290}, kOutside{600, 600}, kJustOutside{455, 220};

TEST_F(UiInputTest, FiresOnReleaseOverTheButtonOnly) {
  UiButton* b = MakeButton(&canvas->Object(), {100, 100}, {200, 100}, "ok");
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool fires;
  } cases[] = {
      {"tap", {{true, kInside}, {false, kInside}}, true},
      {"press, move within, release", {{true, kInside}, {true, kInside2}, {false, kInside2}}, true},
      {"press, release outside", {{true, kInside}, {true, kOutside}, {false, kOutside}}, false},
      {"release just past the edge", {{true, kInside}, {false, kJustOutside}}, false},
      {"off and back on", {{true, kInside}, {true, kOutside}, {true, kInside}, {false, kInside}}, true},
      {"press outside, release over it", {{true, kOutside}, {true, kInside}, {false, kInside}}, false},
      {"hover without a press", {{false, kInside}, {false, kInside2}}, false},
  };
  for (const Case& c : cases) {
    clicks.clear();
    Frame(false, kOutside);
    Run(c.steps);
    Frame(false, kOutside);
    EXPECT_EQ(clicks.size(), c.fires ? 1u : 0u) << c.what;
    EXPECT_FALSE(b->IsPressed()) << c.what;
  }
}

TEST_F(UiInputTest, PressOnAButtonIsClaimedSoTheGameDoesNotDig) {
  MakeButton(&canvas->Object(), {100, 100}, {200, 100}, "ok");
  Run({{true, kInside}, {true, kOutside}, {true, kOutside}});
  EXPECT_TRUE(scene.GetInput().PointerOnUi());
  EXPECT_EQ(digger->digs, 0);  // even once dragged off the button
  Run({{false, kOutside}, {true, kOutside}, {true, kInside}});
  // A press that began on the game stays the game's, whatever it passes over.
  EXPECT_FALSE(scene.GetInput().PointerOnUi());
  EXPECT_EQ(digger->digs, 2);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(UiInputTest, PressedLookFollowsThePointerAndScalesTheButton) {
  UiButton* b = MakeButton(&canvas->Object(), {100, 100}, {200, 100}, "ok");
  b->pressedScale = 0.5f;
  Frame(true, kInside);
  EXPECT_TRUE(b->IsPressed());
  // Hit tests use the rect as laid out, not the shrunk pressed look: a release near the
  // edge of the real rect still fires.
  Frame(true, Vec2(445, 295));
  EXPECT_TRUE(b->IsPressed());
  Frame(true, kOutside);
  EXPECT_FALSE(b->IsPressed());
  Frame(true, Vec2(445, 295));
  EXPECT_TRUE(b->IsPressed());
  Frame(false, Vec2(445, 295));
  EXPECT_FALSE(b->IsPressed());
  EXPECT_EQ(clicks, std::vector<std::string>{"ok"});
}

TEST_F(UiInputTest, TopmostButtonTakesThePressAndHiddenOnesNone) {
  SceneObject* root = &canvas->Object();
  MakeButton(root, {100, 100}, {200, 100}, "under");
  UiButton* over = MakeButton(root, {150, 100}, {200, 100}, "over");
  // A canvas of a higher sort order draws, and so takes presses, on top.
  Canvas* popup = MakeCanvas(scene, CanvasMode::ScreenScaled, 0.0f, 5, "Popup");
  UiButton* popped = MakeButton(&popup->Object(), {0, 0}, {140, 160}, "popup");

  Run({{true, Vec2(215, 270)}, {false, Vec2(215, 270)}});   // only "under" there
  Run({{true, Vec2(400, 200)}, {false, Vec2(400, 200)}});   // both: "over" is drawn later
  Run({{true, Vec2(160, 200)}, {false, Vec2(160, 200)}});   // the popup covers (0, 0)-(210, 240)
  popped->Object().SetActive(false);
  Run({{true, Vec2(160, 200)}, {false, Vec2(160, 200)}});
  over->interactable = false;
  // A disabled button still covers what is under it, and keeps the game out.
  Run({{true, Vec2(400, 200)}, {false, Vec2(400, 200)}});
  EXPECT_EQ(clicks, (std::vector<std::string>{"under", "over", "popup", "under"}));
  EXPECT_EQ(digger->digs, 0);
}

TEST_F(UiInputTest, ButtonMadeUnusableDuringThePressDoesNotFire) {
  struct Case {
    const char* what;
    void (*change)(UiButton*);
  } cases[] = {
      {"deactivated", [](UiButton* b) { b->Object().SetActive(false); }},
      {"made not interactable", [](UiButton* b) { b->interactable = false; }},
      {"destroyed", [](UiButton* b) { b->GetScene().Destroy(&b->Object()); }},
  };
  for (const Case& c : cases) {
    clicks.clear();
    UiButton* b = MakeButton(&canvas->Object(), {100, 100}, {200, 100}, "ok");
    const Ref<SceneObject> made(&b->Object());
    Frame(true, kInside);
    c.change(b);
    Frame(true, kInside);
    Frame(false, kInside);
    EXPECT_TRUE(clicks.empty()) << c.what;
    if (made) scene.Destroy(made.get());
    Frame(false, kOutside);
  }
}

TEST_F(UiInputTest, IconOnAButtonPassesThePressToTheButton) {
  UiButton* b = MakeButton(&canvas->Object(), {100, 100}, {200, 100}, "gear");
  UiImage* icon = MakeImage(&b->Object(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60}}, Rgba8{});
  icon->blocksPointer = true;
  Run({{true, kInside}, {false, kInside}});
  EXPECT_EQ(clicks, std::vector<std::string>{"gear"});
}

TEST_F(UiInputTest, BlockingPanelKeepsPressesFromButtonsBelowAndFromTheGame) {
  MakeButton(&canvas->Object(), {100, 100}, {200, 100}, "below");
  Canvas* overlay = MakeCanvas(scene, CanvasMode::ScreenScaled, 0.0f, 3, "Overlay");
  UiImage* panel = MakeImage(&overlay->Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, Rgba8{0, 0, 0, 128});
  // Drawn but not blocking: presses go through, as for any decoration.
  Run({{true, kInside}, {false, kInside}});
  EXPECT_EQ(clicks.size(), 1u);
  panel->blocksPointer = true;
  Run({{true, kInside}, {false, kInside}, {true, kOutside}, {true, kOutside}, {false, kOutside}});
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(digger->digs, 0);
  // A canvas whose own object carries the blocking picture does the same.
  panel->blocksPointer = false;
  Canvas* veil = MakeCanvas(scene, CanvasMode::ScreenPixels, 0.0f, 4, "Veil");
  veil->Object().AddComponent<UiImage>()->blocksPointer = true;
  Run({{true, kInside}, {false, kInside}, {true, kOutside}, {false, kOutside}});
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(digger->digs, 0);
  veil->Object().SetActive(false);
  Run({{true, kInside}, {false, kInside}, {true, kOutside}, {false, kOutside}});
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_EQ(digger->digs, 1);
}

TEST_F(UiInputTest, PixelCanvasButtonsHitTestInScreenPixels) {
  Canvas* pixels = MakeCanvas(scene, CanvasMode::ScreenPixels, 0.0f, 1, "Pixels");
  MakeButton(&pixels->Object(), {900, 2000}, {100, 100}, "corner");
  Run({{true, Vec2(950, 2050)}, {false, Vec2(950, 2050)}});
  Run({{true, Vec2(850, 2050)}, {false, Vec2(850, 2050)}});
  EXPECT_EQ(clicks, std::vector<std::string>{"corner"});
}

TEST_F(UiInputTest, HitTestFollowsARunTimeChangeOfMatchWeight) {
  MakeButton(&canvas->Object(), {600, 100}, {100, 100}, "right");
  // By width (scale 1.5) the button spans screen x 900..1050; by height (scale
  // 1.828) it spans 1096..1279, off this screen's right edge.
  EXPECT_NE(UiButtonAt(scene, Vec2(1000, 200)), nullptr);
  canvas->Object().GetComponent<CanvasScaler>()->SetMatchWidthOrHeight(1.0f);
  EXPECT_EQ(UiButtonAt(scene, Vec2(1000, 200)), nullptr);
}

}  // namespace
