// The black fades of EffectManager on the real scene's panel.
#include <gtest/gtest.h>

#include "CoreTestGame.h"
#include "platform/ui/UiImage.h"
#include "presentation/EffectManager.h"

using coretest::TestGame;
using unearth::EffectManager;

namespace {

struct FadeRun {
  std::vector<int> alphas;  // panel alpha after the first step and after each frame while shown
  int frames = 0;           // frames until the panel was hidden
  int finalAlpha = -1;
};

FadeRun RunFade(TestGame& g, bool toBlack, float dt) {
  auto* effects = EffectManager::Instance();
  platform::UiImage* panel = effects->blackPanelOnCanvas.get();
  FadeRun run;
  // Let the flow's own fades finish first: at small stage 0 it then waits, panel hidden.
  EXPECT_TRUE(g.RunUntil(unearth::GP::SpawnPerformanceComplete));
  for (int i = 0; i < 200 && panel->Object().ActiveSelf(); ++i) g.Frame();
  EXPECT_FALSE(panel->Object().ActiveSelf());
  // Start in a frame, as the game does: the first step reads that frame's time.
  g.Frame(dt);
  if (toBlack)
    effects->BlackIn();
  else
    effects->BlackOut();
  while (panel->Object().ActiveSelf() && run.frames < 1000) {
    run.alphas.push_back(panel->Color().a);
    g.Frame(dt);
    ++run.frames;
  }
  run.finalAlpha = panel->Color().a;
  return run;
}

}  // namespace

TEST(Fade, ToBlackTakesHalfASecond) {
  TestGame g;
  FadeRun run = RunFade(g, true, coretest::kDt);
  EXPECT_EQ(run.frames, 29);
  ASSERT_FALSE(run.alphas.empty());
  EXPECT_EQ(run.alphas.front(), 8);  // 255 * 2/60, fraction dropped
  EXPECT_TRUE(std::is_sorted(run.alphas.begin(), run.alphas.end()));
  EXPECT_EQ(run.finalAlpha, 255);
}

TEST(Fade, FromBlackTakesOneSecond) {
  TestGame g;
  FadeRun run = RunFade(g, false, coretest::kDt);
  EXPECT_EQ(run.frames, 60);
  ASSERT_FALSE(run.alphas.empty());
  EXPECT_EQ(run.alphas.front(), 250);  // 255 - 255/60, fraction dropped
  EXPECT_TRUE(std::is_sorted(run.alphas.rbegin(), run.alphas.rend()));
  EXPECT_EQ(run.finalAlpha, 0);
}

TEST(Fade, LongFramesEndTheFadeInOneStep) {
  struct Case {
    bool toBlack;
    float dt;
    int frames;
  };
  for (Case c : {Case{true, 0.51f, 0}, Case{true, 0.49f, 1}, Case{false, 1.01f, 0}, Case{false, 0.99f, 1}}) {
    SCOPED_TRACE(std::string(c.toBlack ? "to black " : "from black ") + std::to_string(c.dt));
    TestGame g;
    FadeRun run = RunFade(g, c.toBlack, c.dt);
    EXPECT_EQ(run.frames, c.frames);
    EXPECT_EQ(run.finalAlpha, c.toBlack ? 255 : 0);
  }
}
