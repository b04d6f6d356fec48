// Stage spawning and preparation on the fixture stage, through the real game flow.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/DataController.h"
#include "core/Layers.h"
#include "platform/render/Camera.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "soil/MyPhysics.h"
#include "soil/SoilsManager.h"
#include "stages/Resizing.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"
#include "stages/StageTestGame.h"

namespace {

using coretest::TestGame;
using unearth::GP;
using unearth::StageManager;

// Returns a null json when the event has not happened, so callers check is_null before they read a
// field. The trace holds the whole run, and the earliest match wins.
nlohmann::json FirstEvent(const TestGame& g, const std::string& event) {
  for (const auto& j : g.Trace())
    if (j["event"] == event) return j;
  return nullptr;
}

TEST(Spawn, NormalStageBuildsTheBlockTheObjectAndTheBackground) {
  TestGame g({}, stagetest::FixtureContent("spawn-normal"));
  // Stops before preparation, while the block is still whole: 5 x 5 x 5 = 125 cubes.
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformancing));
  StageManager& s = *StageManager::Instance();

  ASSERT_TRUE(s.nowInstStageParent);
  EXPECT_EQ(s.nowInstStageParent->Name(), "stage(0, 0)");
  ASSERT_TRUE(s.nowInsted_SoilParent);
  EXPECT_EQ(s.nowInsted_SoilParent->Parent(), s.nowInstStageParent.get());
  ASSERT_EQ(s.nowInsted_SoilParent->ChildCount(), 125u);

  // The materials are indexed by the numeric value of the view type, so their order in the content
  // must follow the enum.
  const auto& winter = s.stageSoilViewMaterials[static_cast<int>(unearth::StageViewType::winter)];
  int outside = 0;
  for (platform::SceneObject* cube : s.nowInsted_SoilParent->Children()) {
    auto* p = cube->GetComponent<unearth::MyPhysics>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->connectFoundation);
    EXPECT_EQ(cube->Layer(), unearth::Layers::SOIL_LAYER);
    // The layers are centred at y 0.15, 0.45, 0.75, 1.05 and 1.35, so 1.3 parts the top one from
    // the rest.
    const bool top = cube->Position().y > 1.3f;
    // Only the top layer has nothing above it.
    EXPECT_EQ(cube->GetComponent<platform::MeshRenderer>()->material, top ? winter.OutMaterial : winter.InsideMaterial);
    outside += top;
  }
  // One layer of 5 x 5 cubes.
  EXPECT_EQ(outside, 25);
  // Cubes stand at coordinate x distance in the world.
  EXPECT_NEAR(s.nowInsted_SoilParent->Child(0)->Position().x, -0.6f, 1e-5f);
  // Layout height 0.5 times the cube distance 0.3. Likewise x is -2 times 0.3.
  EXPECT_NEAR(s.nowInsted_SoilParent->Child(0)->Position().y, 0.15f, 1e-5f);

  ASSERT_TRUE(s.nowSpawnedNormalStageUnit);
  EXPECT_EQ(s.nowSpawnedNormalStageUnit->Layer(), unearth::Layers::IGNORE_RAY);
  EXPECT_NE(s.nowSpawnedNormalStageUnit->GetComponent<unearth::Resizing>(), nullptr);
  // A 2 x 1 x 1 box sized along x to 1.2.
  EXPECT_NEAR(s.nowSpawnedNormalStageUnit->LocalScale().x, 0.6f, 1e-5f);
  // Checks the size in the world as well as the scale: 2 x 0.6 = 1.2.
  const platform::Bounds b = s.nowSpawnedNormalStageUnit->GetComponent<platform::BoxCollider>()->WorldBounds();
  EXPECT_NEAR(b.Size().x, 1.2f, 1e-4f);

  // winter takes stageBackground[2].
  ASSERT_TRUE(s.nowStageBackground);
  EXPECT_EQ(s.nowStageBackground->Name(), "SnowfieldBackground");
  // The background has no parent, so it does not belong to the stage object.
  EXPECT_EQ(s.nowStageBackground->Parent(), nullptr);

  const auto spawn = FirstEvent(g, "spawn");
  ASSERT_FALSE(spawn.is_null());
  EXPECT_EQ(spawn["stage"], nlohmann::json::array({0, 0}));
  EXPECT_EQ(spawn["kind"], "normalStage");
  EXPECT_EQ(spawn["view"], "winter");
  EXPECT_EQ(spawn["cubes"], 125);
}

// One frame length and stage kind, with the exact number of frames the spawn must take.
struct WaitCase {
  float dt;
  bool boss;
  long long frames;  // from entering main to the spawn's end
};

class SpawnWaits : public ::testing::TestWithParam<WaitCase> {};

// Normal: three end-of-frame waits, half a second, one more end of frame, one frame.
// Boss: one end of frame per piece, one after the fourth, one frame.
TEST_P(SpawnWaits, CountedInFrames) {
  const WaitCase c = GetParam();
  TestGame g({}, stagetest::FixtureContent("spawn-waits", [&](nlohmann::json& scene) {
    coretest::ComponentJson(scene, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = c.boss;
  }));
  // The limit of 200 frames keeps a spawn that never ends from hanging the test. The null check
  // below then reports it.
  for (int i = 0; i < 200 && FirstEvent(g, "spawn").is_null(); ++i) g.Frame(c.dt);
  const auto spawn = FirstEvent(g, "spawn");
  ASSERT_FALSE(spawn.is_null());
  // Half a second takes 30 frames at 1/60, 8 at 0.0625 and 5 at 0.1. The other waits add 3 each
  // time, which gives 33, 11 and 8. A boss spawn has no timed wait, so it takes 5 frames at either
  // length.
  EXPECT_EQ(spawn["frame"].get<long long>() - g.EnteredAt("main"), c.frames);
  // The event and the change of phase fall in the same frame.
  EXPECT_EQ(g.EnteredAt("SpawnPerformancing"), spawn["frame"].get<long long>());
}

INSTANTIATE_TEST_SUITE_P(Table, SpawnWaits,
                         ::testing::Values(WaitCase{1.0f / 60.0f, false, 33}, WaitCase{0.0625f, false, 11},
                                           WaitCase{0.1f, false, 8}, WaitCase{1.0f / 60.0f, true, 5},
                                           WaitCase{0.1f, true, 5}));

TEST(Spawn, BossStageBuildsFourPiecesAndTriggerSlots) {
  // The fixture catalogue has a single record, so the saved big stage 3 wraps round to it.
  TestGame g({{"RecentBigStage", 3}}, stagetest::FixtureContent("spawn-boss", [](nlohmann::json& scene) {
    coretest::ComponentJson(scene, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  }));
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformancing));
  StageManager& s = *StageManager::Instance();
  ASSERT_TRUE(s.nowSpawnedBossAnswerParent);
  EXPECT_EQ(s.nowSpawnedBossAnswerParent->LocalScale(), platform::Vec3(1.5f));
  ASSERT_EQ(s.nowSpawnedBossAnswerObjects.size(), 4u);
  // The answer slots are there to be touched, not seen: the renderer is off and the collider is a
  // trigger.
  for (const auto& slot : s.nowSpawnedBossAnswerObjects) {
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->Layer(), unearth::Layers::ANSWER_LAYER);
    EXPECT_FALSE(slot->GetComponent<platform::MeshRenderer>()->Enabled());
    auto* box = slot->GetComponent<platform::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsTrigger());
  }
  ASSERT_EQ(s.nowSpawnedBossPuzzleObjects.size(), 4u);
  // Read after the spawn, so the expected positions below hold only while the camera stays where
  // it was when the pieces were placed.
  const platform::Vec3 camera = g.Scene().MainCamera()->Object().Position();
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& piece = s.nowSpawnedBossPuzzleObjects[i];
    ASSERT_TRUE(piece);
    // Without a parent, local scale and position are also those in the world.
    EXPECT_EQ(piece->Parent(), nullptr);
    EXPECT_EQ(piece->Layer(), unearth::Layers::PUZZLE_LAYER);
    // 0.8 along its largest axis (x of the 2 x 1 x 1 box).
    EXPECT_NEAR(piece->LocalScale().x, 0.4f, 1e-5f);
    // In a row from -1.1 to 1.1, pulled 38 % toward the camera in y and z only.
    const float x = -1.1f + 2.2f * std::min(1.0f, static_cast<float>(i) * 0.3333f);
    // The factor is 0.3333 and not a third: the last piece gets 0.9999 and stands at 1.09978. The
    // tolerance is fine enough to tell that from 1.1.
    EXPECT_NEAR(piece->Position().x, x, 1e-4f);
    // Moves 38 % of the way from height 1.5 to the camera's height. The next line does the same
    // from z -5.
    EXPECT_NEAR(piece->Position().y, 1.5f + (camera.y - 1.5f) * 0.38f, 1e-3f);
    EXPECT_NEAR(piece->Position().z, -5.0f + (camera.z + 5.0f) * 0.38f, 1e-3f);
  }
  ASSERT_TRUE(s.nowStageBackground);
  EXPECT_EQ(s.nowStageBackground->Name(), "BossBackground");
  EXPECT_NEAR(s.nowStageBackground->Position().y, -0.6f, 1e-6f);
}

// A save the game never writes (a hand-edited or foreign one) may hold any coordinate:
// the big stage wraps to a record, never a negative index, and a small stage outside 0..4
// spawns small stage 0 of its record.
TEST(Spawn, CoordinatesOutsideTheSavedRangeReadSoundly) {
  TestGame g({}, stagetest::FixtureContent("spawn-odd-coordinates", [](nlohmann::json& scene) {
    nlohmann::json row = stagetest::FixtureRecord();
    row["stageName"] = "Row";
    // Only the first layout differs, so three cubes in the city look prove that record 1 and small
    // stage 0 were both chosen.
    row["soilTemplate"] = {"fixtures/row.json", "fixtures/block.json", "fixtures/block.json", "fixtures/block.json"};
    coretest::ComponentJson(scene, "StageManager", "StageManager")["allStageData"].push_back(row);
  }));
  // Lets the game's own first spawn and preparation finish before StageSpawn is called directly.
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  StageManager& s = *StageManager::Instance();
  ASSERT_EQ(s.allStageData.size(), 2u);
  struct Case {
    platform::Vec2i stage;
    int cubes;
    const char* view;
  };
  // With two records, even big stages give record 0 and odd ones record 1, negative ones too: -1
  // gives 1, -2 gives 0. INT_MIN is even, INT_MIN + 1 and INT_MAX are odd. The extremes are there
  // because negating or adding to them could overflow.
  for (const Case c : {Case{{-1, -2}, 3, "city"}, Case{{-2, 7}, 125, "winter"}, Case{{INT_MIN, INT_MIN}, 125, "winter"},
                       Case{{INT_MIN + 1, -1}, 3, "city"}, Case{{INT_MAX, 5}, 3, "city"}}) {
    SCOPED_TRACE(std::to_string(c.stage.x) + ", " + std::to_string(c.stage.y));
    // The trace keeps growing over the run, so only events past this mark belong to the spawn
    // under test.
    const std::size_t before = g.Trace().size();
    s.StageSpawn(c.stage);
    nlohmann::json spawn;
    // StageSpawn only starts the work, which then spreads over frames, so the loop runs until the
    // event shows up.
    for (int i = 0; i < 200 && spawn.is_null(); ++i) {
      g.Frame();
      const auto trace = g.Trace();
      for (std::size_t k = before; k < trace.size(); ++k)
        if (trace[k]["event"] == "spawn") spawn = trace[k];
    }
    ASSERT_FALSE(spawn.is_null());
    EXPECT_EQ(spawn["kind"], "normalStage");
    EXPECT_EQ(spawn["cubes"], c.cubes);
    EXPECT_EQ(spawn["view"], c.view);
    ASSERT_TRUE(s.nowInsted_SoilParent);
    // Exactly the new cubes: those of the stage before must not be counted along.
    EXPECT_EQ(s.nowInsted_SoilParent->ChildCount(), static_cast<std::size_t>(c.cubes));
  }
}

TEST(Spawn, AnEmptyLayoutStillRunsEveryStep) {
  TestGame g({}, stagetest::FixtureContent("spawn-empty", [](nlohmann::json& scene) {
    coretest::ComponentJson(scene, "StageManager", "StageManager")["allStageData"][0]["soilTemplate"][0] =
        "fixtures/empty.json";
  }));
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  StageManager& s = *StageManager::Instance();
  ASSERT_TRUE(s.nowInsted_SoilParent);
  // The parent is created even when there are no cubes to put under it, so later steps can rely on
  // it.
  EXPECT_EQ(s.nowInsted_SoilParent->ChildCount(), 0u);
  EXPECT_TRUE(s.nowInstStageParent);
  EXPECT_TRUE(s.nowSpawnedNormalStageUnit);
  ASSERT_TRUE(s.nowStageBackground);
  EXPECT_EQ(s.nowStageBackground->Name(), "StarfieldBackground");
  const auto spawn = FirstEvent(g, "spawn");
  ASSERT_FALSE(spawn.is_null());
  EXPECT_EQ(spawn["cubes"], 0);
  // The look comes from the layout file and not from its cubes, so an empty layout still has one
  // and picks its background.
  EXPECT_EQ(spawn["view"], "universe");
  const auto prepare = FirstEvent(g, "prepare");
  ASSERT_FALSE(prepare.is_null());
  // Preparation still reports itself, with a foundation of zero.
  EXPECT_EQ(prepare["foundation"], 0);
  EXPECT_TRUE(s.mustDigSoil.empty());
}

TEST(Prepare, CarvesTheObjectsRoomAndChoosesTheFoundation) {
  TestGame g({}, stagetest::FixtureContent("prepare"));
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  StageManager& s = *StageManager::Instance();
  ASSERT_TRUE(s.nowSpawnedNormalStageUnit);
  // The fixture leaves the random box no width, which makes all the counts below exact.
  EXPECT_NEAR(s.nowSpawnedNormalStageUnit->Position().x, 0.15f, 1e-5f);
  EXPECT_NEAR(s.nowSpawnedNormalStageUnit->Position().y, 0.6f, 1e-5f);

  // The 1.2 x 0.6 x 0.6 room around (0.15, 0.6, 0.15) holds 4 x 2 x 2 cube centres.
  auto* trash = unearth::TrashBox::Instance();
  // The room spans x -0.45 to 0.75, y 0.3 to 0.9 and z -0.15 to 0.45. Centres inside are x -0.3,
  // 0, 0.3, 0.6, then y 0.45, 0.75, then z 0, 0.3.
  EXPECT_EQ(trash->Object().ChildCount(), 16u);
  // Carved cubes are not destroyed but moved here, switched off and marked broken.
  for (platform::SceneObject* carved : trash->Object().Children()) {
    EXPECT_FALSE(carved->ActiveSelf());
    EXPECT_TRUE(carved->GetComponent<unearth::MyPhysics>()->isBroken);
    EXPECT_FALSE(carved->GetComponent<unearth::MyPhysics>()->foundation);
  }
  // 125 cubes less the 16 that now have another parent.
  ASSERT_EQ(s.nowInsted_SoilParent->ChildCount(), 109u);

  // The 2 x 1 x 1 box of the collider's own size around the pivot touches 5 x 4 x 4 cubes,
  // 16 of which were carved.
  ASSERT_EQ(s.mustDigSoil.size(), 64u);
  // The box spans x -0.85 to 1.15, y 0.1 to 1.1 and z -0.35 to 0.65. That misses only the top
  // layer and the row at z -0.6, so 80 cubes less 16 remain. The flags are counted on their own to
  // show that they agree with the list.
  int foundations = 0;
  for (platform::SceneObject* cube : s.nowInsted_SoilParent->Children())
    foundations += cube->GetComponent<unearth::MyPhysics>()->foundation;
  EXPECT_EQ(foundations, 64);
  // Listed from the last child to the first.
  EXPECT_GT(s.mustDigSoil.front()->SiblingIndex(), s.mustDigSoil.back()->SiblingIndex());

  // The manager's lists must match the block after carving. A carved cube left in them would give
  // 125.
  auto* soils = unearth::SoilsManager::Instance();
  EXPECT_EQ(soils->allSoils.size(), 109u);
  EXPECT_EQ(soils->foundationSoils.size(), 64u);

  const auto prepare = FirstEvent(g, "prepare");
  ASSERT_FALSE(prepare.is_null());
  EXPECT_EQ(prepare["foundation"], 64);
  EXPECT_EQ(prepare["carved"], 16);
}

// A boss stage has no soil to carve, so preparation writes no event.
TEST(Prepare, BossStageLeavesMustDigSoilAlone) {
  TestGame g({}, stagetest::FixtureContent("prepare-boss", [](nlohmann::json& scene) {
    coretest::ComponentJson(scene, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  }));
  // Waits for the phase after preparation. Checked any earlier, an empty list and a missing event
  // would prove nothing.
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  EXPECT_TRUE(StageManager::Instance()->mustDigSoil.empty());
  EXPECT_TRUE(FirstEvent(g, "prepare").is_null());
}

}  // namespace
