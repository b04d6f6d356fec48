// One drawn frame of `ingame` mid-dig on the first stage: the strip, the slider and the
// crystal counter are where the layout puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/CoreTestGame.h"
#include "platform/display/Display.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInput.h"
#include "play/IngameControllManager.h"

using coretest::TestGame;
using unearth::GP;

namespace {

struct Rgb {
  int r, g, b;
};

int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class DrawnGame {
 public:
  DrawnGame() {
    platform::Display::Options o;
    o.headless = true;
    display_ = platform::Display::Create(o);
    game = std::make_unique<TestGame>();
    renderer_ = std::make_unique<platform::Renderer>();
    ui_ = std::make_unique<platform::UiRenderer>();
  }
  ~DrawnGame() {
    ui_.reset();
    renderer_.reset();
    game.reset();
    display_.reset();
  }
  void Draw() {
    display_->BeginFrame();
    platform::DrawFrameWithUi(*renderer_, *ui_, game->Scene(), display_->DrawableSize());
    EXPECT_EQ(renderer_->LastStats().glError, 0u) << "GL error after the " << renderer_->LastStats().glErrorPass << " pass";
    ASSERT_TRUE(display_->ReadPixels(rgba_, w_, h_));
  }
  int Width() const { return w_; }
  int Height() const { return h_; }
  // x from the left, y from the top.
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2]};
  }
  std::unique_ptr<TestGame> game;

 private:
  std::unique_ptr<platform::Display> display_;
  std::unique_ptr<platform::Renderer> renderer_;
  std::unique_ptr<platform::UiRenderer> ui_;
  std::vector<std::uint8_t> rgba_;
  int w_ = 0, h_ = 0;
};

}  // namespace

TEST(PlayScreenRender, IngameHasStripSliderAndCounterWhereTheLayoutPutsThem) {
  DrawnGame d;
  TestGame& g = *d.game;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Frames(70);  // the fade from black is over
  g.Flow().OnClickedGoInGameButton();
  ASSERT_EQ(g.Gp(), GP::ingame);
  // Hold still with the aim on the block's middle.
  auto* aim = unearth::IngameControllManager::Instance()->aim.get();
  aim->SetAnchoredPosition(platform::Vec2(360.0f, 640.0f));
  for (int f = 0; f < 40; ++f) {
    g.Scene().GetInput().BeginFrame(platform::PointerSample{true, platform::Vec2(300.0f, 300.0f)});
    platform::ProcessUiInput(g.Scene());
    g.Frame();
  }
  ASSERT_EQ(g.Gp(), GP::ingame);
  d.Draw();
  ASSERT_EQ(d.Width(), 720);
  ASSERT_EQ(d.Height(), 1280);

  // The strip's pale card at the top middle, sky at the top left corner beside it.
  const Rgb strip = d.At(200, 40);
  EXPECT_GT(strip.r, 215);
  EXPECT_GT(strip.g, 215);
  EXPECT_GT(strip.b, 215);
  EXPECT_GT(Distance(strip, d.At(40, 40)), 120);
  // The slider's bar under it, darker than the sky just above the bar.
  const Rgb bar = d.At(560, 168);
  EXPECT_LT(bar.r, 130);
  EXPECT_GT(Distance(bar, d.At(560, 143)), 100);
  // The crystal counter's dark pill at the top left, sky to its right.
  const Rgb counter = d.At(100, 262);
  EXPECT_LT(counter.r, 110);
  EXPECT_LT(counter.g, 110);
  EXPECT_GT(Distance(counter, d.At(300, 280)), 150);
  // The settings button's white disc at the top right.
  const Rgb gear = d.At(611, 288);
  EXPECT_GT(gear.r + gear.g + gear.b, 3 * 215);
}
