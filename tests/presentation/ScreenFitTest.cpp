// Screen fitting: the overlay's width-or-height weight from the design and screen aspects.
#include <gtest/gtest.h>

#include "core/CoreTestGame.h"
#include "platform/ui/CanvasScaler.h"
#include "presentation/ResolutionManager.h"

using coretest::TestGame;

namespace {
// Reads the fitting weight off the live canvas scaler after the design size or the screen size has
// changed. The table test calls ApplyAutoIosScale itself, while the last test only resizes and
// steps a frame, so there the manager has to notice the new size on its own.
unearth::ResolutionManager& Fit() { return *unearth::ResolutionManager::Instance(); }
float Weight() { return Fit().canvasScaler->MatchWidthOrHeight(); }
}  // namespace

struct FitCase {
  const char* name;
  float targetW, targetH;
  int screenW, screenH;
  float weight;
};

class ScreenFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFit, PicksWidthOnTallerScreensAndHeightOnWider) {
  const FitCase c = GetParam();
  TestGame g;
  Fit().targetWidth = c.targetW;
  Fit().targetHeight = c.targetH;
  g.App().SetScreenSize(c.screenW, c.screenH);
  Fit().ApplyAutoIosScale(true);
  EXPECT_EQ(Weight(), c.weight);
  // Switching the fit off must bring the weight back to 0, also in the cases where it was 1 just
  // before.
  Fit().ApplyAutoIosScale(false);
  EXPECT_EQ(Weight(), 0.0f);
}

// Width over height decides: 1080 x 1920 is 0.5625. A 1080 x 2340 screen is 0.46, narrower, so 0;
// 1536 x 2048 is 0.75, wider, so 1. Equal aspects give 0.
INSTANTIATE_TEST_SUITE_P(Table, ScreenFit,
                         ::testing::Values(FitCase{"tall_phone", 1080, 1920, 1080, 2340, 0.0f},
                                           FitCase{"tablet", 1080, 1920, 1536, 2048, 1.0f},
                                           FitCase{"same_aspect", 1080, 1920, 720, 1280, 0.0f},
                                           FitCase{"landscape_window", 720, 1280, 1280, 720, 1.0f},
                                           FitCase{"unset_width_is_16_9_on_tablet", 0, 1920, 1536, 2048, 1.0f},
                                           FitCase{"unset_height_is_16_9_on_tall", 1080, 0, 1080, 2340, 0.0f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenFit, FollowsAResizedWindow) {
  TestGame g;
  g.Frame();
  EXPECT_EQ(Weight(), 0.0f);  // 720 x 1280, the design aspect
  g.App().SetScreenSize(1200, 900);
  g.Frame();
  EXPECT_EQ(Weight(), 1.0f);
  g.App().SetScreenSize(600, 1400);
  g.Frame();
  EXPECT_EQ(Weight(), 0.0f);
}
