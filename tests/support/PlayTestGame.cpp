/*
 * Lets play tests dig a block of known shape with a simulated pointer. StartOnTestBlock waits for
 * the spawn to finish, swaps the stage's soil for one from BuildBlock, and enters ingame with the
 * aim on its centre. From there PointerFrame drives the game, with ScreenOf turning world points
 * into pointer positions.
 */
#include "play/PlayTestGame.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/Layers.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInput.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

namespace playtest {

// Cubes are stored with x running fastest, then z, then y, so cube (x, y, z) has index y*n*n + z*n
// + x. In a block of 3 the middle cube is 13. The mustDig indexes of StartOnTestBlock rely on this
// order.
TestBlock BuildBlock(platform::Scene& scene, int n, float spacing) {
  TestBlock b;
  b.parent = scene.CreateObject("TestSoilParent");
  const float half = (static_cast<float>(n) - 1.0f) * 0.5f;
  // The block rests on y = 0: with n = 3 and spacing 1, half is 1, the centre is at 1.5 and the
  // layers are at 0.5, 1.5 and 2.5.
  b.centre = Vec3(0.0f, spacing * 0.5f + half * spacing, 0.0f);
  for (int y = 0; y < n; ++y)
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        SceneObject* c = scene.CreateObject("soil", b.parent);
        c->SetLocalPosition(b.centre + Vec3(static_cast<float>(x) - half, static_cast<float>(y) - half,
                                            static_cast<float>(z) - half) * spacing);
        c->SetLayer(unearth::Layers::SOIL_LAYER);
        c->AddComponent<platform::BoxCollider>()->SetSize(Vec3(spacing));
        c->AddComponent<unearth::MyPhysics>();
        b.cubes.push_back(c);
      }
  return b;
}

void PointerFrame(TestGame& g, bool held, Vec2 position) {
  // The sample must be in place before the UI and then the frame read it.
  g.Scene().GetInput().BeginFrame(platform::PointerSample{held, position});
  platform::ProcessUiInput(g.Scene());
  g.Frame();
}

Vec2 ScreenOf(TestGame& g, Vec3 world) {
  const Vec3 p = g.Scene().MainCamera()->WorldToScreenPoint(world);
  return Vec2(p.x, p.y);
}

TestBlock StartOnTestBlock(TestGame& g, int n, std::vector<int> mustDig) {
  EXPECT_TRUE(g.RunUntil(unearth::GP::SpawnPerformanceComplete));
  unearth::StageManager* stages = unearth::StageManager::Instance();
  g.Flow().DestroyObject(stages->nowInsted_SoilParent);
  TestBlock b = BuildBlock(g.Scene(), n);
  stages->nowInsted_SoilParent = b.parent;
  // The old entries belong to the block just destroyed. An empty mustDig means every new cube must
  // be dug.
  stages->mustDigSoil.clear();
  if (mustDig.empty())
    for (SceneObject* c : b.cubes) stages->mustDigSoil.emplace_back(c);
  else
    for (int i : mustDig) stages->mustDigSoil.emplace_back(b.cubes[static_cast<std::size_t>(i)]);
  g.Frames(30);  // the camera director settles on the look point
  g.Flow().OnClickedGoInGameButton();
  EXPECT_EQ(g.Gp(), unearth::GP::ingame);
  Controller().aim->SetAnchoredPosition(ScreenOf(g, b.centre));
  return b;
}

int CountEvents(const TestGame& g, const std::string& event) {
  int n = 0;
  for (const auto& j : g.Trace())
    if (j["event"] == event) ++n;
  return n;
}

coretest::fs::path WithIngameOption(const std::string& name, const std::string& key, const nlohmann::json& value) {
  return coretest::EditedContent(name, [&](nlohmann::json& s) {
    coretest::ComponentJson(s, "Option", "Option")["ingameManagerOption"][key] = value;
  });
}

}  // namespace playtest
