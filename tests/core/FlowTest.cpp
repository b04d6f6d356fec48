// The game flow on the real scene, headless, at a fixed 60 frames per second: which
// states are entered, in which frame, and what the saved progress reads afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "CoreTestGame.h"
#include "core/DataController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "play/DigToolManager.h"
#include "play/IngameControllManager.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/CompliementManager.h"
#include "presentation/EffectManager.h"
#include "presentation/UiManager.h"
#include "stages/Rotate.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

using coretest::TestGame;
using unearth::GP;

namespace {

const char* kBig = "RecentBigStage";
const char* kSmall = "RecentSmallStage";
const char* kDiamond = "Diamond_Local";

// Plays from the first frame to ClearPerformancing of the current stage by asking for
// the clear the way the dig controller does.
void ClearCurrentStage(TestGame& g) {
  // A failed ASSERT leaves this helper but not the calling test, which is why callers with more at
  // stake check the state again afterwards.
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Flow().OnClickedGoInGameButton();
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.Flow().GameProgressionChange(GP::Clear);
}

}  // namespace

// Pins both the order of the states and their frames. initialize and main fall in the same frame
// 1, so a look at the state after each frame would miss initialize; the trace records it.
TEST(Flow, EmptyStoreWalksToTheStartButtonOnPinnedFrames) {
  TestGame g;
  // Far past frame 68, where the last state is entered, so the list also shows that nothing
  // follows while the flow waits.
  g.Frames(300);
  const std::vector<std::string> expected = {"initialize", "main", "SpawnPerformancing", "SpawnPerformanceComplete"};
  EXPECT_EQ(g.StateNames(), expected);
  EXPECT_EQ(g.EnteredAt("initialize"), 1);
  EXPECT_EQ(g.EnteredAt("main"), 1);
  EXPECT_EQ(g.EnteredAt("SpawnPerformancing"), 34);
  EXPECT_EQ(g.EnteredAt("SpawnPerformanceComplete"), 68);
  EXPECT_EQ(g.Gp(), GP::SpawnPerformanceComplete);
  auto* stages = unearth::StageManager::Instance();
  EXPECT_EQ(stages->nowStageType, unearth::StageType::normalStage);
  // A real block was built and prepared on those frames.
  ASSERT_TRUE(stages->nowInsted_SoilParent);
  // The fixture block has 7 x 7 x 7 = 343 cells, so 200 is a loose lower bound and not a count.
  EXPECT_GT(stages->nowInsted_SoilParent->ChildCount(), 200u);
  EXPECT_FALSE(stages->mustDigSoil.empty());
  // The first frame wrote nothing: the small stage was already 0.
  EXPECT_FALSE(g.Prefs().Has(kSmall));
  EXPECT_EQ(unearth::DataController::Instance()->RecentStageV2i(), platform::Vec2i(0, 0));
}

// The saved big and small stage, the goBossStage switch of the scene, and the small stage expected
// after the first frame.
struct StartCase {
  int big, small;
  bool goBoss;
  int expectSmall;
};

// Holds no game of its own: each case needs different content and a different save, so the test
// body builds them.
class StartStage : public ::testing::TestWithParam<StartCase> {};

// The saved small stage does not decide where play starts: the first frame sets it to 4 with
// goBossStage and to 0 without. A save of (2, 3) starts at (2, 0) or (2, 4), and (-5, 2) starts at
// (0, 0).
TEST_P(StartStage, FirstFrameSetsTheSmallStage) {
  const StartCase c = GetParam();
  // The flag is part of the folder name, so the two scene variants get folders of their own,
  // start-0 and start-1.
  auto content = coretest::EditedContent("start-" + std::to_string(c.goBoss), [&](nlohmann::json& s) {
    coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = c.goBoss;
  });
  // The 41 crystals are there to show that resetting the small stage leaves the other saved values
  // alone.
  TestGame g({{kBig, c.big}, {kSmall, c.small}, {kDiamond, 41}}, content);
  g.Frame();
  auto* data = unearth::DataController::Instance();
  // a big stage below the first (never written by the game) reads as the first
  EXPECT_EQ(data->RecentStageV2i(), platform::Vec2i(std::max(c.big, 0), c.expectSmall));
  EXPECT_EQ(data->Diamond_Local(), 41);
  EXPECT_EQ(unearth::StageManager::Instance()->nowStageType,
            c.expectSmall == 4 ? unearth::StageType::bossStage : unearth::StageType::normalStage);
}

INSTANTIATE_TEST_SUITE_P(Table, StartStage,
                         ::testing::Values(StartCase{0, 0, false, 0}, StartCase{2, 3, false, 0},
                                           StartCase{2, 4, false, 0}, StartCase{2, 4, true, 4},
                                           StartCase{2, 3, true, 4}, StartCase{0, 0, true, 4},
                                           StartCase{9, 1, true, 4},
                                           // never written by the game: read as a fresh start
                                           StartCase{2, -3, false, 0}, StartCase{2, 77, false, 0},
                                           StartCase{-5, 2, false, 0}),
                         [](const ::testing::TestParamInfo<StartCase>& i) {
                           // Test names may hold just letters, digits and underscores, so a minus
                           // sign is written as "m": the save (2, -3) becomes saved_2_m3. The
                           // suffix keeps (2, 4) with and without goBossStage apart, as names must
                           // be unique.
                           auto n = [](int v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
                           return "saved_" + n(i.param.big) + "_" + n(i.param.small) +
                                  (i.param.goBoss ? "_goBossStage" : "");
                         });

TEST(Flow, SmallStageZeroWaitsForTheStartButton) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  // Ten seconds of game time, many times the length of the fade, so the end of the fade cannot be
  // what starts play.
  g.Frames(600);
  EXPECT_EQ(g.Gp(), GP::SpawnPerformanceComplete);
  // Comes before the press, so the stage already has a cube left to dig when ingame begins.
  g.HoldIngame();
  g.Flow().OnClickedGoInGameButton();
  EXPECT_EQ(g.Gp(), GP::ingame);
}

TEST(Flow, StartButtonIsAcceptedDuringTheFade) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  // Two frames into a fade of about sixty, the panel is still visible.
  g.Frames(2);
  auto* panel = unearth::EffectManager::Instance()->blackPanelOnCanvas.get();
  ASSERT_TRUE(panel->Object().ActiveSelf()) << "the fade from black should still run";
  g.HoldIngame();
  g.Flow().OnClickedGoInGameButton();
  EXPECT_EQ(g.Gp(), GP::ingame);
  // The fade goes on to its end and then asks for nothing: ingame stays.
  g.Frames(120);
  EXPECT_EQ(g.Gp(), GP::ingame);
  EXPECT_FALSE(panel->Object().ActiveSelf());
  EXPECT_EQ(g.StateNames().back(), "ingame");
}

TEST(Flow, StartButtonOutsideSpawnPerformanceCompleteDoesNothing) {
  TestGame g;
  // One frame is enough to pass initialize and stand in main.
  g.Frame();
  ASSERT_EQ(g.Gp(), GP::main);
  g.Flow().OnClickedGoInGameButton();
  EXPECT_EQ(g.Gp(), GP::main);
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformancing));
  g.Flow().OnClickedGoInGameButton();
  EXPECT_EQ(g.Gp(), GP::SpawnPerformancing);
}

// Neither block presses the start button after its spawn; the frame counts show that the flow
// moves on when its own fade is over.
TEST(Flow, LaterSmallStagesAndTheBossGoToIngameByThemselves) {
  // Small stage 1: reached by clearing (0, 0) and pressing next.
  {
    TestGame g;
    ClearCurrentStage(g);
    ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
    g.Flow().OnClickedGoInitializeButton();
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
    // Taken right after SpawnPerformanceComplete is seen, so the difference below counts the
    // frames from there to ingame.
    const long long entered = static_cast<long long>(g.Scene().FrameCount());
    ASSERT_TRUE(g.RunUntil(GP::ingame, 200));
    // Dig tool: one frame; the fade from black: sixty-one steps of 1/60 s (in float,
    // sixty of them add up to no more than 1).
    EXPECT_EQ(static_cast<long long>(g.Scene().FrameCount()) - entered, 61);
    EXPECT_EQ(unearth::DataController::Instance()->RecentStageV2i(), platform::Vec2i(0, 1));
  }
  // The boss stage, through goBossStage.
  {
    auto content = coretest::EditedContent("boss", [](nlohmann::json& s) {
      coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
    });
    TestGame g({{kBig, 3}}, content);
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
    const long long entered = static_cast<long long>(g.Scene().FrameCount());
    ASSERT_TRUE(g.RunUntil(GP::ingame, 200));
    // One frame fewer than the 61 of the normal stage above.
    EXPECT_EQ(static_cast<long long>(g.Scene().FrameCount()) - entered, 60);
    EXPECT_EQ(unearth::StageManager::Instance()->nowStageType, unearth::StageType::bossStage);
  }
}

// No frame runs between the request for the clear and these checks, so the save must happen inside
// the request itself: (7, 0) already reads (7, 1) while the show has only begun.
TEST(Flow, ClearSavesTheNextStageBeforeTheShow) {
  TestGame g({{kBig, 7}, {kDiamond, 5}});
  ClearCurrentStage(g);
  EXPECT_EQ(g.Gp(), GP::ClearPerformancing);
  EXPECT_EQ(unearth::DataController::Instance()->RecentStageV2i(), platform::Vec2i(7, 1));
  EXPECT_EQ(unearth::DataController::Instance()->Diamond_Local(), 5);
  const auto names = g.StateNames();
  // Guards the index size() - 2 below.
  ASSERT_GE(names.size(), 3u);
  // Clear is passed through within the same call; the state seen afterwards is already
  // ClearPerformancing, and the trace alone keeps both.
  EXPECT_EQ(names[names.size() - 2], "Clear");
  EXPECT_EQ(names.back(), "ClearPerformancing");
}

// Each case brings a new game to one state and presses the button once. An accepted press hides
// the result screen at once and leads to initialize after the fade; a refused one must leave
// screen, picture and states as they were.
TEST(Flow, NextStageButtonWorksOnlyAfterTheClear) {
  struct Case {
    GP state;
    bool accepted;
  };
  for (Case c : {Case{GP::SpawnPerformanceComplete, false}, Case{GP::ingame, false},
                 Case{GP::ClearPerformancing, true}, Case{GP::ClearPerformanceComplete, true}}) {
    SCOPED_TRACE(unearth::GpName(c.state));
    TestGame g;
    if (c.state == GP::SpawnPerformanceComplete) {
      ASSERT_TRUE(g.RunUntil(c.state));
    } else if (c.state == GP::ingame) {
      ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
      g.HoldIngame();
      g.Flow().OnClickedGoInGameButton();
    } else {
      ClearCurrentStage(g);
      ASSERT_TRUE(g.RunUntil(c.state));
    }
    auto* ui = unearth::UiManager::Instance();
    // Shown by hand, because some of these states would not show them; a press that hides them can
    // then be told from one that does nothing.
    ui->nextStageButton->SetActive(true);
    ui->smallResult->SetActive(true);
    auto* compliments = unearth::CompliementManager::Instance();
    compliments->nowComlimentImage = g.Scene().CreateObject("compliment picture");
    // A separate reference, which turns empty when the object is destroyed, whatever the manager
    // does with its own field.
    const platform::Ref<platform::SceneObject> picture = compliments->nowComlimentImage;
    g.Flow().OnClickedGoInitializeButton();
    EXPECT_EQ(ui->nextStageButton->ActiveSelf(), !c.accepted);
    EXPECT_EQ(ui->smallResult->ActiveSelf(), !c.accepted);
    EXPECT_EQ(static_cast<bool>(picture), !c.accepted) << "the compliment picture goes with an accepted press";
    const auto before = g.States().size();
    g.Frames(40);  // the fade to black lasts 30 frames
    const auto states = g.States();
    if (c.accepted) {
      // Guards states[before], the first change after the press. In the ClearPerformancing case
      // the show lasts about 2 s, or 120 frames, so its end cannot come first within the 40
      // frames.
      ASSERT_GT(states.size(), before);
      EXPECT_EQ(states[before].to, "initialize");
    } else {
      // Nothing else changes the state in these frames: small stage 0 waits for its button, and
      // the ingame case is held by HoldIngame.
      EXPECT_EQ(states.size(), before);
      EXPECT_EQ(g.Gp(), c.state);
    }
  }
}

TEST(Flow, NextStageFadesThenInitializesOnPinnedFrames) {
  TestGame g;
  ClearCurrentStage(g);
  ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
  const long long pressed = static_cast<long long>(g.Scene().FrameCount());
  g.Flow().OnClickedGoInitializeButton();
  auto* panel = unearth::EffectManager::Instance()->blackPanelOnCanvas.get();
  EXPECT_TRUE(panel->Object().ActiveSelf());
  // The index counts from 0, so 1 is the second initialize; the first one belongs to the start of
  // the game.
  ASSERT_TRUE(g.RunUntilEntered("initialize", 1, 100));
  // Twice the frame time a step: the 30th step, 29 frames after the press, passes 1.
  EXPECT_EQ(g.EnteredAt("initialize", 1) - pressed, 29);
  EXPECT_TRUE(panel->Object().ActiveSelf()) << "initialize shows the black panel again";
  EXPECT_EQ(panel->Color().a, 255);
}

// The clear show of the old stage is still running when the next stage begins. Its end normally
// asks for ClearPerformanceComplete, and that request must not reach the new stage.
TEST(Flow, StaleClearShowDoesNotPullTheNewStageBack) {
  TestGame g;
  ClearCurrentStage(g);
  ASSERT_EQ(g.Gp(), GP::ClearPerformancing);
  g.Frames(5);
  // Pressed early in the show: the fade (about 0.5 s) ends long before the show (about 2 s).
  g.Flow().OnClickedGoInitializeButton();
  ASSERT_TRUE(g.RunUntilEntered("SpawnPerformanceComplete", 1));
  // Small stage 1 goes to ingame by itself; the undug cube keeps it there, so a later state in the
  // list could not be an ordinary clear.
  g.HoldIngame();
  // Over three times the roughly 120 frames of the show, so its end would have come by now.
  g.Frames(400);
  const auto names = g.StateNames();
  // Starts at the second entry, since the first is the initialize of the game's start and would be
  // found at once.
  const auto init = std::find(names.begin() + 1, names.end(), "initialize");
  ASSERT_NE(init, names.end());
  const std::vector<std::string> after(init, names.end());
  const std::vector<std::string> expected = {"initialize", "main", "SpawnPerformancing", "SpawnPerformanceComplete",
                                             "ingame"};
  EXPECT_EQ(after, expected) << "the old run must not ask for ClearPerformanceComplete in the new stage";
  EXPECT_EQ(g.Gp(), GP::ingame);
  EXPECT_EQ(unearth::DataController::Instance()->RecentStageV2i(), platform::Vec2i(0, 1));
}

// The state stays ClearPerformanceComplete until the fade ends, so it cannot by itself tell the
// second press from the first. Accepting both would run two fades and initialize twice.
TEST(Flow, SecondNextStagePressDuringTheFadeStartsNothing) {
  TestGame g;
  ClearCurrentStage(g);
  ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
  g.Flow().OnClickedGoInitializeButton();
  // Ten frames into a fade that reaches initialize 29 frames after the press.
  g.Frames(10);
  g.Flow().OnClickedGoInitializeButton();
  ASSERT_TRUE(g.RunUntilEntered("SpawnPerformanceComplete", 1));
  g.HoldIngame();
  g.Frames(400);
  const auto names = g.StateNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "initialize"), 2) << "the first start and one next stage";
  EXPECT_EQ(g.Gp(), GP::ingame) << "small stage 1 starts by itself";
}

// A request for the state already held must have no side effects, so three things are compared:
// the list of changes, the number of scheduled sequences and the screen preset.
TEST(Flow, RequestingTheCurrentStateDoesNothing) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  const auto states = g.States().size();
  const auto sequences = g.Scene().GetScheduler().Count();
  // The state's preset shows the aim; hidden here, it stays hidden unless the preset is
  // switched again.
  platform::RectTransform* aim = unearth::IngameControllManager::Instance()->aim.get();
  ASSERT_NE(aim, nullptr);
  ASSERT_TRUE(aim->Object().ActiveSelf());
  aim->Object().SetActive(false);
  g.Flow().GameProgressionChange(GP::SpawnPerformanceComplete);
  EXPECT_EQ(g.States().size(), states);
  EXPECT_EQ(g.Scene().GetScheduler().Count(), sequences);
  EXPECT_FALSE(aim->Object().ActiveSelf()) << "the screen preset was switched again";
}

// The boss is small stage 4, the last of its big stage, so clearing (4, 4) saves (5, 0) and not
// (4, 5).
TEST(Flow, BossClearLeadsToTheNextBigStage) {
  auto content = coretest::EditedContent("boss-clear", [](nlohmann::json& s) {
    coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
  TestGame g({{kBig, 4}}, content);
  // No button is pressed: the boss stage starts by itself.
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.Flow().GameProgressionChange(GP::Clear);
  EXPECT_EQ(unearth::DataController::Instance()->RecentStageV2i(), platform::Vec2i(5, 0));
  ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
  g.Flow().OnClickedGoInitializeButton();
  ASSERT_TRUE(g.RunUntilEntered("initialize", 1));
  // Read after initialize, where the stage kind is decided from the new small stage 0.
  EXPECT_EQ(unearth::StageManager::Instance()->nowStageType, unearth::StageType::normalStage);
}

// Puts marked objects into the places where the managers keep what belongs to a stage, presses
// next, and checks through references that each one is gone after initialize. The buried object
// and the dig tool are the real ones of the stage.
TEST(Flow, InitializeClearsTheOldStageAway) {
  TestGame g;
  ClearCurrentStage(g);
  ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
  auto& scene = g.Scene();
  auto* stages = unearth::StageManager::Instance();
  platform::SceneObject* parent = scene.CreateObject("old stage");
  // A child of the stage parent and also held by its own field, so initialize meets it by two
  // ways.
  platform::SceneObject* soil = scene.CreateObject("old soil", parent);
  platform::SceneObject* piece = scene.CreateObject("old piece");
  platform::SceneObject* background = scene.CreateObject("old background");
  stages->nowInstStageParent = parent;
  stages->nowInsted_SoilParent = soil;
  // The empty entry stands for a piece that is already gone; clearing the list has to cope with
  // it.
  stages->nowSpawnedBossPuzzleObjects = {piece, nullptr};
  stages->nowStageBackground = background;
  platform::SceneObject* parked = scene.CreateObject("parked");
  // Parked objects are inactive but alive; they go when initialize empties the trash box.
  unearth::TrashBox::Instance()->DripInTrashBox(parked);
  auto* ui = unearth::UiManager::Instance();
  platform::SceneObject* answerParent = scene.CreateObject("old answer");
  platform::SceneObject* slot = scene.CreateObject("old slot");
  stages->nowSpawnedBossAnswerParent = answerParent;
  stages->nowSpawnedBossAnswerObjects = {slot};
  // The stage's own buried object and dig tool.
  const platform::Ref<platform::SceneObject> buried = stages->nowSpawnedNormalStageUnit;
  const platform::Ref<platform::SceneObject> tool = unearth::DigToolManager::Instance()->nowDigTool;
  ASSERT_TRUE(buried);
  ASSERT_TRUE(tool);
  const std::vector<platform::Ref<platform::SceneObject>> layers = {ui->worldCanvasAssemble, ui->worldCanvasFilm,
                                                                    ui->worldCanvasBacklight1, ui->worldCanvasBacklight2};
  // Switched on by hand, so finding them hidden later shows that initialize hides them.
  for (const auto& layer : layers) layer->SetActive(true);
  // Saved behind the counter's back: initialize shows the stored count.
  g.Prefs().Set("Diamond_Local", 9);
  const int reclaimed = g.App().ReclaimCount();
  // Freed at the end of the frame: only references may be looked at afterwards.
  const std::vector<platform::Ref<platform::SceneObject>> gone = {parent,       soil, piece,  background, parked,
                                                                  answerParent, slot, buried, tool};

  g.Flow().OnClickedGoInitializeButton();
  ASSERT_TRUE(g.RunUntilEntered("initialize", 1));
  for (const auto& o : gone) EXPECT_FALSE(o) << "an object of the old stage is still there";
  EXPECT_EQ(unearth::TrashBox::Instance()->Object().ChildCount(), 0u);
  for (const auto& layer : layers) EXPECT_FALSE(layer->ActiveSelf()) << layer->Name();
  EXPECT_EQ(ui->crystalAmount->Text(), "9");
  // One initialize asks for exactly one reclaim.
  EXPECT_EQ(g.App().ReclaimCount(), reclaimed + 1);
}

TEST(Flow, CameraIsPlacedForTheStageKind) {
  struct Case {
    bool boss;
    platform::Vec3 position;
  };
  for (Case c : {Case{false, {0.0f, 17.3f, -54.2f}}, Case{true, {0.0f, 19.28f, -63.0f}}}) {
    auto content = coretest::EditedContent("camera", [&](nlohmann::json& s) {
      coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = c.boss;
      // A position that neither case expects, so a match can only come from the game placing the
      // camera.
      coretest::SceneObjectJson(s, "Main Camera")["position"] = {1, 2, 3};
    });
    TestGame g({}, content);
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
    platform::SceneObject& cam = g.Scene().MainCamera()->Object();
    // Checks the position on its own: the late tick described below turns the camera but leaves it
    // in place.
    EXPECT_NEAR(glm::distance(cam.Position(), c.position), 0.0f, 1e-4f);
    const platform::Quat q = platform::math::Euler(16.1f, 0.0f, 0.0f);
    // The camera director's late tick of the same frame has already turned it once,
    // halfway toward the look point of the stage kind.
    const platform::Vec3 look = c.boss ? platform::Vec3(0.0f, 3.0f, 0.0f) : platform::Vec3(0.0f, 2.5f, 0.0f);
    // For the normal stage the look direction is (0, 2.5 - 17.3, 54.2) = (0, -14.8, 54.2), about
    // 15.3 degrees downward. Halfway from the starting 16.1 degrees that gives about 15.7.
    const platform::Quat turned = platform::math::Nlerp(q, platform::math::LookRotation(look - c.position), 0.5f);
    // A quaternion and its negative are the same rotation, so the dot product may be near 1 or -1;
    // abs accepts both.
    EXPECT_NEAR(std::abs(glm::dot(cam.LocalRotation(), turned)), 1.0f, 1e-5f);
  }
}

TEST(Flow, TargetFrameRateIs300) {
  TestGame g;
  // Read before any frame has run, so the rate is set while the scene loads. It has no effect on
  // the 1/60 s steps that the tests pass in.
  EXPECT_EQ(g.Scene().TargetFrameRate(), 300);
}

// Clearing a boss normally adds 1 to the big stage, which would overflow at the largest int. The
// number stays at its maximum instead, while the small stage still returns to 0.
TEST(Flow, HugeBigStageStopsGrowingInsteadOfOverflowing) {
  const int max = std::numeric_limits<int>::max();
  auto content = coretest::EditedContent("huge", [](nlohmann::json& s) {
    coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
  TestGame g({{kBig, max}}, content);
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.Flow().GameProgressionChange(GP::Clear);
  EXPECT_EQ(unearth::DataController::Instance()->RecentStageV2i(), platform::Vec2i(max, 0));
}

// Repeats the placement by hand: a ray from the camera through the aim, its first hit, then a pull
// toward the camera. The ray must use the camera rotation that the tool was placed with, hence the
// saved quaternion.
TEST(Flow, DigToolIsPlacedUnderTheAimPulledTowardTheCamera) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  // The tool appears while the spawn of the tool waits its frame.
  platform::SceneObject* tool = g.Scene().CreateObject("tool");
  // The pull is measured from where the tool was before the frame, so this start position enters
  // the expected result.
  const platform::Vec3 t(1.0f, 2.0f, 3.0f);
  tool->SetPosition(t);
  unearth::DigToolManager::Instance()->nowDigTool = tool;
  platform::Camera* camera = g.Scene().MainCamera();
  // The tool is placed before the camera director turns the camera in its late tick.
  const platform::Quat placedWith = camera->Object().Rotation();
  g.Frame();
  // The late tick has turned the camera during the frame; without turning it back the ray would
  // meet another point.
  camera->Object().SetRotation(placedWith);

  const platform::Vec2 aim = unearth::IngameControllManager::Instance()->aim->AnchoredPosition();
  // The anchored position of the aim serves directly as the screen point.
  const platform::Ray ray = camera->ScreenPointToRay(platform::Vec3(aim, 0.0f));
  // The first thing the ray meets: the block, or the ground around it.
  const auto hit = g.Scene().Physics().Raycast(ray);
  ASSERT_TRUE(hit);
  const platform::Vec3 p = hit->point;
  const platform::Vec3 c = camera->Object().Position();
  // With the camera at (0, 17.3, -54.2), c - t is (-1, 15.3, -57.2), and a fifth of it moves the
  // tool by (-0.2, 3.06, -11.44) from the hit point.
  EXPECT_NEAR(glm::distance(tool->Position(), p + (c - t) * 0.2f), 0.0f, 1e-3f);
}

// The two kinds of stage are presented in opposite ways: a normal stage gets a Rotate on its
// parent and keeps the puzzle layer hidden, the boss stage shows the layer and gets no Rotate.
TEST(Flow, PresentedStageSpinsOrShowsThePuzzleLayer) {
  for (bool boss : {false, true}) {
    SCOPED_TRACE(boss ? "boss" : "normal");
    auto content = coretest::EditedContent("presented", [&](nlohmann::json& s) {
      coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = boss;
    });
    TestGame g({}, content);
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformancing));
    auto* stages = unearth::StageManager::Instance();
    if (!stages->nowInstStageParent) stages->nowInstStageParent = g.Scene().CreateObject("stage parent");
    // Held across the change of state, so the check below looks at the same parent that existed
    // during SpawnPerformancing.
    const platform::Ref<platform::SceneObject> parent = stages->nowInstStageParent;
    auto* ui = unearth::UiManager::Instance();
    // Hidden for both kinds at this point, so the boss layer must be switched on by the step to
    // SpawnPerformanceComplete.
    EXPECT_FALSE(ui->worldCanvasAssemble->ActiveSelf());
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetComponent<unearth::Rotate>() != nullptr, !boss);
    EXPECT_EQ(ui->worldCanvasAssemble->ActiveSelf(), boss);
  }
}
