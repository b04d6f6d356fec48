// The boss stages of the game's own catalogue: the pieces are the big stage's four buried
// objects in small-stage order, and each slot of the answer is its piece's shape at the
// size and turn a placed piece ends with, so a placed piece covers its slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/GameProgressionManager.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "stages/StageManager.h"
#include "stages/StageTestGame.h"

namespace {

using coretest::TestGame;
using unearth::GP;
using unearth::StageManager;

// The real scene and catalogue, starting on the boss stage.
std::filesystem::path RealBossContent() {
  return coretest::EditedContent("real-boss", [](nlohmann::json& scene) {
    std::ifstream in(coretest::RealContent() / "scene.json");
    const nlohmann::json real = nlohmann::json::parse(in, nullptr, true, true);
    scene = real;
    coretest::ComponentJson(scene, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
  });
}

float Largest(const platform::Vec3& v) { return std::max({v.x, v.y, v.z}); }

// The boss stage just spawned for big stage `big`.
void CheckBoss(const StageManager& s, int big) {
  SCOPED_TRACE("big stage " + std::to_string(big));
  const unearth::StageData& record = s.allStageData.at(static_cast<std::size_t>(big));
  // A renderer draws only with both a mesh and a material: the answer when it is shown,
  // the pieces (the buried objects) always.
  auto drawable = [](const platform::SceneObject& o) {
    const auto* r = o.GetComponent<platform::MeshRenderer>();
    return r && r->mesh && r->material;
  };
  ASSERT_TRUE(s.nowSpawnedBossAnswerParent);
  EXPECT_TRUE(drawable(*s.nowSpawnedBossAnswerParent));
  ASSERT_EQ(s.nowSpawnedBossPuzzleObjects.size(), 4u);
  ASSERT_GE(s.nowSpawnedBossAnswerObjects.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& piece = s.nowSpawnedBossPuzzleObjects[i];
    const auto& slot = s.nowSpawnedBossAnswerObjects[i];
    ASSERT_TRUE(piece);
    ASSERT_TRUE(slot);
    EXPECT_EQ(piece->Name(), record.smallStageTemplate[i]->Json().value("name", std::string()));
    EXPECT_TRUE(drawable(*piece));
    EXPECT_TRUE(drawable(*slot));
    const auto* pieceBox = piece->GetComponent<platform::BoxCollider>();
    const auto* slotBox = slot->GetComponent<platform::BoxCollider>();
    ASSERT_NE(pieceBox, nullptr);
    ASSERT_NE(slotBox, nullptr);
    EXPECT_TRUE(slotBox->IsTrigger());
    // Fitted to the same model: the same box in their own units. A placed piece ends at
    // local scale 1.5 in the answer's turn; the slot's world scale and turn are those.
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(slotBox->Size()[a], pieceBox->Size()[a], 1e-3f) << "axis " << a;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(slot->LossyScale()[a], 1.5f, 1e-3f) << "axis " << a;
    EXPECT_LT(platform::math::Angle(slot->Rotation(), piece->Rotation()), 0.1f);
    EXPECT_NEAR(Largest(pieceBox->Size() * piece->LossyScale()), StageManager::kPuzzlePieceSize, 1e-3f);
    // Each slot has room of its own on the answer: their boxes, in the answer's units, do not meet.
    const platform::Bounds mine = platform::Bounds::FromCenterSize(
        slot->LocalPosition() + slotBox->Center() * slot->LocalScale(), slotBox->Size() * slot->LocalScale());
    for (std::size_t k = 0; k < i; ++k) {
      const auto& other = s.nowSpawnedBossAnswerObjects[k];
      const auto* otherBox = other->GetComponent<platform::BoxCollider>();
      const platform::Bounds theirs = platform::Bounds::FromCenterSize(
          other->LocalPosition() + otherBox->Center() * other->LocalScale(), otherBox->Size() * other->LocalScale());
      EXPECT_FALSE(mine.Intersects(theirs)) << "slots " << k << " and " << i;
    }
  }
}

// One game (the real catalogue is slow to load): the flow spawns big stage 0's boss, and
// the others are spawned on top of it, each filling the manager's fields anew.
TEST(RealBoss, PiecesAreTheBuriedObjectsAndSlotsFitThem) {
  TestGame g({}, RealBossContent());
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  StageManager& s = *StageManager::Instance();
  ASSERT_EQ(s.nowStageType, unearth::StageType::bossStage);
  ASSERT_EQ(s.allStageData.size(), 8u);
  CheckBoss(s, 0);
  for (int big = 1; big < static_cast<int>(s.allStageData.size()); ++big) {
    auto spawns = [&] {
      int n = 0;
      for (const auto& j : g.Trace()) n += j["event"] == "spawn";
      return n;
    };
    const int before = spawns();
    s.StageSpawn(platform::Vec2i(big, 4));
    for (int i = 0; i < 100 && spawns() == before; ++i) g.Frame();
    ASSERT_EQ(spawns(), before + 1);
    CheckBoss(s, big);
  }
}

}  // namespace
