// The dig progress slider of the real scene: easing, pointer, fill and stars.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/CoreTestGame.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "presentation/MySlider.h"
#include "presentation/UiManager.h"

using coretest::TestGame;

namespace {

// Drives the slider of the real scene by setting its target and calling SetMySlider by hand, one
// call per easing step. Each call moves the eased value toward the target, and the fill, pointer
// and stars are then checked against that eased value rather than the target. The TestGame is
// built first in each test, since the slider is looked up through the live UiManager.
unearth::MySlider& Slider() { return *unearth::UiManager::Instance()->myslider; }

bool Lit(const platform::Ref<platform::SceneObject>& star) {
  return star->GetComponent<platform::UiImage>()->GetSprite() == Slider().percentStarOnImage;
}

}  // namespace

TEST(Slider, EasesAFifthOfTheGapAndLightsEachStarAtItsStep) {
  TestGame g;
  auto& s = Slider();
  ASSERT_EQ(s.LerpValue(), 0.0f);
  // If both sprites were the same, Lit would be true for a dark star too.
  ASSERT_NE(s.percentStarOnImage, s.percentStarOffImage);
  s.value = 1.0f;
  // Each step adds a fifth of the remaining gap: 0 + 0.2 * 1 = 0.2, then 0.2 + 0.2 * 0.8 = 0.36.
  const float expected[] = {0.2f, 0.36f, 0.488f, 0.5904f, 0.67232f, 0.737856f, 0.7902848f, 0.83222784f};
  for (int step = 1; step <= 8; ++step) {
    s.SetMySlider();
    EXPECT_NEAR(s.LerpValue(), expected[step - 1], 1e-5f);
    EXPECT_TRUE(Lit(s.percent20Star));
    // Step 3 stands at 0.488 and step 4 at 0.5904, so the 50 star lights on the fourth call;
    // likewise 0.790 and 0.832 put the 80 star on the eighth.
    EXPECT_EQ(Lit(s.percent50Star), step >= 4) << step;
    EXPECT_EQ(Lit(s.percent80Star), step >= 8) << step;
    auto* fill = s.fillGuage->GetComponent<platform::UiImage>();
    EXPECT_NEAR(fill->FillAmount(), s.LerpValue(), 1e-6f);
  }
}

TEST(Slider, PointerRunsFromTheLeftEndToTheRightEnd) {
  TestGame g;
  auto& s = Slider();
  auto* pointer = s.sliderPointer->GetComponent<platform::RectTransform>();
  const float barWidth = s.fillGuage->GetComponent<platform::RectTransform>()->RectSize().x;
  const float pointerWidth = pointer->RectSize().x;
  // With no room to travel, the position checks below would pass for a pointer that never moves.
  ASSERT_GT(barWidth, pointerWidth);
  s.value = 0.5f;
  for (int i = 0; i < 200; ++i) s.SetMySlider();
  EXPECT_NEAR(pointer->AnchoredPosition().x, 0.5f * (barWidth - pointerWidth), 0.01f);
  EXPECT_EQ(pointer->AnchoredPosition().y, s.sliderPointerYOffset);
  // Beyond 1 the pointer stays at the right end and the bar full.
  s.value = 1.7f;
  for (int i = 0; i < 200; ++i) s.SetMySlider();
  EXPECT_NEAR(pointer->AnchoredPosition().x, barWidth - pointerWidth, 1e-3f);
  EXPECT_EQ(s.fillGuage->GetComponent<platform::UiImage>()->FillAmount(), 1.0f);
  // Only the display is limited to the bar; the eased value itself follows the target past 1.
  EXPECT_GT(s.LerpValue(), 1.6f);
}

TEST(Slider, StarGoesDarkBelowItsValue) {
  TestGame g;
  auto& s = Slider();
  s.value = 0.9f;
  for (int i = 0; i < 100; ++i) s.SetMySlider();
  ASSERT_TRUE(Lit(s.percent80Star));
  s.value = 0.3f;
  for (int i = 0; i < 100; ++i) s.SetMySlider();
  EXPECT_TRUE(Lit(s.percent20Star));
  EXPECT_FALSE(Lit(s.percent50Star));
  EXPECT_FALSE(Lit(s.percent80Star));
}

TEST(Slider, NanOrInfinityNeverReachesTheShownValue) {
  TestGame g;
  auto& s = Slider();
  s.value = 0.5f;
  for (int i = 0; i < 50; ++i) s.SetMySlider();
  // Easing builds on the previous value, so a single NaN taken in would stay there for good.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    s.value = bad;
    s.SetMySlider();
    EXPECT_TRUE(std::isfinite(s.LerpValue()));
  }
  // A finite target afterwards must still be reached, so the bad values may not leave the slider
  // stuck.
  s.value = 0.25f;
  for (int i = 0; i < 100; ++i) s.SetMySlider();
  EXPECT_NEAR(s.LerpValue(), 0.25f, 1e-4f);
}
