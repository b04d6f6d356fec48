// The six neighbour rays of a soil cube.
#include <gtest/gtest.h>

#include "soil/SoilBlock.h"

namespace {

using soiltest::SoilBlock;

TEST(Neighbours, ThreeCubedBlockFillsTheFaceSlots) {
  SoilBlock b;
  b.Box(-1, 0, -1, 1, 2, 1);
  b.CastRays();
  const auto& c = b(0, 1, 0)->sixFaceObj;
  EXPECT_EQ(c.downObj.get(), b.Obj(0, 0, 0));
  EXPECT_EQ(c.upObj.get(), b.Obj(0, 2, 0));
  EXPECT_EQ(c.backObj.get(), b.Obj(0, 1, -1));
  EXPECT_EQ(c.leftObj.get(), b.Obj(-1, 1, 0));
  EXPECT_EQ(c.forwardObj.get(), b.Obj(0, 1, 1));
  EXPECT_EQ(c.rightObj.get(), b.Obj(1, 1, 0));
  EXPECT_EQ(b(0, 1, 0)->sixFacePhysics[0].get(), b(0, 0, 0));

  // A top corner: up, left, back empty; the three others filled.
  const auto& k = b(-1, 2, -1)->sixFaceObj;
  EXPECT_FALSE(k.upObj);
  EXPECT_FALSE(k.leftObj);
  EXPECT_FALSE(k.backObj);
  EXPECT_EQ(k.downObj.get(), b.Obj(-1, 1, -1));
  EXPECT_EQ(k.rightObj.get(), b.Obj(0, 2, -1));
  EXPECT_EQ(k.forwardObj.get(), b.Obj(-1, 2, 0));
  EXPECT_EQ(b.soils->GetNearObjectNum(b(-1, 2, -1)), 3);
  EXPECT_EQ(b.soils->GetNearObjectNum(b(0, 1, 0)), 6);
}

TEST(Neighbours, GroundPlaneIsNoDownNeighbour) {
  SoilBlock b;
  b.Box(0, 0, 0, 0, 1, 0);
  b.CastRays();
  // The bottom cube's down ray reaches the ground's top face 0.15 below its centre.
  auto hit = b.Scene().Physics().Raycast(platform::Ray{b.Obj(0, 0, 0)->Position(), platform::Vec3(0, -1, 0)}, 0.2f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Layer(), unearth::Layers::PLANE_LAYER);
  EXPECT_FALSE(b(0, 0, 0)->sixFaceObj.downObj);
  EXPECT_EQ(b(0, 0, 0)->sixFaceObj.upObj.get(), b.Obj(0, 1, 0));
}

TEST(Neighbours, ALoneCubeHasSixEmptySlots) {
  SoilBlock b;
  b.Add({{0, 3, 0}});
  b.CastRays();
  const auto& s = b(0, 3, 0)->sixFaceObj;
  EXPECT_FALSE(s.downObj || s.upObj || s.backObj || s.leftObj || s.forwardObj || s.rightObj);
  EXPECT_EQ(b.soils->GetNearObjectNum(b(0, 3, 0)), 0);
}

TEST(Neighbours, SomethingThatIsNoSoilCubeLeavesTheSlotEmpty) {
  SoilBlock b;
  b.Add({{0, 2, 0}});
  // A collider of the buried object's child, on an ordinary layer, right above the cube.
  platform::SceneObject* unit = b.Scene().CreateObject("unit");
  platform::SceneObject* part = b.Scene().CreateObject("part", unit);
  part->SetPosition(platform::Vec3(0, 3.5f, 0) * 0.3f);
  part->AddComponent<platform::BoxCollider>()->SetSize(platform::Vec3(0.3f));
  b.CastRays();
  EXPECT_FALSE(b(0, 2, 0)->sixFaceObj.upObj);
  EXPECT_FALSE(b(0, 2, 0)->sixFacePhysics[1]);
}

TEST(Neighbours, ARemovedCubeStaysInItsSlotUntilDestroyed) {
  SoilBlock b;
  b.Box(0, 0, 0, 0, 1, 0);
  b.CastRays();
  unearth::MyPhysics* top = b(0, 1, 0);
  top->isBroken = true;
  b.trash->DripInTrashBox(&top->Object());
  EXPECT_EQ(b(0, 0, 0)->sixFaceObj.upObj.get(), &top->Object());
  EXPECT_EQ(b.soils->GetNearObjectNum(b(0, 0, 0)), 0);
  b.Scene().Destroy(&top->Object());
  EXPECT_FALSE(b(0, 0, 0)->sixFaceObj.upObj);
}

TEST(Neighbours, SlotsKeepTheirCubesWhenTheBlockTurns) {
  SoilBlock b;
  b.Box(0, 0, 0, 1, 0, 0);
  b.CastRays();
  b.parent->SetLocalRotation(platform::math::Euler(0, 90, 0));
  EXPECT_EQ(b(0, 0, 0)->sixFaceObj.rightObj.get(), b.Obj(1, 0, 0));
}

}  // namespace

// Two blocks in two scenes at once: a cube destroyed in one is news to that scene's soil
// manager only, and each scene's managers are found in that scene.
TEST(Neighbours, AnotherScenesDestroyedCubeLeavesThisScenesCountsAndManagersAlone) {
  soiltest::SoilBlock a;
  a.Box(0, 0, 0, 1, 1, 1);
  soiltest::SoilBlock b;  // made last: the current scene
  b.Box(0, 0, 0, 1, 1, 1);
  const std::uint64_t goneInA = unearth::MyPhysics::GoneCount(a.Scene());
  const std::uint64_t goneInB = unearth::MyPhysics::GoneCount(b.Scene());
  b.Scene().Destroy(b.Obj(0, 1, 0));
  EXPECT_EQ(unearth::MyPhysics::GoneCount(b.Scene()), goneInB + 1);
  EXPECT_EQ(unearth::MyPhysics::GoneCount(a.Scene()), goneInA);
  const std::uint64_t recastInA = unearth::MyPhysics::RecastCount(a.Scene());
  const std::uint64_t recastInB = unearth::MyPhysics::RecastCount(b.Scene());
  a.CastRays();
  EXPECT_EQ(unearth::MyPhysics::RecastCount(a.Scene()), recastInA + 8);
  EXPECT_EQ(unearth::MyPhysics::RecastCount(b.Scene()), recastInB);

  EXPECT_EQ(unearth::TrashBox::Instance(), b.trash);
  platform::Scene::SetCurrent(&a.Scene());
  EXPECT_EQ(unearth::TrashBox::Instance(), a.trash);
  platform::Scene::SetCurrent(&b.Scene());
  EXPECT_EQ(unearth::TrashBox::Instance(), b.trash);
  b.scene_.reset();
  platform::Scene::SetCurrent(&a.Scene());
  EXPECT_EQ(unearth::TrashBox::Instance(), a.trash);
}
