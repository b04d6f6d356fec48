/*
 * Plays the boss puzzle in a whole game through pointer input. BossContent writes a content folder
 * set to go to the boss, and StartBoss runs a game made from it to ingame and collects the pieces
 * and slots. DragTo and Place then move pieces by feeding one pointer sample per frame, reading
 * the controller's state to see whether a piece was picked up or is still in flight.
 */
#include "play/BossTestGame.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/SceneObject.h"
#include "stages/StageManager.h"

namespace bosstest {

// The speed is part of the folder name, so games with different speeds do not wipe each other's
// content.
coretest::fs::path BossContent(float speedRate) {
  const coretest::fs::path dir = coretest::EditedContent("boss-" + std::to_string(speedRate), [&](nlohmann::json& s) {
    coretest::ComponentJson(s, "GameProgressionManager", "GameProgressionManager")["goBossStage"] = true;
    coretest::ComponentJson(s, "Option", "Option")["ingameManagerOption"]["bossPuzzlePerformancingSpeedRate"] =
        speedRate;
    // Index 4 is the last of the five templates, where the fixture stage keeps its boss.
    coretest::ComponentJson(s, "StageManager", "StageManager")["allStageData"][0]["smallStageTemplate"][4] =
        "bossfixture/boss.json";
  });
  // This has to follow EditedContent, which empties the folder first.
  coretest::fs::create_directories(dir / "bossfixture");
  coretest::fs::copy_file(coretest::fs::path(UNEARTH_SOURCE_DIR) / "tests/play/fixtures/boss.json",
                          dir / "bossfixture/boss.json", coretest::fs::copy_options::overwrite_existing);
  return dir;
}

Boss StartBoss(TestGame& g) {
  EXPECT_TRUE(g.RunUntil(unearth::GP::ingame));
  g.Frames(90);
  auto* stages = unearth::StageManager::Instance();
  Boss b{stages->nowSpawnedBossPuzzleObjects, stages->nowSpawnedBossAnswerObjects, stages->nowSpawnedBossAnswerParent};
  EXPECT_EQ(b.pieces.size(), 4u);
  EXPECT_GE(b.slots.size(), 4u);
  // The row as spawned, 1.2 apart instead of 0.45, so each piece has its own spot on screen.
  for (std::size_t i = 0; i < b.pieces.size(); ++i) {
    Vec3 p = b.pieces[i]->Position();
    // Four pieces land at x = -1.8, -0.6, 0.6 and 1.8, centred on zero.
    p.x = (static_cast<float>(i) - 1.5f) * 1.2f;
    b.pieces[i]->SetPosition(p);
  }
  return b;
}

Vec2 ScreenOfObject(TestGame& g, const Ref<SceneObject>& o) { return ScreenOf(g, o->Position()); }

void Hold(TestGame& g, Vec2 at, int frames) {
  for (int i = 0; i < frames; ++i) PointerFrame(g, true, at);
}
void Release(TestGame& g, Vec2 at) { PointerFrame(g, false, at); }

// Returns the frames used; a result equal to the limit can mean the flight had not ended.
int WaitFlight(TestGame& g, int limit) {
  int n = 0;
  while (Controller().isPerformancing && n < limit) {
    Release(g, Vec2(0.0f));
    ++n;
  }
  return n;
}

void DragTo(TestGame& g, const Boss& b, std::size_t i, Vec2 to) {
  const Vec2 from = ScreenOfObject(g, b.pieces[i]);
  Hold(g, from);
  EXPECT_EQ(Controller().selectedPart.get(), b.pieces[i].get()) << "piece " << i << " was not picked up";
  // Ten steps of a tenth each, so the piece passes through points between instead of jumping.
  for (int k = 1; k <= 10; ++k) Hold(g, platform::math::Lerp(from, to, 0.1f * static_cast<float>(k)));
  Hold(g, to, 3);
  Release(g, to);
}

void Place(TestGame& g, const Boss& b, std::size_t i) {
  DragTo(g, b, i, ScreenOfObject(g, b.slots[i]));
  WaitFlight(g);
}

std::vector<nlohmann::json> PuzzleEvents(const TestGame& g) {
  std::vector<nlohmann::json> out;
  for (const auto& j : g.Trace())
    if (j["event"] == "puzzle") out.push_back(j);
  return out;
}

}  // namespace bosstest
