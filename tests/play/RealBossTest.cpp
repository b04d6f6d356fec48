// The game's own boss stages can be solved by hand: every piece stands on screen where a
// press finds it, every slot lies on screen, and a piece dragged from the row onto its
// slot's place flies in, until the stage is cleared. One game walks the four big stages'
// bosses (the real catalogue is slow to load).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "BossTestGame.h"
#include "core/DataController.h"
#include "core/Layers.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/UiManager.h"
#include "stages/StageManager.h"

using namespace bosstest;
using unearth::GP;

namespace {

coretest::fs::path RealBossContent() {
  return coretest::EditedContent("play-real-boss", [](nlohmann::json& scene) {
    std::ifstream in(coretest::RealContent() / "scene.json");
    scene = nlohmann::json::parse(in, nullptr, true, true);
    coretest::ComponentJson(scene, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
}

// The slot itself is hidden; something of it still shows the player where the piece goes.
bool ShowsWhereItGoes(const platform::SceneObject& slot) {
  for (const platform::SceneObject* child : slot.Children()) {
    const auto* r = child->GetComponent<platform::MeshRenderer>();
    if (child->ActiveInHierarchy() && r && r->Enabled() && r->mesh && r->material) return true;
  }
  return false;
}

bool OnScreen(Vec2 p) { return p.x > 0.0f && p.x < 720.0f && p.y > 0.0f && p.y < 1280.0f; }

platform::SceneObject* Under(TestGame& g, Vec2 p) {
  auto hit = g.Scene().Physics().Raycast(g.Scene().MainCamera()->ScreenPointToRay(Vec3(p, 0.0f)));
  return hit ? hit->object : nullptr;
}

void SolveByHand(TestGame& g, int big) {
  SCOPED_TRACE("big stage " + std::to_string(big));
  ASSERT_TRUE(g.RunUntil(GP::ingame));
  g.Frames(90);  // the camera settles on the boss's look point
  nlohmann::json spawned;
  for (const auto& j : g.Trace())
    if (j["event"] == "spawn") spawned = j["stage"];
  ASSERT_EQ(spawned, nlohmann::json::array({big, 4}));
  auto* stages = unearth::StageManager::Instance();
  const Boss b{stages->nowSpawnedBossPuzzleObjects, stages->nowSpawnedBossAnswerObjects,
               stages->nowSpawnedBossAnswerParent};
  ASSERT_EQ(b.pieces.size(), 4u);
  const std::size_t before = PuzzleEvents(g).size();
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    const Vec2 piece = ScreenOfObject(g, b.pieces[i]);
    const Vec2 slot = ScreenOfObject(g, b.slots[i]);
    ASSERT_TRUE(OnScreen(piece));
    ASSERT_TRUE(OnScreen(slot));
    EXPECT_TRUE(ShowsWhereItGoes(*b.slots[i]));
    ASSERT_EQ(Under(g, piece), b.pieces[i].get()) << "another object hides the piece's middle";
    // Something stands behind the slot for the pointer to meet, and the slot itself is
    // not hidden behind a placed piece: the pointer over it meets one of the two.
    ASSERT_NE(Under(g, slot), nullptr);
    // Held over its slot, the piece covers it (the first one too, although the first
    // drop would be accepted anywhere).
    Hold(g, piece);
    ASSERT_EQ(Controller().selectedPart.get(), b.pieces[i].get());
    for (int k = 1; k <= 10; ++k) Hold(g, platform::math::Lerp(piece, slot, 0.1f * static_cast<float>(k)));
    Hold(g, slot, 3);
    EXPECT_TRUE(Controller().targetPart) << "held over its slot, the piece does not cover it";
    Release(g, slot);
    const auto events = PuzzleEvents(g);
    ASSERT_EQ(events.size(), before + i + 1);
    EXPECT_EQ(events.back()["accepted"], true);
    WaitFlight(g);
  }
  Release(g, Vec2(0.0f));
  EXPECT_NE(g.Gp(), GP::ingame);
  for (const auto& p : b.pieces) EXPECT_FALSE(p->ActiveSelf());
}

// The farthest z (away from the camera) of what is drawn of the assembled object.
float FarthestZ(const platform::SceneObject& o) {
  float z = -1e9f;
  const auto* r = o.GetComponent<platform::MeshRenderer>();
  if (o.ActiveInHierarchy() && r && r->Enabled() && r->mesh) z = r->WorldBounds().max.z;
  for (const platform::SceneObject* child : o.Children()) z = std::max(z, FarthestZ(*child));
  return z;
}

// The assembled object spins before the white film and the back lights: none of its parts
// passes behind them (it once spun half through the film, whose parts behind it vanished).
void SpinsBeforeTheFilm(TestGame& g) {
  auto* ui = unearth::UiManager::Instance();
  const platform::SceneObject* answer = unearth::StageManager::Instance()->nowSpawnedBossAnswerParent.get();
  ASSERT_TRUE(answer);
  const float film = ui->worldCanvasFilm->Position().z;
  const float light = std::min(ui->worldCanvasBacklight1->Position().z, ui->worldCanvasBacklight2->Position().z);
  // A whole turn at 0.6 degrees a frame.
  for (int f = 0; f < 600; ++f) {
    g.Frame();
    const float z = FarthestZ(*answer);
    ASSERT_LT(z, film) << "frame " << f;
    ASSERT_LT(z, light) << "frame " << f;
  }
}

}  // namespace

TEST(RealBossPuzzle, EachBigStagesBossIsSolvedByDraggingEachPieceOntoItsSlot) {
  TestGame g({}, RealBossContent());
  const int bigStages = static_cast<int>(unearth::StageManager::Instance()->allStageData.size());
  ASSERT_EQ(bigStages, 8);
  for (int big = 0; big < bigStages; ++big) {
    SolveByHand(g, big);
    ASSERT_TRUE(g.RunUntil(GP::ClearPerformanceComplete));
    SpinsBeforeTheFilm(g);
    // Next the boss of the following big stage, rather than its first small stage.
    unearth::DataController::Instance()->SetRecentSmallStage(4);
    g.Flow().OnClickedGoInitializeButton();
  }
}
