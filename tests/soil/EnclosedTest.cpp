// Inner cubes, covered by soil cubes on all six faces, are not drawn; a cube that leaves the
// block, however it leaves, is drawn again and so are its neighbours. The faces of the
// others that touch a soil cube are not drawn either, in the cube's own axes.
#include <gtest/gtest.h>

#include <cstdint>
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

// The renderer's face bits (0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z) in the cube's own axes.
const platform::Vec3 kFaceAxes[6] = {platform::Vec3(-1, 0, 0), platform::Vec3(1, 0, 0), platform::Vec3(0, -1, 0),
                                     platform::Vec3(0, 1, 0),  platform::Vec3(0, 0, -1), platform::Vec3(0, 0, 1)};

// Every face of every cube still in the block is covered exactly when the cube beside it,
// in the direction the face looks in the world, is a soil cube of the block.
void ExpectFacesMatchNeighbours(SoilBlock& b, const std::string& what) {
  for (auto& [cell, p] : b.at) {
    SceneObject& o = p->Object();
    if (o.IsDestroyed() || o.Parent() != b.parent || !o.ActiveSelf()) continue;
    const std::uint8_t covered = o.GetComponent<platform::MeshRenderer>()->coveredFaces;
    for (int face = 0; face < 6; ++face) {
      const platform::Vec3 d = glm::round(o.Rotation() * kFaceAxes[face]);
      const unearth::MyPhysics* n = b(cell.x + static_cast<int>(d.x), cell.y + static_cast<int>(d.y), cell.z + static_cast<int>(d.z));
      const bool there =
          n && !n->Object().IsDestroyed() && n->Object().Parent() == b.parent && n->Object().ActiveSelf();
      EXPECT_EQ(((covered >> face) & 1) != 0, there)
          << what << ": cube (" << cell.x << ", " << cell.y << ", " << cell.z << ") face " << face;
    }
  }
}

TEST(Enclosed, EachCubeLeavesUndrawnTheFacesSoilTouchesInItsOwnAxes) {
  const struct {
    const char* name;
    platform::Quat rotation;
  } turns[] = {
      {"unturned", platform::Quat(1, 0, 0, 0)},
      {"a quarter turn about y", glm::angleAxis(glm::radians(90.0f), platform::Vec3(0, 1, 0))},
      {"a quarter turn about x", glm::angleAxis(glm::radians(90.0f), platform::Vec3(1, 0, 0))},
      {"a half turn about z", glm::angleAxis(glm::radians(180.0f), platform::Vec3(0, 0, 1))},
  };
  for (const auto& t : turns) {
    SoilBlock b;
    b.parent->SetRotation(t.rotation);
    b.Box(0, 0, 0, 3, 3, 3);
    for (auto& [cell, p] : b.at) p->Object().AddComponent<platform::MeshRenderer>();
    b.CastRays();
    ExpectFacesMatchNeighbours(b, t.name);
    // The top's middle cube leaves: the one under it and its neighbours show their faces toward it.
    b.Obj(1, 3, 1)->SetParent(nullptr, true);
    ExpectFacesMatchNeighbours(b, std::string(t.name) + ", one dug");
    b.Obj(1, 2, 1)->SetActive(false);
    ExpectFacesMatchNeighbours(b, std::string(t.name) + ", two gone");
    EXPECT_EQ(b.Obj(1, 3, 1)->GetComponent<platform::MeshRenderer>()->coveredFaces, 0) << t.name;
  }
}

}  // namespace
