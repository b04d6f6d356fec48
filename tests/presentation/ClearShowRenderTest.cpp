// One drawn frame of the clear show half a second into the fireworks: the fireworks are
// seen over everything behind them (the film included) in strong colours, and the
// compliment picture is drawn in its own rect and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/CoreTestGame.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/display/Display.h"
#include "platform/render/ParticlePlayer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiRenderer.h"
#include "platform/ui/RectTransform.h"
#include "presentation/CompliementManager.h"
#include "presentation/ParticleManager.h"
#include "presentation/UiManager.h"

using coretest::TestGame;
using unearth::GP;

namespace {

// Draws one halted scene three times and compares the results pixel by pixel: complete, then
// without the firework, then without the compliment picture as well. Each Frame draws and reads
// the pixels back in its constructor, and the game is not stepped between the three, so a pixel
// that differs is put down to the object just switched off. The helpers below turn two pixels into
// a colour distance and one pixel into a saturation, and the test counts pixels past fixed
// thresholds.
class Frame {
 public:
  Frame(platform::Display& display, platform::Renderer& renderer, platform::UiRenderer& ui, platform::Scene& scene) {
    display.BeginFrame();
    platform::DrawFrameWithUi(renderer, ui, scene, display.DrawableSize());
    EXPECT_EQ(renderer.LastStats().glError, 0u) << "GL error after the " << renderer.LastStats().glErrorPass << " pass";
    // An ASSERT cannot stand in a constructor because it returns, so the outcome is kept for the
    // test to check.
    ok = display.ReadPixels(rgba_, w, h);
  }
  // x from the left, y from the top.
  const std::uint8_t* At(int x, int y) const {
    // Four bytes a pixel, row after row: with w = 720, pixel (2, 1) starts at byte (720 + 2) * 4 =
    // 2888. x and y must lie inside w and h.
    return &rgba_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
  }
  bool ok = false;
  int w = 0, h = 0;

 private:
  std::vector<std::uint8_t> rgba_;
};

// Runs from 0 to 765 and ignores alpha: (200, 100, 50) against (180, 130, 50) gives 20 + 30 + 0 =
// 50.
int Difference(const std::uint8_t* a, const std::uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}
// (250, 80, 40) gives 210, while white and every grey give 0; that tells a coloured spark from a
// washed-out one.
int Saturation(const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}); }

}  // namespace

TEST(ClearShowRender, FireworksShowInStrongColoursAndThePictureStaysInItsRect) {
  platform::Display::Options o;
  o.headless = true;
  auto display = platform::Display::Create(o);
  auto game = std::make_unique<TestGame>();
  auto renderer = std::make_unique<platform::Renderer>();
  auto uiRenderer = std::make_unique<platform::UiRenderer>();
  TestGame& g = *game;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Flow().OnClickedGoInGameButton();
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.HoldIngame();
  g.Flow().GameProgressionChange(GP::Clear);
  auto* ui = unearth::UiManager::Instance();
  // Gives up after 200 frames, so a show that never starts fails the next check instead of looping
  // forever.
  for (int i = 0; i < 200 && !ui->worldCanvasBacklight1->ActiveSelf(); ++i) g.Frame();
  ASSERT_TRUE(ui->worldCanvasBacklight1->ActiveSelf()) << "the fireworks went off";
  g.Frames(30);

  const Frame all(*display, *renderer, *uiRenderer, g.Scene());
  ASSERT_TRUE(all.ok);
  // The same frame without the fireworks.
  const std::string& firework = unearth::ParticleManager::Instance()->fireWorkTemplate->Name();
  std::vector<platform::SceneObject*> fireworks;
  // Keeps only a player on a parentless object, so players nested in the copy do not count as
  // further fireworks.
  for (auto* p : platform::ParticlePlayer::AllIn(g.Scene()))
    if (!p->Object().Parent() && p->Object().Name() == firework) fireworks.push_back(&p->Object());
  ASSERT_EQ(fireworks.size(), 1u);
  fireworks[0]->SetActive(false);
  const Frame bare(*display, *renderer, *uiRenderer, g.Scene());
  int changed = 0, strong = 0;
  for (int y = 0; y < all.h; ++y)
    for (int x = 0; x < all.w; ++x)
      if (Difference(all.At(x, y), bare.At(x, y)) > 60) {
        ++changed;
        if (Saturation(all.At(x, y)) > 90) ++strong;
      }
  const int pixels = all.w * all.h;
  EXPECT_GT(changed, pixels / 50) << "the fireworks cover a good part of the screen";
  EXPECT_GT(strong, changed / 3) << "in strong colours, not washed out over the film";

  // The same frame without the compliment picture: only its rect changes.
  auto* compliments = unearth::CompliementManager::Instance();
  ASSERT_TRUE(compliments->nowComlimentImage);
  const platform::Bounds rect = compliments->nowComlimentImage->GetComponent<platform::RectTransform>()->ScreenRect();
  compliments->nowComlimentImage->SetActive(false);
  // Compared with `bare`, not `all`: the firework stays off in both, so it cannot hide a change in
  // the picture.
  const Frame plain(*display, *renderer, *uiRenderer, g.Scene());
  int inside = 0, insideChanged = 0, outsideChanged = 0;
  for (int y = 0; y < all.h; ++y)
    for (int x = 0; x < all.w; ++x) {
      // Rows count from the top but the rect from the bottom, so y is flipped at the pixel's
      // centre: with h = 1280, row 0 gives 1279.5 and row 1279 gives 0.5.
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(all.h - y) - 0.5f;
      const bool in = px >= rect.min.x - 2 && px <= rect.max.x + 2 && py >= rect.min.y - 2 && py <= rect.max.y + 2;
      const bool differs = Difference(bare.At(x, y), plain.At(x, y)) > 30;
      if (in) {
        ++inside;
        if (differs) ++insideChanged;
      } else if (differs) {
        ++outsideChanged;
      }
    }
  ASSERT_GT(inside, 0);
  EXPECT_GT(insideChanged, inside * 2 / 5) << "the picture fills much of its rect";
  EXPECT_EQ(outsideChanged, 0) << "and draws nowhere else";
  EXPECT_GT(rect.min.y, 0.0f) << "it lies on screen";
  EXPECT_LT(rect.max.x, static_cast<float>(all.w) + 1.0f);

  // The reverse of the order of creation, as the destructors would do after an early ASSERT; the
  // display outlives both renderers.
  uiRenderer.reset();
  renderer.reset();
  game.reset();
  display.reset();
}
