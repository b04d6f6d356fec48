// The game's own soil layouts, spawned as the game spawns them: every cube's six slots name
// exactly the cubes beside it in the layout, and the shapes have parts that hang over
// nothing, so that digging under them makes them fall.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/content/ObjectTemplate.h"
#include "soil/MyPhysics.h"
#include "stages/SoilsParent.h"
#include "stages/StageManager.h"
#include "stages/StageTestGame.h"

namespace {

using coretest::TestGame;
using unearth::GP;
using unearth::StageManager;

using Cell = std::tuple<int, int, int>;

// Layout coordinates are whole in x and z and whole plus a half in y.
Cell CellOf(const platform::Vec3& p) {
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y - 0.5f)),
          static_cast<int>(std::lround(p.z))};
}

struct LayoutCase {
  const char* name;
  const char* file;
  std::size_t atLeast;  // cubes
};

class RealLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RealLayout, SlotsNameTheCubesBesideItAndSomeSoilHangsOverNothing) {
  const LayoutCase c = GetParam();
  TestGame g({}, coretest::EditedContent(std::string("layout-") + c.name, [&](nlohmann::json& scene) {
    auto& record = coretest::ComponentJson(scene, "StageManager", "StageManager")["allStageData"][0];
    record["soilTemplate"][0] = c.file;
  }));
  // The spawn ends as preparation begins: the rays have run, nothing is carved yet.
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformancing));
  StageManager& s = *StageManager::Instance();
  ASSERT_TRUE(s.nowInsted_SoilParent);
  const auto* soils = s.nowInsted_SoilParent->GetComponent<unearth::SoilsParent>();
  ASSERT_NE(soils, nullptr);
  const auto& coords = soils->stageCoordList;
  ASSERT_GE(coords.size(), c.atLeast);
  ASSERT_EQ(s.nowInsted_SoilParent->ChildCount(), coords.size());

  std::map<Cell, platform::SceneObject*> at;
  for (std::size_t i = 0; i < coords.size(); ++i) at[CellOf(coords[i])] = s.nowInsted_SoilParent->Child(i);
  ASSERT_EQ(at.size(), coords.size()) << "two cubes share a cell";

  const Cell steps[6] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  int wrong = 0, hanging = 0;
  for (std::size_t i = 0; i < coords.size(); ++i) {
    const Cell cell = CellOf(coords[i]);
    const auto* p = s.nowInsted_SoilParent->Child(i)->GetComponent<unearth::MyPhysics>();
    ASSERT_NE(p, nullptr);
    const platform::SceneObject* slots[6] = {p->sixFaceObj.downObj.get(),    p->sixFaceObj.upObj.get(),
                                             p->sixFaceObj.backObj.get(),    p->sixFaceObj.leftObj.get(),
                                             p->sixFaceObj.forwardObj.get(), p->sixFaceObj.rightObj.get()};
    for (int k = 0; k < 6; ++k) {
      const Cell next{std::get<0>(cell) + std::get<0>(steps[k]), std::get<1>(cell) + std::get<1>(steps[k]),
                      std::get<2>(cell) + std::get<2>(steps[k])};
      const auto it = at.find(next);
      const platform::SceneObject* expected = it == at.end() ? nullptr : it->second;
      if (slots[k] != expected && ++wrong <= 5)
        ADD_FAILURE() << "cube " << i << " slot " << k << " names " << (slots[k] ? slots[k]->Name() : "nothing");
    }
    // Above the bottom layer with nothing under it: held only from the side.
    hanging += std::get<1>(cell) > 0 && !p->sixFaceObj.downObj;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(hanging, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RealLayout,
                         ::testing::Values(LayoutCase{"meadow_hill_with_ledges", "stages/normal/soil-3.json", 8000},
                                           LayoutCase{"downtown_overhang", "stages/city/soil-2.json", 4000}),
                         [](const auto& i) { return std::string(i.param.name); });

// Wherever the preparation places the buried object inside its random box, soil covers
// it on every side and above: every point of its largest possible box, and the cube over
// its top, lies in a cube of the layout.
TEST(RealLayouts, BuryTheObjectAnywhereInTheRandomBox) {
  TestGame g({}, coretest::RealContent());
  const StageManager& s = *StageManager::Instance();
  const auto& option = s.StageOptionRecord();
  const float half = StageManager::kBuriedObjectSize / 2.0f;
  const float d = s.soilCubeDistance;
  const platform::Vec3 lo = option.normalRandomSpawnMin - platform::Vec3(half);
  const platform::Vec3 hi = option.normalRandomSpawnMax + platform::Vec3(half, half + d, half);
  for (const auto& record : s.allStageData)
    for (const auto& layout : record.soilTemplate) {
      SCOPED_TRACE(layout->File());
      platform::SceneObject* copy = layout->Instantiate(g.Scene());
      const auto* soils = copy->GetComponent<unearth::SoilsParent>();
      ASSERT_NE(soils, nullptr);
      std::map<Cell, bool> cells;
      for (const auto& p : soils->stageCoordList) cells[CellOf(p)] = true;
      int missing = 0;
      const int n = 12;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
          for (int k = 0; k <= n; ++k) {
            const platform::Vec3 t(static_cast<float>(i) / n, static_cast<float>(j) / n, static_cast<float>(k) / n);
            const platform::Vec3 world = lo + (hi - lo) * t;
            if (!cells.count(CellOf(world / d))) ++missing;
          }
      EXPECT_EQ(missing, 0);
      g.Scene().Destroy(copy);
    }
}

}  // namespace
