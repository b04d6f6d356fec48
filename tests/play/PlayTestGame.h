// The real game scene, headless at a fixed 60 frames per second, brought to `ingame` on
// a small test block of soil cubes that the test builds itself, with a scripted pointer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/CoreTestGame.h"
#include "core/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInput.h"
#include "play/IngameControllManager.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"

namespace playtest {

using coretest::TestGame;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

// A cube of n x n x n soil cubes 0.3 apart, standing on the ground at the origin.
struct TestBlock {
  SceneObject* parent = nullptr;
  std::vector<SceneObject*> cubes;
  Vec3 centre{0.0f};
};

inline TestBlock BuildBlock(platform::Scene& scene, int n, float spacing = 0.3f) {
  TestBlock b;
  b.parent = scene.CreateObject("TestSoilParent");
  const float half = (static_cast<float>(n) - 1.0f) * 0.5f;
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

// One frame with this pointer sample, fed the way the frame loop feeds it (the UI takes
// its share of the press first).
inline void PointerFrame(TestGame& g, bool held, Vec2 position) {
  g.Scene().GetInput().BeginFrame(platform::PointerSample{held, position});
  platform::ProcessUiInput(g.Scene());
  g.Frame();
}

inline unearth::IngameControllManager& Controller() { return *unearth::IngameControllManager::Instance(); }

inline Vec2 ScreenOf(TestGame& g, Vec3 world) {
  const Vec3 p = g.Scene().MainCamera()->WorldToScreenPoint(world);
  return Vec2(p.x, p.y);
}

// Walks the flow to `ingame` on stage (0, 0) and swaps whatever the stage spawned for a
// test block; every cube of it must be dug unless `mustDig` says which. The aim is put
// over the block's centre.
inline TestBlock StartOnTestBlock(TestGame& g, int n = 6, std::vector<int> mustDig = {}) {
  EXPECT_TRUE(g.RunUntil(unearth::GP::SpawnPerformanceComplete));
  unearth::StageManager* stages = unearth::StageManager::Instance();
  g.Flow().DestroyObject(stages->nowInsted_SoilParent);
  TestBlock b = BuildBlock(g.Scene(), n);
  stages->nowInsted_SoilParent = b.parent;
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

inline int CountEvents(const TestGame& g, const std::string& event) {
  int n = 0;
  for (const auto& j : g.Trace())
    if (j["event"] == event) ++n;
  return n;
}

// The content with one ingameManagerOption value changed.
inline coretest::fs::path WithIngameOption(const std::string& name, const std::string& key, nlohmann::json value) {
  return coretest::EditedContent(name, [&](nlohmann::json& s) {
    coretest::ComponentJson(s, "Option", "Option")["ingameManagerOption"][key] = value;
  });
}

}  // namespace playtest
