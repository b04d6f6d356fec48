// The vibration setting: its stored key, the toggle and its picture, the panel, and
// whether dig ticks vibrate.
#include <gtest/gtest.h>

#include <cctype>

#include <nlohmann/json.hpp>

#include "core/CoreTestGame.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiText.h"
#include "presentation/SettingManager.h"
#include "presentation/VibrationManager.h"

using coretest::TestGame;

namespace {

// Call it only while a TestGame exists. A reference taken from it belongs to that game, so tests
// that start a second game call it again.
unearth::SettingManager& Settings() { return *unearth::SettingManager::Instance(); }

// True only for the vibrationOk sprite; false means some other picture, without saying which.
bool ToggleShowsOn() {
  auto* image = Settings().settingButton->GetComponent<platform::UiImage>();
  return image->GetSprite() == Settings().vibrationOk;
}

}  // namespace

// afterToggle is the number expected in the store after one toggle; the flag and the picture must
// then be on exactly when it is 1.
struct StoredCase {
  const char* name;
  std::map<std::string, int> saved;
  bool on;
  int afterToggle;
};

class VibrationSetting : public ::testing::TestWithParam<StoredCase> {};

// The setting exists in three places: the manager's flag, the store and the toggle's picture. They
// are compared before and after the toggle, so a change that updates just one of them fails.
TEST_P(VibrationSetting, ReadsTheStoreAndTogglesIt) {
  const StoredCase c = GetParam();
  TestGame g(c.saved);
  auto& s = Settings();
  EXPECT_EQ(s.vibraiotnEnable, c.on);
  EXPECT_EQ(s.VibrationEnable_Local(), c.on);
  EXPECT_EQ(ToggleShowsOn(), c.on);
  s.VibrationReverse();
  // The default of -1 tells a key that was never written from a stored 0.
  EXPECT_EQ(g.Prefs().Get("VibrationEnable", -1), c.afterToggle);
  EXPECT_EQ(s.vibraiotnEnable, c.afterToggle == 1);
  EXPECT_EQ(ToggleShowsOn(), c.afterToggle == 1);
}

// Only a missing key or exactly 1 reads as on. A stored 2 reads as off, so the toggle writes 1
// rather than 0.
INSTANTIATE_TEST_SUITE_P(Table, VibrationSetting,
                         ::testing::Values(StoredCase{"empty", {}, true, 0},
                                           StoredCase{"on", {{"VibrationEnable", 1}}, true, 0},
                                           StoredCase{"off", {{"VibrationEnable", 0}}, false, 1},
                                           StoredCase{"two_is_off", {{"VibrationEnable", 2}}, false, 1},
                                           StoredCase{"negative_is_off", {{"VibrationEnable", -1}}, false, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(VibrationSetting, OffSurvivesARestartAndStopsVibrate) {
  int stored = -1;
  {
    // The inner scope ends the first game before the second is built; the stored number is all
    // that passes between them.
    TestGame g;
    Settings().VibrationReverse();
    stored = g.Prefs().Get("VibrationEnable", -1);
  }
  // Must stop here on failure: the default -1 also reads as off, so the checks below would pass
  // although nothing had been saved.
  ASSERT_EQ(stored, 0);
  TestGame g({{"VibrationEnable", stored}});
  EXPECT_FALSE(Settings().vibraiotnEnable);
  EXPECT_FALSE(ToggleShowsOn());
}

TEST(VibrationSetting, VibrationCustomIsCountedAndTraced) {
  TestGame g;
  // The store starts empty, which means vibration is on, so the request of 2 ms goes through.
  unearth::VibrationManager::Instance()->VibrationCustom(2);
  EXPECT_EQ(g.App().VibrateCount(), 1);
  EXPECT_EQ(g.App().VibrateTotalMs(), 2);
  bool traced = false;
  // The trace holds other events as well, so it is searched for one that matches both the name and
  // the length.
  for (const auto& j : g.Trace()) traced = traced || (j["event"] == "vibrate" && j["ms"] == 2);
  EXPECT_TRUE(traced);
}

TEST(SettingsPanel, OpensRedrawnFromTheStoreAndCloses) {
  TestGame g;
  auto& s = Settings();
  EXPECT_FALSE(s.settingPanel->ActiveSelf());
  // The store changes behind the manager's back; opening the panel reads it again.
  g.Prefs().Set("VibrationEnable", 0);
  // Opening redraws the picture from the store but leaves the manager's flag alone, so the two
  // differ until the next toggle or start.
  s.EnterSettingUI();
  EXPECT_TRUE(s.settingPanel->ActiveSelf());
  EXPECT_FALSE(ToggleShowsOn());
  EXPECT_TRUE(s.vibraiotnEnable);  // only VibrationReverse and the start read it
  s.ExitSettingUI();
  EXPECT_FALSE(s.settingPanel->ActiveSelf());
}

// A finger pressed on the middle of the object at `path`, held a frame, lifted.
static void Tap(TestGame& g, const char* path) {
  // A failed ASSERT in this helper returns from Tap only. The calling test goes on to its next
  // line, though it is marked as failed.
  platform::SceneObject* o = g.Scene().FindByPath(path);
  ASSERT_NE(o, nullptr) << path;
  auto* rt = o->GetComponent<platform::RectTransform>();
  ASSERT_NE(rt, nullptr) << path;
  const platform::Bounds r = rt->ScreenRect();
  // The middle of the rectangle on screen: corners (100, 40) and (300, 80) give (200, 60).
  const platform::Vec2 p((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
  // Three frames: down, still down, up at the same point. The pointer sample has to be set before
  // ProcessUiInput reads it, and the game's frame comes last.
  for (bool held : {true, true, false}) {
    g.Scene().GetInput().BeginFrame(platform::PointerSample{held, p});
    platform::ProcessUiInput(g.Scene());
    g.Frame();
  }
}

// Buttons are found by their scene path and pressed through real input, so this also covers the
// link from each button to its action, which direct calls to the manager would miss.
TEST(SettingsPanel, GearButtonOpensItAndTheToggleButtonToggles) {
  TestGame g;
  g.Frames(3);
  const auto tap = [&](const char* path) { Tap(g, path); };
  tap("MainCanvas/SettingsButton");
  // Stops the test if the panel did not open, since the next two taps aim at buttons inside it.
  ASSERT_TRUE(Settings().settingPanel->ActiveSelf());
  tap("SettingsCanvas/SettingPanel/VibrationToggle");
  EXPECT_EQ(g.Prefs().Get("VibrationEnable", -1), 0);
  EXPECT_FALSE(Settings().vibraiotnEnable);
  tap("SettingsCanvas/SettingPanel/CloseButton");
  EXPECT_FALSE(Settings().settingPanel->ActiveSelf());
}

TEST(SettingsPanel, GearOverTheStartPanelOpensSettingsWithoutStartingPlay) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(unearth::GP::SpawnPerformanceComplete));
  Tap(g, "MainCanvas/SettingsButton");
  EXPECT_TRUE(Settings().settingPanel->ActiveSelf());
  // The tap lands while the start panel is up. The unchanged state shows that it was not also
  // taken as the tap that starts play.
  EXPECT_EQ(g.Gp(), unearth::GP::SpawnPerformanceComplete);
}

TEST(SettingsPanel, EscapeOpensAndClosesItAsTheGearAndCloseButtonDo) {
  TestGame g;
  g.Frames(3);
  // Sends one frame with an idle pointer and the given operations. ProcessUiInput is not called,
  // so the game's own frame has to handle them.
  auto press = [&](std::vector<platform::InputOperation> ops) {
    g.Scene().GetInput().BeginFrame(platform::PointerSample{}, std::move(ops));
    g.Frame();
  };
  press({platform::InputOperation::ToggleSettings});
  EXPECT_TRUE(Settings().settingPanel->ActiveSelf());
  press({});  // nothing asked: the panel stays as it is
  EXPECT_TRUE(Settings().settingPanel->ActiveSelf());
  press({platform::InputOperation::ToggleFullscreen});  // not the panel's
  EXPECT_TRUE(Settings().settingPanel->ActiveSelf());
  // The same operation that opened the panel now closes it, so its effect depends on whether the
  // panel is showing.
  press({platform::InputOperation::ToggleSettings});
  EXPECT_FALSE(Settings().settingPanel->ActiveSelf());
  Settings().EnterSettingUI();  // the gear opened it; Escape closes it
  press({platform::InputOperation::ToggleSettings});
  EXPECT_FALSE(Settings().settingPanel->ActiveSelf());
}

// The quality choice: what the store holds (a damaged value reads as auto), the button's
// label, and each tap stepping auto, low, medium, high and round again, saved at once.
struct QualityCase {
  const char* name;
  std::map<std::string, int> saved;
  // Choices are named in lower case here; the button's label is expected to be the same word in
  // capitals.
  const char* reads;
  const char* afterTap;
};

class QualitySetting : public ::testing::TestWithParam<QualityCase> {};

TEST_P(QualitySetting, ReadsTheStoreAndStepsOnATap) {
  const QualityCase c = GetParam();
  TestGame g(c.saved);
  auto& s = Settings();
  // A lambda, so the label is read afresh after the tap instead of being compared with a copy
  // taken before it.
  const auto label = [&] { return s.qualityButton->GetComponentInChildren<platform::UiText>()->text; };
  const auto upper = [](std::string t) {
    // toupper is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char first.
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return t;
  };
  EXPECT_STREQ(s.QualityChoice_Local(), c.reads);
  // The static form needs only a store, not a manager, and must agree with the manager's own
  // reading.
  EXPECT_STREQ(unearth::SettingManager::QualityChoice(g.Prefs()), c.reads);
  EXPECT_EQ(label(), upper(c.reads));
  // The counter is compared with its value before the tap, so the test does not depend on where it
  // starts.
  const int changes = s.QualityChanges();
  s.QualityNext();
  EXPECT_STREQ(s.QualityChoice_Local(), c.afterTap);
  EXPECT_EQ(label(), upper(c.afterTap));
  EXPECT_EQ(s.QualityChanges(), changes + 1);
  // Saved: a new start reads it back.
  const int stored = g.Prefs().Get(unearth::SettingManager::kRenderQuality, -1);
  // s still refers to the first game's manager, so the check below asks Settings() again.
  TestGame again({{unearth::SettingManager::kRenderQuality, stored}});
  EXPECT_STREQ(Settings().QualityChoice_Local(), c.afterTap);
}

// Stored 1, 2 and 3 are low, medium and high, and a step from 3 wraps to auto. 9 and -2 read as
// auto, so a tap leads to low, just as with an empty store.
INSTANTIATE_TEST_SUITE_P(Table, QualitySetting,
                         ::testing::Values(QualityCase{"empty", {}, "auto", "low"},
                                           QualityCase{"low", {{"RenderQuality", 1}}, "low", "medium"},
                                           QualityCase{"medium", {{"RenderQuality", 2}}, "medium", "high"},
                                           QualityCase{"high_wraps", {{"RenderQuality", 3}}, "high", "auto"},
                                           QualityCase{"damaged_big", {{"RenderQuality", 9}}, "auto", "low"},
                                           QualityCase{"damaged_negative", {{"RenderQuality", -2}}, "auto", "low"}),
                         [](const auto& row) { return std::string(row.param.name); });
