// Screen presets, the stage strip and the crystal counter of the real scene.
#include <gtest/gtest.h>

#include "core/CoreTestGame.h"
#include "core/DataController.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/MySlider.h"
#include "presentation/UiManager.h"
#include "stages/StageManager.h"

using coretest::TestGame;
using unearth::GP;

namespace {

// Fetches the manager anew on each call, so it is the one of the TestGame then running. Instance()
// is dereferenced unchecked, so build a TestGame first.
unearth::UiManager& Ui() { return *unearth::UiManager::Instance(); }

// Asks the image's own object alone, which is why the tests check the strip's parent,
// stageStackParent, separately.
bool Shown(const platform::Ref<platform::UiImage>& i) { return i->Object().ActiveSelf(); }

// Marks shown, as a string: "c" a cleared stage, "n" the current one, "-" neither.
std::string Marks() {
  const auto& s = Ui().stageProUI;
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) {
    const bool c = Shown(s.clearStageCheckUi[i]), n = Shown(s.nowStageCheckUi[i]);
    // A stage marked both cleared and current gives '!', which no expected string contains, so
    // overlapping marks fail the comparison.
    out += c && n ? '!' : c ? 'c' : n ? 'n' : '-';
  }
  // Two fixed places follow the four stage marks, so the string has six characters: fifth the boss
  // picture, sixth its alarm.
  out += Shown(s.bossStageUi) ? 'B' : '-';
  out += Shown(s.bossAlarm) ? 'A' : '-';
  return out;
}

void SetStage(platform::Vec2i v) { unearth::DataController::Instance()->SetRecentStageV2i(v); }

}  // namespace

// The test never calls UiChange itself: the game's own run up to this state has to have drawn the
// screen.
TEST(ScreenPreset, FirstStageShowsTheStartPanelAndStrip) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  auto& ui = Ui();
  EXPECT_TRUE(Shown(ui.smallStage0mainPanel));
  EXPECT_TRUE(ui.stageProUI.stageStackParent->ActiveSelf());
  EXPECT_EQ(ui.stageProUI.StageText->Text(), "STAGE 1");
  EXPECT_EQ(Marks(), "n-----");
  EXPECT_FALSE(ui.myslider->Object().ActiveSelf());
}

// One row: the saved stage and the state passed to UiChange, then what must show. title and marks
// are compared only when stripShown is true.
struct StripCase {
  platform::Vec2i stage;
  GP gp;
  bool stripShown;
  const char* title;
  const char* marks;
};

class StageStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(StageStrip, UiChangeDrawsTheStripOfTheSavedStage) {
  const StripCase c = GetParam();
  TestGame g;
  g.Frames(3);
  // The stage is saved before UiChange because the strip is drawn during that call; no frame runs
  // before the checks.
  SetStage(c.stage);
  Ui().UiChange(c.gp);
  EXPECT_EQ(Ui().stageProUI.stageStackParent->ActiveSelf(), c.stripShown);
  EXPECT_FALSE(Shown(Ui().smallStage0mainPanel));
  if (c.stripShown) {
    EXPECT_EQ(Ui().stageProUI.StageText->Text(), c.title);
    EXPECT_EQ(Marks(), c.marks);
  }
}

// In stage, x counts from 0 and the title shows x + 1; y is how many marks are cleared. {2, 3}
// gives "STAGE 3", three 'c' and the fourth mark current. At y = 4 the boss picture and alarm join
// four cleared marks. Out of range, 9 shows four cleared marks without the boss, and -2 shows
// none.
INSTANTIATE_TEST_SUITE_P(Table, StageStrip,
                         ::testing::Values(StripCase{{2, 3}, GP::SpawnPerformanceComplete, false, "", ""},
                                           StripCase{{2, 3}, GP::ingame, true, "STAGE 3", "cccn--"},
                                           StripCase{{2, 4}, GP::ingame, true, "STAGE 3", "ccccBA"},
                                           StripCase{{2, 2}, GP::ClearPerformancing, true, "STAGE 3", "ccn---"},
                                           StripCase{{0, 1}, GP::ingame, true, "STAGE 1", "cn----"},
                                           StripCase{{4, 9}, GP::ingame, true, "STAGE 5", "cccc--"},
                                           StripCase{{4, -2}, GP::ingame, true, "STAGE 5", "------"}));

TEST(ScreenPreset, EveryStateShowsOnlyItsPresetImages) {
  TestGame g;
  g.Frames(3);
  auto& ui = Ui();
  for (const auto& preset : ui.presets) {
    ui.UiChange(preset.gp);
    // Goes through the images of every preset, so one left on by the previous state is caught too.
    // Presets may share an image, so what counts is whether the current preset lists it.
    for (const auto& other : ui.presets)
      for (const auto& image : other.uiImages) {
        bool listed = false;
        for (const auto& mine : preset.uiImages) listed = listed || mine == image;
        EXPECT_EQ(Shown(image), listed) << unearth::GpName(preset.gp) << " " << image->Object().Name();
      }
  }
}

TEST(ScreenPreset, SliderShowsOnlyInIngameOfANormalStage) {
  TestGame g;
  g.Frames(3);
  auto& ui = Ui();
  auto* stages = unearth::StageManager::Instance();
  stages->nowStageType = unearth::StageType::normalStage;
  ui.UiChange(GP::ingame);
  EXPECT_TRUE(ui.myslider->Object().ActiveSelf());
  ui.UiChange(GP::Clear);
  EXPECT_FALSE(ui.myslider->Object().ActiveSelf());
  // Same state as the first check, so the stage type alone makes the difference here.
  stages->nowStageType = unearth::StageType::bossStage;
  ui.UiChange(GP::ingame);
  EXPECT_FALSE(ui.myslider->Object().ActiveSelf());
}

TEST(ScreenPreset, AfterTheClearTheNextButtonAndBossPanel) {
  TestGame g;
  g.Frames(3);
  auto& ui = Ui();
  auto* stages = unearth::StageManager::Instance();
  stages->nowStageType = unearth::StageType::bossStage;
  ui.UiChange(GP::ClearPerformanceComplete);
  EXPECT_TRUE(ui.nextStageButton->ActiveSelf());
  EXPECT_TRUE(Shown(ui.clearPerformanceCompletePanel_BossPanel));
  EXPECT_TRUE(ui.smallResult->ActiveSelf());
  EXPECT_TRUE(ui.stageProUI.stageStackParent->ActiveSelf());
  ui.UiChange(GP::initialize);
  EXPECT_FALSE(Shown(ui.clearPerformanceCompletePanel_BossPanel));
}

TEST(ScreenPreset, CrystalRefreshShowsTheSavedCount) {
  TestGame g({{"Diamond_Local", 7}});
  g.Frame();
  EXPECT_EQ(Ui().crystalAmount->Text(), "7");
  unearth::DataController::Instance()->SetDiamond_Local(1234);
  // The text is compared right after this call, with no frame in between, so the refresh has to
  // take effect at once.
  Ui().CrystalRefresh();
  EXPECT_EQ(Ui().crystalAmount->Text(), "1234");
}
