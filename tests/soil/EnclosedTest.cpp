// Inner cubes, covered by soil cubes on all six faces, are not drawn; a cube that leaves the
// block, however it leaves, is drawn again and so are its neighbours.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SoilBlock.h"
#include "platform/render/MeshRenderer.h"

namespace {

using platform::SceneObject;
using soiltest::SoilBlock;

// A 4 x 4 x 4 block on the ground, every cube with a renderer: the eight cubes of its core
// are covered (the bottom layer's down faces meet the ground, which is no soil).
struct Block {
  SoilBlock b;
  Block() {
    b.Box(0, 0, 0, 3, 3, 3);
    for (auto& [cell, p] : b.at) p->Object().AddComponent<platform::MeshRenderer>();
    b.CastRays();
  }
  bool Enclosed(int x, int y, int z) { return b.Obj(x, y, z)->GetComponent<platform::MeshRenderer>()->enclosed; }
  int EnclosedCount() {
    int n = 0;
    for (auto& [cell, p] : b.at)
      if (!p->Object().IsDestroyed()) n += Enclosed(cell.x, cell.y, cell.z);
    return n;
  }
};

TEST(Enclosed, OnlyTheCoreOfABlockIsLeftUndrawn) {
  Block k;
  EXPECT_EQ(k.EnclosedCount(), 8);
  for (int y = 1; y <= 2; ++y)
    for (int z = 1; z <= 2; ++z)
      for (int x = 1; x <= 2; ++x) EXPECT_TRUE(k.Enclosed(x, y, z)) << x << y << z;
}

TEST(Enclosed, ACubeLeavingTheBlockUncoversItsNeighbours) {
  struct Case {
    const char* how;
    std::function<void(SoilBlock&, SceneObject*)> leave;
  } const cases[] = {
      {"dug (taken out of the block)", [](SoilBlock&, SceneObject* o) { o->SetParent(nullptr, true); }},
      {"parked in the trash box", [](SoilBlock& b, SceneObject* o) { b.trash->DripInTrashBox(o); }},
      {"deactivated where it is", [](SoilBlock&, SceneObject* o) { o->SetActive(false); }},
      {"destroyed", [](SoilBlock& b, SceneObject* o) { b.Scene().Destroy(o); }},
      {"falling from its place", [](SoilBlock&, SceneObject* o) { o->GetComponent<unearth::MyPhysics>()->LeaveBlock(); }},
  };
  for (const Case& c : cases) {
    Block k;
    // (1, 3, 1) is on top, over the core cube (1, 2, 1).
    c.leave(k.b, k.b.Obj(1, 3, 1));
    EXPECT_FALSE(k.Enclosed(1, 2, 1)) << c.how;
    EXPECT_EQ(k.EnclosedCount(), 7) << c.how;
    // A core cube leaving shows itself and uncovers its three core neighbours.
    SceneObject* core = k.b.Obj(2, 1, 2);
    c.leave(k.b, core);
    if (!core->IsDestroyed()) {
      EXPECT_FALSE(core->GetComponent<platform::MeshRenderer>()->enclosed) << c.how;
    }
    EXPECT_FALSE(k.Enclosed(1, 1, 2)) << c.how;
    EXPECT_FALSE(k.Enclosed(2, 2, 2)) << c.how;
    EXPECT_FALSE(k.Enclosed(2, 1, 1)) << c.how;
    EXPECT_EQ(k.EnclosedCount(), 3) << c.how;  // (1,1,1), (2,2,1) and (1,2,2) stay covered
  }
}

}  // namespace
