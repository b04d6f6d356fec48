// The support check keeps the block as flat arrays from registration on. These cases
// change the block behind its back (destroyed, parked, moved, unregistered cubes) and
// hold its answer to the one the cubes' own slots give.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "platform/Random.h"
#include "platform/physics/Rigidbody.h"
#include "soil/SoilBlock.h"

namespace {

using platform::SceneObject;
using soiltest::SoilBlock;
using unearth::MyPhysics;

MyPhysics* RecordOf(const platform::Ref<platform::SceneObject>& o) {
  return o ? o->GetComponent<MyPhysics>() : nullptr;
}

bool Falling(MyPhysics* p) { return p->isBroken && p->Object().GetComponent<platform::Rigidbody>() != nullptr; }

// What one check must do, worked out from the records' slots and flags alone.
struct Expected {
  std::vector<MyPhysics*> kept;   // allSoils after the check
  std::vector<MyPhysics*> queue;  // connectSoils after the check
  std::map<MyPhysics*, bool> connected;
  std::set<MyPhysics*> foundationFalls;
  std::vector<std::pair<MyPhysics*, bool>> floating;  // in list order; true: falls
};

Expected Predict(SoilBlock& b) {
  Expected e;
  for (const auto& o : b.soils->allSoils)
    if (MyPhysics* p = RecordOf(o); p && !p->isBroken) e.kept.push_back(p);
  for (MyPhysics* p : e.kept) e.connected[p] = false;
  auto broken = [&](MyPhysics* n) { return n->isBroken || e.foundationFalls.count(n) > 0; };
  auto marked = [&](MyPhysics* n) {
    auto it = e.connected.find(n);
    return it != e.connected.end() ? it->second : n->connectFoundation;
  };
  // Left, right, up, down, forward, back.
  const std::size_t order[6] = {3, 5, 1, 0, 4, 2};
  auto visit = [&](MyPhysics* c) {
    for (std::size_t slot : order) {
      MyPhysics* n = c->sixFacePhysics[slot].get();
      if (!n || broken(n) || marked(n)) continue;
      e.connected[n] = true;
      e.queue.push_back(n);
    }
  };
  for (const auto& o : b.soils->foundationSoils) {
    MyPhysics* p = RecordOf(o);
    if (!p || broken(p)) continue;
    int near = 0;
    for (const auto& s : p->sixFacePhysics) near += s && !broken(s.get());
    if (near <= 1) e.foundationFalls.insert(p);
    e.connected[p] = true;
    visit(p);
  }
  for (std::size_t i = 0; i < e.queue.size(); ++i) visit(e.queue[i]);
  platform::Random rng = b.Scene().Rng();
  for (MyPhysics* p : e.kept)
    if (!e.connected[p]) e.floating.emplace_back(p, rng.Range(0, 100) < unearth::SoilsManager::kFallPercent);
  return e;
}

void CheckAgainst(SoilBlock& b, const Expected& e, int round) {
  SCOPED_TRACE(round);
  std::vector<MyPhysics*> kept, queue;
  for (const auto& o : b.soils->allSoils) kept.push_back(RecordOf(o));
  for (const auto& o : b.soils->connectSoils) queue.push_back(RecordOf(o));
  EXPECT_EQ(kept, e.kept);
  EXPECT_EQ(queue, e.queue);
  for (MyPhysics* p : e.kept) {
    EXPECT_EQ(p->connectFoundation, e.connected.at(p));
    EXPECT_EQ(p->checkSpreadComplete, e.connected.at(p));
  }
  for (MyPhysics* p : e.foundationFalls) EXPECT_TRUE(Falling(p));
  // A cube parked earlier (unbroken) may fall now from under the trash box.
  for (const auto& [p, falls] : e.floating) {
    EXPECT_EQ(Falling(p), falls);
    if (!falls) {
      EXPECT_TRUE(b.Parked(p));
    }
  }
}

TEST(SupportGraph, RandomDigsAgreeWithTheSlotsAtEveryCheck) {
  for (std::uint32_t seed : {3u, 17u, 40u}) {
    SCOPED_TRACE(seed);
    SoilBlock b(seed);
    // A wall two cubes thick, held by four cubes at the middle of its foot: easy to cut.
    b.Box(0, 0, 0, 9, 5, 1);
    b.CastRays();
    for (int x = 4; x <= 5; ++x)
      for (int z = 0; z <= 1; ++z) b(x, 0, z)->foundation = true;
    b.Register();
    std::vector<platform::Ref<MyPhysics>> cubes;
    for (const auto& [cell, p] : b.at) cubes.emplace_back(p);
    std::mt19937 pick(seed);
    std::size_t floated = 0;
    for (int round = 0; round < 14; ++round) {
      // Between checks: some cubes dug, some destroyed outright, some parked unbroken.
      for (int k = 0; k < 6; ++k) {
        MyPhysics* p = cubes[pick() % cubes.size()].get();
        if (!p) continue;
        switch (pick() % 4) {
          case 0: p->isBroken = true; break;
          case 1: b.Scene().Destroy(&p->Object()); break;
          case 2: b.trash->DripInTrashBox(&p->Object()); break;
          default: break;
        }
      }
      b.Frame();  // frees what was destroyed
      const Expected e = Predict(b);
      b.soils->SoilsCategorize();
      CheckAgainst(b, e, round);
      floated += e.floating.size();
    }
    EXPECT_GT(floated, 0u);  // the digs did cut soil off
  }
}

// A 3 x 1 x 3 foundation plate with a column of three on its centre.
void PlateAndColumn(SoilBlock& b) {
  b.Box(-1, 0, -1, 1, 0, 1);
  b.Box(0, 1, 0, 0, 3, 0);
  b.CastRays();
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 1; ++z) b(x, 0, z)->foundation = true;
}

TEST(SupportGraph, ACubeDestroyedBetweenChecksCutsItsColumn) {
  SoilBlock b;
  PlateAndColumn(b);
  b.Register();
  b.soils->SoilsCategorize();
  ASSERT_TRUE(b(0, 3, 0)->connectFoundation);
  b.Scene().Destroy(b.Obj(0, 1, 0));
  b.Frame();
  b.soils->SoilsCategorize();
  EXPECT_EQ(b.soils->allSoils.size(), 11u);
  for (int y = 2; y <= 3; ++y) {
    MyPhysics* p = b(0, y, 0);
    EXPECT_FALSE(p->connectFoundation) << y;
    EXPECT_TRUE(Falling(p) || b.Parked(p)) << y;
  }
}

// Records that go leave notes for the graph registered last; an older graph of another
// manager in the scene must still learn of its own cubes going.
TEST(SupportGraph, AGraphRegisteredElsewhereAfterwardsDoesNotHideCubesGone) {
  SoilBlock b;
  PlateAndColumn(b);
  b.Register();
  b.soils->SoilsCategorize();
  // A second manager and block, a row of three held by its middle, registered after the first.
  SceneObject* other = b.Scene().CreateObject("other block");
  std::vector<platform::Ref<MyPhysics>> row;
  for (int x = 0; x < 3; ++x) {
    SceneObject* o = b.Scene().CreateObject("cube", other);
    o->SetPosition(platform::Vec3(20 + x, 0.5f, 20) * 0.3f);
    o->SetLayer(unearth::Layers::SOIL_LAYER);
    o->AddComponent<platform::BoxCollider>()->SetSize(platform::Vec3(0.3f));
    row.emplace_back(o->AddComponent<MyPhysics>());
  }
  for (auto& p : row) p->GetInfoThisCubeSoil();
  row[1]->foundation = true;
  auto* second = b.Scene().CreateObject("SoilsManager 2")->AddComponent<unearth::SoilsManager>();
  second->SoilsRegist(other);
  b.Scene().Destroy(b.Obj(0, 1, 0));
  b.Frame();
  b.soils->SoilsCategorize();
  EXPECT_EQ(b.soils->allSoils.size(), 11u);
  for (int y = 2; y <= 3; ++y) EXPECT_FALSE(b(0, y, 0)->connectFoundation) << y;
  // And the second, whose graph took the notes, sees its own cube go.
  second->SoilsCategorize();
  ASSERT_TRUE(row[0]->connectFoundation && row[2]->connectFoundation);
  b.Scene().Destroy(&row[1]->Object());
  b.Frame();
  second->SoilsCategorize();
  EXPECT_EQ(second->allSoils.size(), 2u);
  EXPECT_FALSE(row[0]->connectFoundation);
  EXPECT_FALSE(row[2]->connectFoundation);
}

TEST(SupportGraph, RaysCastAgainAfterRegistrationAreHeeded) {
  SoilBlock b;
  PlateAndColumn(b);
  b.Register();
  b.soils->SoilsCategorize();
  MyPhysics* top = b(0, 3, 0);
  ASSERT_TRUE(top->connectFoundation);
  // The top cube is carried off and the block looks again: it touches nothing now.
  top->Object().SetPosition(platform::Vec3(8, 6, 8) * 0.3f);
  b.CastRays();
  EXPECT_FALSE(b(0, 2, 0)->sixFacePhysics[1]);
  b.soils->SoilsCategorize();
  EXPECT_FALSE(top->connectFoundation);
  EXPECT_TRUE(Falling(top) || b.Parked(top));
  EXPECT_TRUE(b(0, 2, 0)->connectFoundation);
}

TEST(SupportGraph, AnUnregisteredCubeInTheSlotsPassesConnectionOnlyWhileUnmarked) {
  struct Case {
    bool middleMarked;
    bool topHeld;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.middleMarked);
    SoilBlock b;
    PlateAndColumn(b);
    // Taken out of the block before registration, still intact and in its neighbours' slots.
    MyPhysics* middle = b(0, 2, 0);
    middle->connectFoundation = c.middleMarked;
    b.trash->DripInTrashBox(&middle->Object());
    b.Register();
    ASSERT_EQ(b.soils->allSoils.size(), 11u);
    b.soils->SoilsCategorize();
    EXPECT_TRUE(middle->connectFoundation);
    EXPECT_EQ(b(0, 3, 0)->connectFoundation, c.topHeld);
    EXPECT_EQ(!b(0, 3, 0)->isBroken && !b.Parked(b(0, 3, 0)), c.topHeld);
    bool queued = false;
    for (const auto& o : b.soils->connectSoils) queued |= o.get() == &middle->Object();
    EXPECT_EQ(queued, !c.middleMarked);
  }
}

}  // namespace
