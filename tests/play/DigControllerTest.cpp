// The dig controller on a test block: aim movement and its margin, the dig tick rate,
// what a dig does to the cubes, crystals, and the clear test.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "PlayTestGame.h"
#include "core/DataController.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/MySlider.h"
#include "presentation/SettingManager.h"
#include "presentation/UiManager.h"
#include "stages/TrashBox.h"

using namespace playtest;
using unearth::GP;

namespace {

unearth::MyPhysics* Physics(SceneObject* cube) { return cube->GetComponent<unearth::MyPhysics>(); }

}  // namespace

TEST(DigController, HoldingStillDigsEveryRepeatTimeAndNotFaster) {
  TestGame g;
  StartOnTestBlock(g);
  const Vec2 finger(300.0f, 300.0f);
  // 0.08 s at 1/60 s a frame: the fifth held frame reaches it, then every fifth.
  std::vector<int> tickFrames;
  for (int f = 1; f <= 60; ++f) {
    const int before = CountEvents(g, "dig");
    PointerFrame(g, true, finger);
    if (CountEvents(g, "dig") != before) tickFrames.push_back(f);
  }
  ASSERT_EQ(tickFrames.size(), 12u);
  for (std::size_t i = 0; i < tickFrames.size(); ++i) EXPECT_EQ(tickFrames[i], 5 * static_cast<int>(i + 1));
  EXPECT_GT(Controller().TotalDugCount(), 0);
}

TEST(DigController, OnlyATickThatDigsVibrates) {
  // Held still over the block's centre, the first ticks dig a hole down to the ground;
  // the ticks after it meet nothing to dig and stay still.
  TestGame g;
  StartOnTestBlock(g, 4);
  for (int f = 1; f <= 120; ++f) PointerFrame(g, true, Vec2(300.0f, 300.0f));
  int digging = 0, empty = 0;
  for (const auto& j : g.Trace())
    if (j["event"] == "dig") (j["cubes"].get<int>() > 0 ? digging : empty)++;
  ASSERT_GT(digging, 0);
  ASSERT_GT(empty, 0) << "the hole never went through; the case tests nothing";
  EXPECT_EQ(g.App().VibrateCount(), digging);
  EXPECT_EQ(CountEvents(g, "vibrate"), digging);
}

TEST(DigController, AimIsDimmedOverWhatADigWouldNotDig) {
  TestGame g;
  TestBlock b = StartOnTestBlock(g, 4);
  auto* image = Controller().aim->Object().GetComponent<platform::UiImage>();
  ASSERT_NE(image, nullptr);
  struct Case {
    const char* name;
    Vec3 world;
    bool soil;
  };
  const Case cases[] = {
      {"block", b.centre, true},
      {"ground_beside_it", b.centre + Vec3(3.0f, -b.centre.y, 0.0f), false},
      {"sky_above_it", b.centre + Vec3(0.0f, 6.0f, 0.0f), false},
      {"block_again", b.centre + Vec3(0.2f, 0.1f, 0.0f), true},
  };
  for (const Case& c : cases) {
    Controller().aim->SetAnchoredPosition(ScreenOf(g, c.world));
    PointerFrame(g, false, Vec2(0.0f));
    EXPECT_EQ(Controller().AimOverSoil(), c.soil) << c.name;
    EXPECT_EQ(image->Color(), c.soil ? Controller().aimColor : Controller().aimDimColor) << c.name;
  }
  EXPECT_LT(Controller().aimDimColor.a, Controller().aimColor.a);
  // A new stage starts with the aim undimmed.
  Controller().IngameControllManagerInitialize();
  EXPECT_EQ(image->Color(), Controller().aimColor);
}

TEST(DigController, ReleasedPointerNeverDigs) {
  TestGame g;
  StartOnTestBlock(g);
  for (int f = 0; f < 60; ++f) PointerFrame(g, false, Vec2(300.0f, 300.0f));
  EXPECT_EQ(g.App().VibrateCount(), 0);
  EXPECT_EQ(Controller().TotalDugCount(), 0);
}

struct DragCase {
  const char* name;
  Vec2 drag;   // pointer travel from the press
  bool moves;  // the candidate is inside the margins
};

class AimDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(AimDrag, MovesByDragTimesSensitivityFromThePressAnchor) {
  const DragCase c = GetParam();
  TestGame g;
  StartOnTestBlock(g);
  auto& ctl = Controller();
  const Vec2 start = ctl.aim->AnchoredPosition();
  const Vec2 press(200.0f, 200.0f);
  PointerFrame(g, true, press);
  PointerFrame(g, true, press + c.drag);
  const Vec2 expected = c.moves ? start + c.drag * ctl.IngameOption().mouseSensitivity : start;
  EXPECT_NEAR(ctl.aim->AnchoredPosition().x, expected.x, 1e-3f);
  EXPECT_NEAR(ctl.aim->AnchoredPosition().y, expected.y, 1e-3f);
}

// Aim starts at the block's centre on a 720 x 1280 screen; margin 40, sensitivity 1.2.
INSTANTIATE_TEST_SUITE_P(Table, AimDrag,
                         ::testing::Values(DragCase{"small", {10.0f, -20.0f}, true},
                                           DragCase{"far_right", {400.0f, 0.0f}, false},
                                           DragCase{"far_down", {0.0f, -900.0f}, false},
                                           DragCase{"up", {0.0f, 300.0f}, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DigController, ExactMarginIsRefusedAndTheSameAnchorFollowsBack) {
  TestGame g;
  StartOnTestBlock(g);
  auto& ctl = Controller();
  const float m = ctl.IngameOption().aimControllMargin;
  const float s = ctl.IngameOption().mouseSensitivity;
  const Vec2 start = ctl.aim->AnchoredPosition();
  const Vec2 press(100.0f, 100.0f);
  PointerFrame(g, true, press);
  // Travel that puts the candidate exactly on the left margin.
  const float toMargin = (m - start.x) / s;
  PointerFrame(g, true, press + Vec2(toMargin * 0.5f, 0.0f));
  const Vec2 lastGood = ctl.aim->AnchoredPosition();
  PointerFrame(g, true, press + Vec2(toMargin, 0.0f));
  EXPECT_EQ(ctl.aim->AnchoredPosition(), lastGood);
  // Coming back inside follows from the press's anchor, not from where the aim stopped.
  PointerFrame(g, true, press + Vec2(-10.0f, 0.0f));
  EXPECT_NEAR(ctl.aim->AnchoredPosition().x, start.x - 10.0f * s, 1e-3f);
}

TEST(DigController, WildDragKeepsTheAimInsideTheMargin) {
  TestGame g;
  StartOnTestBlock(g);
  auto& ctl = Controller();
  const float m = ctl.IngameOption().aimControllMargin;
  platform::Random rng(99);
  Vec2 finger(360.0f, 640.0f);
  for (int f = 0; f < 400; ++f) {
    if (f % 50 == 0) PointerFrame(g, false, finger);  // new presses now and then
    finger = Vec2(rng.Range(-400.0f, 1100.0f), rng.Range(-400.0f, 1700.0f));
    PointerFrame(g, true, finger);
    const Vec2 a = ctl.aim->AnchoredPosition();
    ASSERT_GT(a.x, m);
    ASSERT_LT(a.x, 720.0f - m);
    ASSERT_GT(a.y, m);
    ASSERT_LT(a.y, 1280.0f - m);
    if (g.Gp() != GP::ingame) break;
  }
}

TEST(DigController, OutsideTheMarginNeverDigs) {
  TestGame g;
  StartOnTestBlock(g);
  const Vec2 press(200.0f, 200.0f);
  PointerFrame(g, true, press);
  for (int f = 0; f < 60; ++f) PointerFrame(g, true, press + Vec2(2000.0f, 0.0f));
  // Only the first frame's time counted, so no tick fell due.
  EXPECT_EQ(CountEvents(g, "dig"), 0);
}

TEST(DigController, ADigBreaksTheCubesAroundTheHitAndParksThemLater) {
  TestGame g;
  TestBlock b = StartOnTestBlock(g);
  const Vec2 finger(300.0f, 300.0f);
  for (int f = 0; f < 5; ++f) PointerFrame(g, true, finger);
  auto& ctl = Controller();
  ASSERT_GT(ctl.LastDigCount(), 1);
  int dug = 0;
  for (SceneObject* c : b.cubes) {
    if (!Physics(c)->isBroken) continue;
    ++dug;
    EXPECT_NE(c->GetComponent<platform::Rigidbody>(), nullptr);
    EXPECT_EQ(c->Layer(), unearth::Layers::IGNORE_RAY);
    EXPECT_EQ(c->Parent(), nullptr);
  }
  EXPECT_EQ(dug, ctl.LastDigCount());
  const auto trace = g.Trace();
  ASSERT_EQ(CountEvents(g, "dig"), 1);
  for (const auto& j : trace)
    if (j["event"] == "dig") {
      EXPECT_EQ(j["cubes"], dug);
    }

  // The aim gives at the hit and springs back.
  EXPECT_LT(ctl.aim->Object().LocalScale().x, 0.9f);
  for (int f = 0; f < 30; ++f) PointerFrame(g, false, finger);
  EXPECT_EQ(ctl.aim->Object().LocalScale(), Vec3(1.0f));

  // Dug cubes fly outward, shrink, and after the shrink end up parked in the trash box.
  for (SceneObject* c : b.cubes)
    if (Physics(c)->isBroken) {
      EXPECT_LT(c->LocalScale().x, 0.9f);
    }
  for (int f = 0; f < 600; ++f) PointerFrame(g, false, finger);
  SceneObject& trash = unearth::TrashBox::Instance()->Object();
  for (SceneObject* c : b.cubes)
    if (Physics(c)->isBroken) {
      EXPECT_EQ(c->Parent(), &trash);
      EXPECT_FALSE(c->ActiveSelf());
    }
}

TEST(DigController, DugCubeIsParkedOnceShrunkBelowAHundredthNotBefore) {
  TestGame g;
  TestBlock b = StartOnTestBlock(g);
  const Vec2 finger(300.0f, 300.0f);
  for (int f = 0; f < 5; ++f) PointerFrame(g, true, finger);
  ASSERT_GT(Controller().LastDigCount(), 0);
  SceneObject* cube = nullptr;
  for (SceneObject* c : b.cubes)
    if (Physics(c)->isBroken) cube = c;
  ASSERT_NE(cube, nullptr);
  const float start = 1.0f;  // test cubes are built at unit scale
  SceneObject& trash = unearth::TrashBox::Instance()->Object();
  int parkedAt = -1;
  float scaleWhenParked = 0.0f;
  for (int f = 1; f <= 600 && parkedAt < 0; ++f) {
    PointerFrame(g, false, finger);
    if (!cube->ActiveSelf()) {
      parkedAt = f;
      scaleWhenParked = cube->LocalScale().x;
    }
  }
  ASSERT_GT(parkedAt, 0) << "never parked";
  EXPECT_EQ(cube->Parent(), &trash);
  EXPECT_LE(scaleWhenParked, 0.01f * start);
  // Still visibly there a second after the dig; gone long before the ~6 s a full
  // shrink would take, so its body stops costing physics time.
  EXPECT_GT(parkedAt, 60);
  EXPECT_LT(parkedAt, 240);
}

// Soil that falls when its support is dug is flown outside the physics engine once it
// can meet nothing but the ground: the aim's ray still finds it in the air, and a dig
// still digs it where it lies.
TEST(DigController, FallenSoilIsFoundInTheAirAndDugWhereItLiesWhileFlown) {
  TestGame g;
  TestBlock b = StartOnTestBlock(g);
  SceneObject* cube = b.cubes.back();  // a top corner
  // Fallen as the support check lets it fall, and off to the side of the block.
  Physics(cube)->isBroken = true;
  Physics(cube)->LeaveBlock();
  cube->SetPosition(Vec3(2.2f, 1.2f, 0.4f));
  auto* body = cube->AddComponent<platform::Rigidbody>();
  body->debris = true;
  const auto& bodies = platform::ImplOf(g.Scene().Physics()).bodies;
  auto flown = [&] { return body->slot >= 0 && bodies[static_cast<std::size_t>(body->slot)].flying; };
  int flownInTheAir = 0;
  for (int f = 0; f < 60; ++f) {
    g.Frame();
    if (!flown() || cube->Position().y < 0.5f) continue;
    ++flownInTheAir;
    EXPECT_EQ(Controller().SoilUnder(Vec3(ScreenOf(g, cube->Position()), 0.0f)), cube) << "frame " << f;
  }
  EXPECT_GT(flownInTheAir, 5);
  for (int f = 0; f < 120 && !(flown() && body->IsSleeping()); ++f) g.Frame();
  ASSERT_TRUE(flown() && body->IsSleeping()) << "lying flown on the ground";
  ASSERT_LT(cube->Position().y, 0.2f);
  const Vec2 at = ScreenOf(g, cube->Position());
  Controller().aim->SetAnchoredPosition(at);
  const int digs = CountEvents(g, "dig");
  for (int f = 0; f < 5; ++f) PointerFrame(g, true, Vec2(300.0f, 300.0f));
  ASSERT_EQ(CountEvents(g, "dig"), digs + 1);
  EXPECT_EQ(Controller().LastDigCount(), 1) << "the dig found the fallen cube, and nothing else";
}

TEST(DigController, CubeThatAlreadyFellIsOnlyMarkedBroken) {
  TestGame g;
  TestBlock b = StartOnTestBlock(g);
  SceneObject* cube = b.cubes[5];
  cube->AddComponent<platform::Rigidbody>();
  Controller().DigSoil(cube, true);
  EXPECT_TRUE(Physics(cube)->isBroken);
  EXPECT_EQ(cube->Layer(), unearth::Layers::SOIL_LAYER);
  EXPECT_EQ(cube->Parent(), b.parent);
}

class Crystals : public ::testing::TestWithParam<int> {};

TEST_P(Crystals, SavedCountRisesByTheCrystalsFound) {
  const int possibility = GetParam();
  TestGame g({{"Diamond_Local", 5}},
             WithIngameOption("crystal-" + std::to_string(possibility), "getDiamondPossiblity", possibility));
  StartOnTestBlock(g, 8);
  for (int f = 0; f < 120; ++f) PointerFrame(g, true, Vec2(300.0f, 300.0f + static_cast<float>(f)));
  const int dug = Controller().TotalDugCount();
  ASSERT_GT(dug, 0);
  const int found = CountEvents(g, "crystal");
  if (possibility == 0) {
    EXPECT_EQ(found, 0);
  }
  if (possibility == 100) {
    EXPECT_EQ(found, dug);
  }
  if (possibility == 3) {
    EXPECT_GT(found, 0);
    EXPECT_LT(found, dug / 4);
  }
  auto* data = unearth::DataController::Instance();
  EXPECT_EQ(data->Diamond_Local(), 5 + found);
  EXPECT_EQ(unearth::UiManager::Instance()->crystalAmount->Text(), std::to_string(5 + found));
  // The trace's counts run up one by one to the saved count.
  int expect = 5;
  for (const auto& j : g.Trace())
    if (j["event"] == "crystal") {
      EXPECT_EQ(j["count"], ++expect);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Crystals, ::testing::Values(0, 3, 100));

TEST(DigController, SeededRunsFindTheSameCrystals) {
  auto content = WithIngameOption("crystal-seeded", "getDiamondPossiblity", 20);
  std::vector<int> counts;
  for (int run = 0; run < 2; ++run) {
    TestGame g({}, content);
    StartOnTestBlock(g, 8);
    for (int f = 0; f < 90; ++f) PointerFrame(g, true, Vec2(300.0f + static_cast<float>(f), 300.0f));
    counts.push_back(unearth::DataController::Instance()->Diamond_Local());
  }
  EXPECT_GT(counts[0], 0);
  EXPECT_EQ(counts[0], counts[1]);
}

TEST(DigController, ClearFiresOnceAtTheThreshold) {
  // clearCountZabi 0.5 of 10 must-dig cubes: the fifth broken cube clears.
  TestGame g({}, WithIngameOption("clear-half", "clearCountZabi", 0.5));
  TestBlock b = StartOnTestBlock(g, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  auto* slider = Controller().mySlider.get();
  for (int i = 0; i < 4; ++i) {
    Physics(b.cubes[static_cast<std::size_t>(i)])->isBroken = true;
    g.Frame();
    EXPECT_EQ(g.Gp(), GP::ingame);
    EXPECT_NEAR(slider->value, static_cast<float>(i + 1) / 5.0f, 1e-6f);
  }
  Physics(b.cubes[4])->isBroken = true;
  g.Frame();
  EXPECT_NE(g.Gp(), GP::ingame);
  EXPECT_NEAR(slider->value, 1.0f, 1e-6f);
  g.Frames(10);
  EXPECT_EQ(CountEvents(g, "clear"), 1);
  int clears = 0;
  for (const auto& s : g.States()) clears += s.to == "Clear";
  EXPECT_EQ(clears, 1);
}

struct NanCase {
  const char* name;
  double zabi;
  bool emptyMustDig;
};

class ClearWithNothingNeeded : public ::testing::TestWithParam<NanCase> {};

TEST_P(ClearWithNothingNeeded, PassesAtOnceAndFeedsTheSliderAFiniteOne) {
  const NanCase c = GetParam();
  TestGame g({}, WithIngameOption(std::string("nothing-") + c.name, "clearCountZabi", c.zabi));
  TestBlock b = StartOnTestBlock(g, 3);
  if (c.emptyMustDig) unearth::StageManager::Instance()->mustDigSoil.clear();
  auto* slider = Controller().mySlider.get();
  g.Frame();
  EXPECT_NE(g.Gp(), GP::ingame);
  EXPECT_TRUE(std::isfinite(slider->value));
  EXPECT_EQ(slider->value, 1.0f);
  EXPECT_TRUE(std::isfinite(slider->LerpValue()));
  // The next stage's slider still eases from a number.
  g.Frames(5);
  EXPECT_TRUE(std::isfinite(slider->LerpValue()));
}

INSTANTIATE_TEST_SUITE_P(Table, ClearWithNothingNeeded,
                         ::testing::Values(NanCase{"no_must_dig", 0.8, true}, NanCase{"zabi_zero", 0.0, false},
                                           NanCase{"both", 0.0, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DigController, PressThatStartsOnAButtonDoesNotDig) {
  TestGame g;
  StartOnTestBlock(g);
  // The settings button, top right.
  auto* button = g.Scene().FindByPath("MainCanvas/SettingsButton")->GetComponent<platform::RectTransform>();
  const platform::Bounds r = button->ScreenRect();
  const Vec2 onButton((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
  const Vec2 start = Controller().aim->AnchoredPosition();
  // Held on the button, then dragged off it over the block and released there.
  for (int f = 0; f < 10; ++f) PointerFrame(g, true, onButton);
  for (int f = 0; f < 20; ++f) PointerFrame(g, true, Vec2(300.0f, 300.0f + static_cast<float>(f)));
  EXPECT_EQ(g.App().VibrateCount(), 0);
  EXPECT_EQ(Controller().aim->AnchoredPosition(), start);
  PointerFrame(g, false, Vec2(300.0f, 300.0f));
  EXPECT_FALSE(g.Scene().FindByPath("SettingsCanvas/SettingPanel")->ActiveSelf());
  // A press that starts off the buttons digs as usual.
  for (int f = 0; f < 5; ++f) PointerFrame(g, true, Vec2(300.0f, 300.0f));
  EXPECT_EQ(g.App().VibrateCount(), 1);
}

TEST(DigController, OpenSettingsPanelKeepsPressesFromDiggingBehindIt) {
  TestGame g;
  StartOnTestBlock(g);
  auto* settings = unearth::SettingManager::Instance();
  settings->EnterSettingUI();
  const Vec2 start = Controller().aim->AnchoredPosition();
  // A press on the panel's dimmed backdrop, over the block: neither aims nor digs.
  for (int f = 0; f < 20; ++f) PointerFrame(g, true, Vec2(300.0f + static_cast<float>(f), 300.0f));
  PointerFrame(g, false, Vec2(320.0f, 300.0f));
  EXPECT_EQ(g.App().VibrateCount(), 0);
  EXPECT_EQ(Controller().TotalDugCount(), 0);
  EXPECT_EQ(Controller().aim->AnchoredPosition(), start);
  settings->ExitSettingUI();
  for (int f = 0; f < 5; ++f) PointerFrame(g, true, Vec2(300.0f, 300.0f));
  EXPECT_EQ(g.App().VibrateCount(), 1);
}

TEST(DigController, VibrationOffStopsVibrateButNotDigging) {
  TestGame g({{"VibrationEnable", 0}});
  StartOnTestBlock(g);
  for (int f = 0; f < 20; ++f) PointerFrame(g, true, Vec2(300.0f, 300.0f));
  EXPECT_EQ(g.App().VibrateCount(), 0);
  EXPECT_EQ(CountEvents(g, "vibrate"), 0);
  EXPECT_EQ(CountEvents(g, "dig"), 4);
}

TEST(DigController, InitializePutsTheAimBackAndForgetsThePress) {
  TestGame g;
  StartOnTestBlock(g);
  auto& ctl = Controller();
  PointerFrame(g, true, Vec2(200.0f, 200.0f));
  PointerFrame(g, true, Vec2(250.0f, 260.0f));
  ASSERT_TRUE(ctl.mouseFirstClickSetting);
  ctl.IngameControllManagerInitialize();
  EXPECT_FALSE(ctl.mouseFirstClickSetting);
  EXPECT_EQ(ctl.aim->AnchoredPosition(), Vec2(ctl.aimInitialPos.x, ctl.aimInitialPos.y));
  EXPECT_EQ(ctl.mouseDirection, Vec3(0.0f));
  // On a screen of another size (a smaller window, a high-DPI one) the aim starts at the
  // same place relative to the screen.
  g.App().SetScreenSize(1440, 2560);
  ctl.IngameControllManagerInitialize();
  EXPECT_EQ(ctl.aim->AnchoredPosition(), Vec2(ctl.aimInitialPos.x * 2.0f, ctl.aimInitialPos.y * 2.0f));
  EXPECT_EQ(ctl.aimStartPos, Vec3(ctl.aimInitialPos.x * 2.0f, ctl.aimInitialPos.y * 2.0f, 0.0f));
}

TEST(DigController, CollapseThrowsAboutHalfAndParksTheRest) {
  TestGame g;
  TestBlock b = StartOnTestBlock(g, 6);
  SceneObject& trash = unearth::TrashBox::Instance()->Object();
  for (std::size_t i = b.cubes.size(); i-- > 0;) Controller().CollpaseSoil(b.cubes[i]);
  int parked = 0, thrown = 0;
  for (SceneObject* c : b.cubes) {
    EXPECT_EQ(c->Parent(), &trash);
    if (!c->ActiveSelf()) ++parked;
    else if (c->GetComponent<platform::Rigidbody>()) ++thrown;
  }
  EXPECT_EQ(parked + thrown, static_cast<int>(b.cubes.size()));
  EXPECT_GT(parked, 216 / 3);
  EXPECT_GT(thrown, 216 / 3);
}

TEST(DigController, FilmFadesInOverOneSecond) {
  TestGame g;
  StartOnTestBlock(g);
  auto* ui = unearth::UiManager::Instance();
  auto* film = ui->worldCanvasFilm->GetComponent<platform::UiImage>();
  Controller().StartSequence(Controller().CanvasFilmLerp());
  EXPECT_TRUE(ui->worldCanvasFilm->ActiveSelf());
  EXPECT_EQ(film->Color().a, static_cast<std::uint8_t>(255.0f / 60.0f));
  g.Frames(30);
  EXPECT_NEAR(film->Color().a, 127, 6);
  g.Frames(40);
  EXPECT_GE(film->Color().a, 250);
  EXPECT_EQ(film->Color().r, 255);
}

TEST(DigController, ResizedWindowMovesTheMarginsAndKeepsTheAimInside) {
  TestGame g;
  StartOnTestBlock(g);
  auto& ctl = Controller();
  const float m = ctl.IngameOption().aimControllMargin;
  ctl.aim->SetAnchoredPosition(Vec2(700.0f, 1200.0f));
  g.App().SetScreenSize(500, 900);
  PointerFrame(g, false, Vec2(0.0f));
  EXPECT_EQ(ctl.screenSize, Vec2(500.0f, 900.0f));
  const Vec2 a = ctl.aim->AnchoredPosition();
  EXPECT_GT(a.x, m);
  EXPECT_LT(a.x, 500.0f - m);
  EXPECT_GT(a.y, m);
  EXPECT_LT(a.y, 900.0f - m);
  // The new right margin holds the aim back.
  PointerFrame(g, true, Vec2(100.0f, 100.0f));
  PointerFrame(g, true, Vec2(100.0f + 300.0f, 100.0f));
  EXPECT_LT(ctl.aim->AnchoredPosition().x, 500.0f - m);
}
