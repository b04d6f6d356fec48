// The clear show on the real scene with the fixture stage, headless at fixed frame
// times: the boss stage's name only, the soil thrown off last to first before the
// object leaves the block (a block too large for one frame over several, the object let
// go first), the flight's length at 60 and 300 frames a second, the fireworks and back
// lights at its end, and the shown object's spin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StageTestGame.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/ParticlePlayer.h"
#include "platform/ui/UiText.h"
#include "presentation/ParticleManager.h"
#include "presentation/UiManager.h"
#include "stages/Rotate.h"
#include "stages/Stage.h"
#include "stages/TrashBox.h"
#include "stages/StageManager.h"

using coretest::TestGame;
using platform::Quat;
using platform::Ref;
using platform::SceneObject;
using platform::Vec3;
using unearth::GP;
using unearth::StageManager;

namespace {

// Notes each re-parenting of its object, in the order they happen.
struct ParentLog {
  // The pointers serve only for comparing identity. The world position is the one held at the
  // moment of the change, so a later move does not alter the entry.
  struct Entry {
    const SceneObject* object;
    const SceneObject* parent;
    Vec3 world;
  };
  std::vector<Entry> entries;
};

// Each test puts one of these on every cube and on the stage object, all writing to the same
// borrowed log. The shared vector gives one order across the objects, which is how the tests tell
// whether the object left before or after the cubes.
class ParentRecorder : public platform::Component {
 public:
  explicit ParentRecorder(ParentLog* log) : log_(log) {}
  void OnHierarchyChanged() override {
    // The parent is read inside the notification, and the tests expect the new one there: the
    // trash box for a cube, null for an object let go to the top level.
    log_->entries.push_back({&Object(), Object().Parent(), Object().Position()});
  }

 private:
  ParentLog* log_;
};

// The static local builds the fixture folder at the first call, and later calls get the same path.
// The boss test edits its scene and so makes a folder of its own.
const std::filesystem::path& NormalContent() {
  static const auto dir = stagetest::FixtureContent("clear-show");
  return dir;
}

// Plays the fixture stage (0, 0) to ingame at 60 fps and keeps it there.
void PlayToIngame(TestGame& g) {
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  // The button comes after the spawn show is complete, and ingame is held only once it has been
  // reached.
  g.Flow().OnClickedGoInGameButton();
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.HoldIngame();
}

// The fireworks alive now (top-level copies of the firework template).
std::vector<SceneObject*> Fireworks(platform::Scene& scene) {
  // A firework is known by its template's name and by having no parent. Objects marked destroyed
  // but still listed are left out.
  const std::string& name = unearth::ParticleManager::Instance()->fireWorkTemplate->Name();
  std::vector<SceneObject*> out;
  for (platform::ParticlePlayer* p : platform::ParticlePlayer::AllIn(scene))
    if (!p->Object().IsDestroyed() && !p->Object().Parent() && p->Object().Name() == name) out.push_back(&p->Object());
  return out;
}
// Tests compare this with a count taken before the show, so fireworks already in the scene do not
// matter.
std::size_t FireworkCount(platform::Scene& scene) { return Fireworks(scene).size(); }

}  // namespace

// Checks the boss branch of the clear show by taking the state before the start and comparing it
// right after, with no frame in between. Whatever differs was done by the start itself.
TEST(ClearShow, BossStageShowEndsWithinTheCallAndOnlyNamesTheBoss) {
  auto content = stagetest::FixtureContent("clear-show-boss", [](nlohmann::json& s) {
    coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
  TestGame g({}, content);
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  auto* stages = StageManager::Instance();
  auto* ui = unearth::UiManager::Instance();
  ASSERT_EQ(stages->nowStageType, unearth::StageType::bossStage);
  // A marker text, so the name checks below cannot pass on a name that was already showing.
  ui->bossNameText->SetText("before");
  std::vector<Vec3> places;
  for (const auto& piece : stages->nowSpawnedBossPuzzleObjects) places.push_back(piece->Position());
  const Vec3 answer = stages->nowSpawnedBossAnswerParent->Position();
  // Taken before the start: a show that finishes within the call and starts nothing else leaves
  // this count as it was.
  const std::size_t sequences = g.Scene().GetScheduler().Count();
  const std::size_t fireworks = FireworkCount(g.Scene());

  // The start runs the sequence up to its first wait. One that never waits is therefore over when
  // the call returns, without a frame.
  const platform::SequenceRef show = stages->StartSequence(stages->ClearPerformance());
  EXPECT_FALSE(show.Running()) << "finished before the start returned";
  const auto* stage = stages->nowSpawnedBossAnswerParent->GetComponent<unearth::Stage>();
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(ui->bossNameText->Text(), stage->p_StageData.stageName) << "the name on the answer's stage record";
  EXPECT_EQ(ui->bossNameText->Text(), "Fixture Boss");
  EXPECT_EQ(g.Scene().GetScheduler().Count(), sequences) << "nothing else was started";
  EXPECT_EQ(FireworkCount(g.Scene()), fireworks);
  EXPECT_FALSE(ui->worldCanvasBacklight1->ActiveSelf());
  EXPECT_FALSE(ui->worldCanvasBacklight2->ActiveSelf());
  EXPECT_FALSE(ui->worldCanvasFilm->ActiveSelf());
  for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(stages->nowSpawnedBossPuzzleObjects[i]->Position(), places[i]);
  EXPECT_EQ(stages->nowSpawnedBossAnswerParent->Position(), answer);
}

// Covers a block that fits into one frame's share: every cube goes to the trash box and then the
// object is let go, all inside the progression change.
TEST(ClearShow, SoilIsThrownOffLastChildFirstAndTheObjectLeavesAfterItKeepingItsPlace) {
  TestGame g({}, NormalContent());
  PlayToIngame(g);
  auto* stages = StageManager::Instance();
  SceneObject* soil = stages->nowInsted_SoilParent.get();
  SceneObject* unit = stages->nowSpawnedNormalStageUnit.get();
  ASSERT_TRUE(soil && unit);
  // A copy of the child list, needed because the show empties the block and the order is compared
  // afterwards.
  const std::vector<SceneObject*> cubes = soil->Children();
  ASSERT_GT(cubes.size(), 10u);
  ParentLog log;
  // The recorders go on after the stage is built, so the log holds only what the show does.
  for (SceneObject* cube : cubes) cube->AddComponent<ParentRecorder>(&log);
  unit->AddComponent<ParentRecorder>(&log);
  const Vec3 unitWorld = unit->Position();
  const platform::SceneObject* trash = &unearth::TrashBox::Instance()->Object();

  g.Flow().GameProgressionChange(GP::Clear);
  ASSERT_EQ(g.Gp(), GP::ClearPerformancing);
  // No frame has run since the change. The exact count also shows that each object was re-parented
  // once and not moved through some parent in between.
  ASSERT_EQ(log.entries.size(), cubes.size() + 1);
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    SCOPED_TRACE(i);
    // With 12 cubes, entry 0 must be cube 11 and entry 11 must be cube 0.
    EXPECT_EQ(log.entries[i].object, cubes[cubes.size() - 1 - i]) << "from the last child to the first";
    EXPECT_EQ(log.entries[i].parent, trash);
  }
  EXPECT_EQ(soil->ChildCount(), 0u);
  const auto& last = log.entries.back();
  EXPECT_EQ(last.object, unit) << "the object is detached after every cube";
  EXPECT_EQ(last.parent, nullptr);
  EXPECT_NEAR(glm::length(last.world - unitWorld), 0.0f, 1e-4f) << "keeping its world placement";
  EXPECT_TRUE(unearth::UiManager::Instance()->worldCanvasFilm->ActiveSelf()) << "the film starts with the show";
}

// Covers the other order: when the cubes exceed the share, the object is let go first and the
// cubes follow over several frames, while film and flight wait for the last of them.
TEST(ClearShow, ABlockLargerThanAFramesShareIsThrownOffOverFramesLastChildFirstAfterTheObjectLetGo) {
  TestGame g({}, NormalContent());
  PlayToIngame(g);
  auto* stages = StageManager::Instance();
  SceneObject* soil = stages->nowInsted_SoilParent.get();
  SceneObject* unit = stages->nowSpawnedNormalStageUnit.get();
  ASSERT_TRUE(soil && unit);
  const std::vector<SceneObject*> cubes = soil->Children();
  ASSERT_GT(cubes.size(), 10u);
  // Rounding down and adding one makes three shares exceed the block while two fall short of it.
  // With 12 cubes the share is 5, thrown as 5, 5 and 2.
  const std::size_t share = cubes.size() / 3 + 1;  // three frames, the last one short
  stages->throwOffPerFrame = share;
  ParentLog log;
  for (SceneObject* cube : cubes) cube->AddComponent<ParentRecorder>(&log);
  unit->AddComponent<ParentRecorder>(&log);
  const Vec3 unitWorld = unit->Position();
  auto* film = unearth::UiManager::Instance()->worldCanvasFilm.get();

  g.Flow().GameProgressionChange(GP::Clear);
  ASSERT_EQ(g.Gp(), GP::ClearPerformancing);
  ASSERT_FALSE(log.entries.empty());
  EXPECT_EQ(log.entries.front().object, unit) << "the object is let go before the first cube";
  EXPECT_EQ(log.entries.front().parent, nullptr);
  EXPECT_NEAR(glm::length(log.entries.front().world - unitWorld), 0.0f, 1e-4f);
  // The first pass looks at the state right after the change, which already threw one share. A
  // frame is run only while cubes remain, so the third pass ends without one and the checks below
  // see the frame of the last cubes.
  for (std::size_t frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const std::size_t thrown = std::min(cubes.size(), frame * share);
    // The extra one is the object's own entry at the front of the log.
    EXPECT_EQ(log.entries.size(), 1 + thrown);
    EXPECT_EQ(soil->ChildCount(), cubes.size() - thrown) << "the rest stays in the block";
    if (thrown < cubes.size()) {
      EXPECT_FALSE(film->ActiveSelf()) << "the show goes on once every cube is off";
      EXPECT_NEAR(glm::length(unit->Position() - unitWorld), 0.0f, 1e-4f) << "the flight waits too";
      g.Frame();
    }
  }
  EXPECT_TRUE(film->ActiveSelf());
  EXPECT_LT(glm::length(StageManager::kShowPoint - unit->Position()), glm::length(StageManager::kShowPoint - unitWorld))
      << "the flight begins in the frame of the last cubes";
  const platform::SceneObject* trash = &unearth::TrashBox::Instance()->Object();
  ASSERT_EQ(log.entries.size(), cubes.size() + 1);
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    SCOPED_TRACE(i);
    // Shifted by one, because entry 0 belongs to the object.
    EXPECT_EQ(log.entries[1 + i].object, cubes[cubes.size() - 1 - i]) << "from the last child to the first";
    EXPECT_EQ(log.entries[1 + i].parent, trash);
  }
}

// One frame rate to run the flight test at; the name becomes the suffix of the test's name.
struct RateCase {
  const char* name;
  float dt;
};

class ClearShowRate : public ::testing::TestWithParam<RateCase> {};

// Runs the whole show at one frame time. Flight and closing pause are measured in seconds, the
// spin in frames, so running it at two rates tells the two apart.
TEST_P(ClearShowRate, FlightLastsTillTheFrameTimesPassOneSecondThenFireworksLightsAndSpin) {
  const float dt = GetParam().dt;
  // The first step counts the frame the show starts in; the flight goes on in every step
  // whose sum of frame times has not yet passed one second.
  int steps = 0;
  // Adds up frame times in float as a running timer would, since rounding decides which step
  // passes one second; dividing one by dt could be a step off. A sum of exactly one still flies:
  // with dt 0.25 the sums 0.25, 0.5, 0.75 and 1.0 give 4 steps.
  for (float t = dt; !(t > 1.0f); t += dt) ++steps;

  TestGame g({}, NormalContent());
  PlayToIngame(g);
  g.Frame(dt);  // the frame the show starts in has this frame time too
  auto* stages = StageManager::Instance();
  auto* ui = unearth::UiManager::Instance();
  const Ref<SceneObject> unit = stages->nowSpawnedNormalStageUnit;
  SceneObject* parent = stages->nowInstStageParent.get();
  auto* rotate = parent->GetComponent<unearth::Rotate>();
  ASSERT_NE(rotate, nullptr);
  ASSERT_FALSE(rotate->rotateOption.stopRotate);
  const std::size_t fireworks = FireworkCount(g.Scene());
  const Vec3 start = unit->Position();

  g.Flow().GameProgressionChange(GP::Clear);
  const float startDistance = glm::length(StageManager::kShowPoint - start);
  // Makes sure there is a real distance to fly, or the comparisons below would prove little.
  ASSERT_GT(startDistance, 1.0f);
  float lastDistance = glm::length(StageManager::kShowPoint - unit->Position());
  EXPECT_LT(lastDistance, startDistance) << "the first step comes within the call";
  int frames = 0;
  float second = -1.0f;
  // The lights mark the end of the flight. The limit keeps a show that never lights them from
  // hanging the test; at 300 frames a second about 300 frames are needed.
  while (!ui->worldCanvasBacklight1->ActiveSelf() && frames < 2000) {
    g.Frame(dt);
    ++frames;
    const float d = glm::length(StageManager::kShowPoint - unit->Position());
    // Equal distances are allowed, since steps close to the point may be too small to show in a
    // float.
    EXPECT_LE(d, lastDistance) << "never away from the show point";
    lastDistance = d;
    if (frames == 1) second = d;
  }
  // The first step was taken inside the change, so with dt 0.25 the call and frames 1 to 3 fly,
  // and frame 4, at 1.25, lights up: 4 frames for 4 steps.
  EXPECT_EQ(frames, steps) << "the lights come on in the step that passes one second";
  // Measured after two steps, the one in the call and the one in the first frame. An object that
  // jumped to the point would fail here.
  EXPECT_GT(second, 0.5f * startDistance) << "it flies there: the first steps are small";
  EXPECT_LT(glm::length(StageManager::kShowPoint - unit->Position()), 0.02f) << "it eased into the point";

  // The end of the flight, in the same step.
  EXPECT_TRUE(ui->worldCanvasBacklight2->ActiveSelf());
  EXPECT_TRUE(rotate->rotateOption.stopRotate);
  ASSERT_EQ(FireworkCount(g.Scene()), fireworks + 1);
  EXPECT_EQ(Fireworks(g.Scene()).back()->Position(), StageManager::kFireWorkPoint);
  EXPECT_EQ(g.Gp(), GP::ClearPerformancing);

  // The spin: 0.6 degrees a frame about its own up axis, whatever the frame rate; the
  // stage parent stands still.
  const Quat parentTurn = parent->Rotation();
  for (int i = 0; i < 5; ++i) {
    const Quat before = unit->LocalRotation();
    g.Frame(dt);
    // Multiplying on the right turns the object about its own up axis; on the left it would be the
    // parent's axis.
    const Quat expected = before * platform::math::Euler(0.0f, StageManager::kShowSpinDegreesPerFrame, 0.0f);
    EXPECT_NEAR(platform::math::Angle(unit->LocalRotation(), expected), 0.0f, 1e-3f);
    // Checks the size of the turn against a plain number, as the line above would accept whatever
    // value the constant had.
    EXPECT_NEAR(platform::math::Angle(unit->LocalRotation(), before), 0.6f, 1e-2f);
  }
  EXPECT_NEAR(platform::math::Angle(parent->Rotation(), parentTurn), 0.0f, 1e-4f);

  // One second after the fireworks the show is over and the flow goes on.
  int after = 5;
  // The count starts at 5 for the spin frames already run since the lights came on.
  while (g.Gp() == GP::ClearPerformancing && after < 2000) {
    g.Frame(dt);
    ++after;
  }
  EXPECT_EQ(g.Gp(), GP::ClearPerformanceComplete);
  // One and a half frames of leeway: at 60 frames a second, 59 to 61 frames pass.
  EXPECT_NEAR(after * dt, 1.0f, 1.5f * dt);
}

INSTANTIATE_TEST_SUITE_P(Rates, ClearShowRate,
                         ::testing::Values(RateCase{"fps60", 1.0f / 60.0f}, RateCase{"fps300", 1.0f / 300.0f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ClearShow, RotateObjectTurnsItsTargetEachFrameUntilItIsGone) {
  TestGame g({}, NormalContent());
  g.Frame();
  auto* stages = StageManager::Instance();
  SceneObject* target = g.Scene().CreateObject("shown");
  // Tilted on two axes, so that a turn about the world's up axis would give a different result
  // from one about its own.
  const Quat tilted = platform::math::Euler(20.0f, 0.0f, 10.0f);
  target->SetLocalRotation(tilted);
  const platform::SequenceRef spin = stages->StartSequence(stages->RotateObject(target));
  // The first turn comes at the start.
  EXPECT_NEAR(platform::math::Angle(target->LocalRotation(), tilted * platform::math::Euler(0, 0.6f, 0)), 0.0f, 1e-3f);
  // With the turn made at the start these make 100 turns of 0.6 degrees. The tolerance is wider
  // than above because rounding adds up over them.
  g.Frames(99);
  EXPECT_NEAR(platform::math::Angle(target->LocalRotation(), tilted * platform::math::Euler(0, 60.0f, 0)), 0.0f, 2e-2f)
      << "100 frames: 60 degrees about its own tilted up axis";
  EXPECT_TRUE(spin.Running());
  g.Scene().Destroy(target);
  g.Frame();
  EXPECT_FALSE(spin.Running()) << "it ends in the first frame its target is gone";
}

// Leaves the stage while the object is still flying and checks that the rest of the old show does
// not reach the new stage.
TEST(ClearShow, MovingOnDuringTheFlightLeavesTheNextStageWithoutLightsFireworksOrSpin) {
  TestGame g({}, NormalContent());
  PlayToIngame(g);
  auto* ui = unearth::UiManager::Instance();
  // Counted before the clear, so a firework from the abandoned show would raise the number checked
  // at the end.
  const std::size_t fireworks = FireworkCount(g.Scene());
  g.Flow().GameProgressionChange(GP::Clear);
  g.Frames(3);
  // The fade to black takes half a second, so the next stage begins before the flight's end.
  g.Flow().OnClickedGoInitializeButton();
  ASSERT_TRUE(g.RunUntilEntered("initialize", 1));
  ASSERT_TRUE(g.RunUntilEntered("SpawnPerformanceComplete", 1));
  g.HoldIngame();
  // At 60 frames a second this is two seconds, longer than the whole flight, so an old show still
  // running would have reached its lights and fireworks by now.
  g.Frames(120);
  EXPECT_FALSE(ui->worldCanvasBacklight1->ActiveSelf()) << "the old show lit no lights on the new stage";
  EXPECT_FALSE(ui->worldCanvasBacklight2->ActiveSelf());
  EXPECT_EQ(FireworkCount(g.Scene()), fireworks);
  auto* stages = StageManager::Instance();
  ASSERT_TRUE(stages->nowInstStageParent);
  auto* rotate = stages->nowInstStageParent->GetComponent<unearth::Rotate>();
  ASSERT_NE(rotate, nullptr);
  EXPECT_FALSE(rotate->rotateOption.stopRotate) << "the new block keeps spinning";
  EXPECT_EQ(g.Gp(), GP::ingame);
}
