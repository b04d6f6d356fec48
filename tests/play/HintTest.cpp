// The first-stage hint: shown in play on a save that has not learned it, animated over
// the aim, hidden while the finger is down, learned after a few cubes, never again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PlayTestGame.h"
#include "play/HintManager.h"
#include "platform/ui/UiText.h"

using namespace playtest;
using unearth::GP;
using unearth::HintManager;

namespace {

HintManager& Hint() { return *HintManager::Instance(); }
// Asks the whole hierarchy, so a hand under a hidden parent counts as hidden too.
bool HandShown() { return Hint().hand->Object().ActiveInHierarchy(); }

}  // namespace

TEST(Hint, ANewSaveMeetsItInPlayAndNotBefore) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Frames(5);
  EXPECT_FALSE(HandShown()) << "TAP TO DIG comes first";
  StartOnTestBlock(g);
  // A frame with the pointer up lets the hint update on the new state before it is checked.
  PointerFrame(g, false, Vec2(0.0f));
  EXPECT_TRUE(HandShown());
  EXPECT_TRUE(Hint().caption->Object().ActiveInHierarchy());
  EXPECT_EQ(CountEvents(g, "hint"), 1);
}

TEST(Hint, HandDragsThenHoldsOverTheAimAndCaptionsEachMove) {
  TestGame g;
  StartOnTestBlock(g);
  const Vec2 aim = Controller().aim->AnchoredPosition();
  // The limits start far outside the screen, so the first drag frame replaces both of them.
  float minX = 1e9f, maxX = -1e9f, minScale = 1.0f;
  bool sawDrag = false, sawHold = false;
  // Adding 0.5 rounds to the nearest frame: a product of 179.99 gives 180, where a plain cast
  // would give 179 and cut the cycle short.
  const int cycle = static_cast<int>(Hint().cycleSeconds * 60.0f + 0.5f);
  for (int f = 0; f < cycle; ++f) {
    PointerFrame(g, false, Vec2(0.0f));
    const Vec2 p = Hint().hand->AnchoredPosition();
    const float scale = Hint().hand->Object().LocalScale().x;
    if (Hint().ShowsHold()) {
      sawHold = true;
      EXPECT_EQ(Hint().caption->text, Hint().holdText);
      // Only x is compared, since the hand sits below the aim and its y differs.
      EXPECT_FLOAT_EQ(p.x, aim.x) << "holding stays put";
      minScale = std::min(minScale, scale);
    } else {
      sawDrag = true;
      EXPECT_EQ(Hint().caption->text, Hint().dragText);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
    }
    EXPECT_LT(p.y, aim.y) << "the fingertip stays just under the aim";
  }
  EXPECT_TRUE(sawDrag && sawHold);
  EXPECT_LT(minX, aim.x - 40.0f);
  EXPECT_GT(maxX, aim.x + 40.0f);
  EXPECT_LT(minScale, 0.95f) << "the hold presses in";
}

TEST(Hint, HidesWhileTheFingerIsDownAndIsLearnedAfterAFewCubesForGood) {
  // Declared outside the inner block so that the saved value outlives the first game, which is
  // destroyed before the second one starts.
  int learned = -1;
  {
    TestGame g;
    // Eight a side gives 512 cubes instead of the default 216, leaving more to dig for the
    // repeated presses.
    StartOnTestBlock(g, 8);
    const Vec2 finger(300.0f, 300.0f);
    PointerFrame(g, true, finger);
    EXPECT_FALSE(HandShown());
    PointerFrame(g, false, finger);
    EXPECT_TRUE(HandShown()) << "back once the finger is up";
    // Dig with short presses until the count is reached.
    for (int press = 0; press < 60 && !Hint().Learned(); ++press) {
      // Each press holds for six frames, and its start shifts by 6 pixels, from 0 to 36 and round
      // again, so the presses don't all land on one spot. The limit of 60 presses ends the loop if
      // the hint is never learned.
      for (int f = 0; f < 6; ++f) PointerFrame(g, true, finger + Vec2(static_cast<float>(press % 7) * 6.0f, 0.0f));
      PointerFrame(g, false, finger);
    }
    ASSERT_TRUE(Hint().Learned());
    EXPECT_GE(Controller().TotalDugCount(), Hint().cubesToLearn);
    EXPECT_FALSE(HandShown());
    for (int f = 0; f < 30; ++f) PointerFrame(g, false, finger);
    EXPECT_FALSE(HandShown()) << "never returns once learned";
    int learnedEvents = 0;
    for (const auto& j : g.Trace())
      if (j["event"] == "hint" && j["step"] == "learned") {
        ++learnedEvents;
        EXPECT_GE(j["cubes"].get<int>(), Hint().cubesToLearn);
      }
    EXPECT_EQ(learnedEvents, 1);
    // Read while the first game still exists. The default of 0 makes a missing key fail the check
    // below.
    learned = g.Prefs().Get(HintManager::kHintLearned, 0);
  }
  ASSERT_EQ(learned, 1);
  // Only this one key is carried over, so nothing else from the first game can keep the hint away.
  TestGame again({{HintManager::kHintLearned, learned}});
  StartOnTestBlock(again);
  for (int f = 0; f < 30; ++f) PointerFrame(again, false, Vec2(0.0f));
  EXPECT_FALSE(HandShown());
  EXPECT_EQ(CountEvents(again, "hint"), 0);
}
