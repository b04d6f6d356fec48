// The support check: connection from the foundation cubes, the fall of the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "soil/SoilBlock.h"

namespace {

using soiltest::SoilBlock;
using unearth::MyPhysics;

bool Falling(MyPhysics* p) { return p->isBroken && p->Object().GetComponent<platform::Rigidbody>() != nullptr; }
bool Untouched(SoilBlock& b, MyPhysics* p) {
  return !p->isBroken && p->Object().ActiveSelf() && p->Object().Parent() == b.parent &&
         !p->Object().GetComponent<platform::Rigidbody>();
}

// A 3 x 1 x 3 foundation plate with a column of four on its centre.
void PlateAndColumn(SoilBlock& b) {
  b.Box(-1, 0, -1, 1, 0, 1);
  b.Box(0, 1, 0, 0, 4, 0);
  b.CastRays();
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 1; ++z) b(x, 0, z)->foundation = true;
  b.Register();
}

TEST(Support, ABrokenMiddleDropsTheTopAtTheNextCheckAndNotBefore) {
  SoilBlock b;
  PlateAndColumn(b);
  b.soils->SoilsCategorize();
  for (int y = 1; y <= 4; ++y) EXPECT_TRUE(Untouched(b, b(0, y, 0))) << y;

  b(0, 2, 0)->isBroken = true;  // dug
  // Nothing happens between checks.
  for (int y = 3; y <= 4; ++y) EXPECT_TRUE(Untouched(b, b(0, y, 0)));
  b.soils->SoilsCategorize();
  for (int y = 3; y <= 4; ++y) {
    MyPhysics* p = b(0, y, 0);
    EXPECT_TRUE(Falling(p) || b.Parked(p)) << y;
    EXPECT_FALSE(p->connectFoundation);
  }
  EXPECT_TRUE(Untouched(b, b(0, 1, 0)));
  EXPECT_TRUE(b(0, 1, 0)->connectFoundation);
}

TEST(Support, FoundationCubesWithAtMostOneIntactNeighbourFall) {
  SoilBlock b;
  // Three foundation cubes: alone, with one neighbour, with two.
  b.Add({{-6, 0, 0}});
  b.Add({{0, 0, 0}, {1, 0, 0}});
  b.Add({{5, 0, 0}, {5, 1, 0}, {6, 0, 0}});
  b.CastRays();
  b(-6, 0, 0)->foundation = true;
  b(0, 0, 0)->foundation = true;
  b(5, 0, 0)->foundation = true;
  b.Register();
  b.soils->SoilsCategorize();
  EXPECT_TRUE(Falling(b(-6, 0, 0)));
  EXPECT_TRUE(Falling(b(0, 0, 0)));
  EXPECT_FALSE(b(5, 0, 0)->isBroken);
  // The falling one still passed the connection on in the same check.
  EXPECT_TRUE(b(1, 0, 0)->connectFoundation);
  EXPECT_TRUE(Untouched(b, b(1, 0, 0)));
  // Its neighbour is judged anew at the next check: now floating.
  b.soils->SoilsCategorize();
  EXPECT_FALSE(b(1, 0, 0)->connectFoundation);
  EXPECT_TRUE(Falling(b(1, 0, 0)) || b.Parked(b(1, 0, 0)));
}

TEST(Support, SeventyThirtyDrawWithTheScenesGenerator) {
  for (std::uint64_t seed : {1u, 2u, 99u}) {
    SoilBlock b(seed);
    b.Box(0, 0, 0, 9, 0, 19);  // no foundation: every cube floats
    b.CastRays();
    b.Register();
    std::vector<MyPhysics*> order;
    for (const auto& o : b.soils->allSoils) order.push_back(o->GetComponent<MyPhysics>());
    platform::Random expected = b.Scene().Rng();
    b.soils->SoilsCategorize();
    int falls = 0;
    for (MyPhysics* p : order) {
      const bool fall = expected.Range(0, 100) < 70;
      falls += fall;
      EXPECT_EQ(Falling(p), fall);
      EXPECT_EQ(b.Parked(p), !fall);
      if (!fall) {
        EXPECT_FALSE(p->isBroken);
      }
    }
    EXPECT_GT(falls, 100);
    EXPECT_LT(falls, 180);
  }
}

TEST(Support, TheThirtyPercentPathDrawsAgainInLaterChecks) {
  SoilBlock b(5);
  b.Box(0, 0, 0, 9, 0, 9);
  b.CastRays();
  b.Register();
  b.soils->SoilsCategorize();
  std::vector<MyPhysics*> parked;
  for (const auto& o : b.soils->allSoils) {
    auto* p = o->GetComponent<MyPhysics>();
    if (!p->isBroken) parked.push_back(p);
  }
  ASSERT_FALSE(parked.empty());
  // The next check keeps exactly the parked ones and draws once for each.
  platform::Random expected = b.Scene().Rng();
  b.soils->SoilsCategorize();
  EXPECT_EQ(b.soils->allSoils.size(), parked.size());
  for (MyPhysics* p : parked) EXPECT_EQ(p->isBroken, expected.Range(0, 100) < 70);
  for (int i = 0; i < 40 && !b.soils->allSoils.empty(); ++i) b.soils->SoilsCategorize();
  for (MyPhysics* p : parked) EXPECT_TRUE(p->isBroken);
}

TEST(Support, ACubeReachedFromSeveralSidesIsQueuedOnce) {
  SoilBlock b;
  b.Box(0, 0, 0, 3, 3, 3);
  b.CastRays();
  for (int x = 0; x <= 3; ++x)
    for (int z = 0; z <= 3; ++z) b(x, 0, z)->foundation = true;
  b.Register();
  b.soils->SoilsCategorize();
  std::set<platform::SceneObject*> seen;
  for (const auto& o : b.soils->connectSoils) EXPECT_TRUE(seen.insert(o.get()).second);
  // Every cube but the first foundation cube, which starts the spread itself.
  EXPECT_EQ(seen.size(), 63u);
  EXPECT_EQ(seen.count(b.soils->foundationSoils.front().get()), 0u);
  for (const auto& [cell, p] : b.at) EXPECT_TRUE(p->connectFoundation && p->checkSpreadComplete);
}

TEST(Support, ConnectionRunsThroughFacesOnly) {
  SoilBlock b;
  b.Box(-1, 0, -1, 1, 0, 1);
  b.Add({{1, 1, 1}});   // on the plate: joined
  b.Add({{2, 2, 1}});   // touches (1, 1, 1) along an edge only
  b.CastRays();
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 1; ++z) b(x, 0, z)->foundation = true;
  b.Register();
  b.soils->SoilsCategorize();
  EXPECT_TRUE(b(1, 1, 1)->connectFoundation);
  EXPECT_FALSE(b(2, 2, 1)->connectFoundation);
}

TEST(Support, FallenCubesStayInPlayForTheirWholeShrinkAndAreDrawnOnlyWhileSeen) {
  // A seed whose first draw takes the 70 % path: the cube falls instead of being parked
  // whole, so the park seen below is the end of its shrink.
  SoilBlock b(3);
  b.Add({{0, 5, 0}});
  b.CastRays();
  b.Register();
  MyPhysics* p = b(0, 5, 0);
  auto* renderer = p->Object().AddComponent<platform::MeshRenderer>();
  b.soils->SoilsCategorize();
  ASSERT_TRUE(p->isBroken);
  ASSERT_FALSE(b.Parked(p));
  ASSERT_NE(p->Object().GetComponent<platform::Rigidbody>(), nullptr);
  EXPECT_FALSE(p->Object().GetComponent<platform::BoxCollider>()->IsTrigger());
  const float before = p->Object().LocalScale().x;
  // The shrink factor grows by 0.2 x dt per 0.1 s step and passes 1 after some 30 s at
  // 60 fps; then the cube waits its 2 s and is parked. Until then it lies in play on the
  // soil layer, where a dig can still reach it; below a hundredth of its size (about 5 s
  // in) it is under a pixel and no longer drawn.
  int frames = 0, hiddenAt = -1;
  for (; frames < 60 * 40 && !b.Parked(p); ++frames) {
    b.Frame();
    if (hiddenAt < 0 && !renderer->Enabled()) {
      hiddenAt = frames;
      EXPECT_LE(p->Object().LocalScale().x, 0.01f * before);
    }
    if (frames == 60 * 20) {
      EXPECT_EQ(p->Object().Layer(), unearth::Layers::SOIL_LAYER);
      EXPECT_TRUE(p->Object().ActiveInHierarchy());
    }
  }
  EXPECT_TRUE(b.Parked(p));
  EXPECT_GT(hiddenAt, 60 * 4);
  EXPECT_LT(hiddenAt, 60 * 8);
  EXPECT_GT(frames, 60 * 29);
  EXPECT_LT(frames, 60 * 36);
}

TEST(Support, FacingNeighboursInOrderSkipMarkedAndBroken) {
  SoilBlock b;
  b.Box(-1, 0, 0, 1, 0, 0);
  b.Add({{0, 1, 0}});
  b.CastRays();
  auto facing = b.soils->GetFacingObject(b.Obj(0, 0, 0));
  ASSERT_EQ(facing.size(), 3u);
  EXPECT_EQ(facing[0].get(), b.Obj(-1, 0, 0));
  EXPECT_EQ(facing[1].get(), b.Obj(1, 0, 0));
  EXPECT_EQ(facing[2].get(), b.Obj(0, 1, 0));
  b(-1, 0, 0)->isBroken = true;
  b(1, 0, 0)->connectFoundation = true;
  facing = b.soils->GetFacingObject(b.Obj(0, 0, 0));
  ASSERT_EQ(facing.size(), 1u);
  EXPECT_EQ(facing[0].get(), b.Obj(0, 1, 0));
}

}  // namespace
