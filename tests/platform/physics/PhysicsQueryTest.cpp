// Ray, sphere-overlap and sphere-sweep semantics the game relies on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

struct QueryTest : PhysicsFixture {};

TEST_F(QueryTest, RayReportsTheNearestHitWithPointNormalAndDistance) {
  Box("far", Vec3(0, 0, 10));
  Box("near", Vec3(0, 0, 5));
  auto hit = Physics().Raycast(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Name(), "near");
  EXPECT_EQ(hit->collider, hit->object->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

TEST_F(QueryTest, RayNeverReportsTheBoxItStartsIn) {
  Box("start", Vec3(0, 0, 0), Vec3(1.0f));
  Box("next", Vec3(0, 0, 1), Vec3(1.0f));  // faces touch, like cubes of a block
  Box("alone", Vec3(10, 0, 0), Vec3(1.0f));
  EXPECT_EQ(HitName(Vec3(0, 0, 0), Vec3(0, 0, 1)), "next");
  EXPECT_EQ(HitName(Vec3(0, 0, 0), Vec3(0, 0, -1)), "-");
  // Off centre, starting near the far face of the start box.
  EXPECT_EQ(HitName(Vec3(0.2f, 0.1f, 0.45f), Vec3(0, 0, 1)), "next");
  for (const Vec3& dir : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(1, 1, 1)})
    EXPECT_EQ(HitName(Vec3(10.3f, 0.1f, 0), dir), "-");
  EXPECT_EQ(HitName(Vec3(10.3f, 0, 0), Vec3(-1, 0, 0)), "start");  // through its own box to the next
}

TEST_F(QueryTest, RayOnFacesEdgesAndSeamsIsPinned) {
  // Two cubes touching along y = 0.5, and a block's two children touching along x = 0.
  Box("low", Vec3(0, 0, 5));
  Box("high", Vec3(0, 1, 5));
  SceneObject* block = scene.CreateObject("block");
  block->SetPosition(Vec3(10, 0, 0));
  Box("right", Vec3(10.5f, 0, 5), Vec3(1.0f), block);
  Box("left", Vec3(9.5f, 0, 5), Vec3(1.0f), block);
  struct Case {
    Vec3 origin, dir;
    const char* expected;
    float distance;
    Vec3 normal;
  };
  const Case cases[] = {
      // Along a seam: both faces meet it at once; the collider made first wins.
      {Vec3(0, 0.5f, 0), Vec3(0, 0, 1), "low", 4.5f, Vec3(0, 0, -1)},
      {Vec3(10, 0, 0), Vec3(0, 0, 1), "right", 4.5f, Vec3(0, 0, -1)},
      // Along a cube's outer face: the face belongs to the cube.
      {Vec3(0, 1.5f, 0), Vec3(0, 0, 1), "high", 4.5f, Vec3(0, 0, -1)},
      {Vec3(0.5f, 0, 0), Vec3(0, 0, 1), "low", 4.5f, Vec3(0, 0, -1)},
      // Just outside it: nothing.
      {Vec3(0, 1.501f, 0), Vec3(0, 0, 1), "-", 0, Vec3(0)},
      // Starting on a face heading in: met at once, through that face.
      {Vec3(0, 0, 4.5f), Vec3(0, 0, 1), "low", 0.0f, Vec3(0, 0, -1)},
      {Vec3(0, 1.5f, 5), Vec3(0, -1, 0), "high", 0.0f, Vec3(0, 1, 0)},
      // Starting on a face heading out: the box is left behind.
      {Vec3(0, 0, 5.5f), Vec3(0, 0, 1), "-", 0, Vec3(0)},
      // From the shared face into the cube below: the one above is left, the one below met.
      {Vec3(0.2f, 0.5f, 5), Vec3(0, -1, 0), "low", 0.0f, Vec3(0, 1, 0)},
      // Through a corner, diagonally.
      {Vec3(-1, -1, 5), Vec3(1, 1, 0), "low", 0.70711f, Vec3(-1, 0, 0)},
  };
  for (const auto& c : cases) {
    auto hit = Physics().Raycast(Ray{c.origin, glm::normalize(c.dir)});
    const std::string what = std::to_string(c.origin.x) + "," + std::to_string(c.origin.y) + "," +
                             std::to_string(c.origin.z);
    if (std::string(c.expected) == "-") {
      EXPECT_FALSE(hit) << what;
      continue;
    }
    ASSERT_TRUE(hit) << what;
    EXPECT_EQ(hit->object->Name(), c.expected) << what;
    EXPECT_NEAR(hit->distance, c.distance, 1e-5f) << what;
    EXPECT_NEAR(glm::length(hit->normal - c.normal), 0.0f, 1e-5f) << what;
  }
}

TEST_F(QueryTest, RayMeetsATurnedCubeOnItsFaceExactly) {
  // A cube turned 45 degrees about y: its near corner at z = 5 - 1/sqrt(2); the ray at
  // x = 0.2 meets the face running from that corner to (1/sqrt(2), 5).
  SceneObject* block = scene.CreateObject("block");
  block->SetPosition(Vec3(0, 0, 5));
  block->SetRotation(math::Euler(0, 45.0f, 0));
  Box("turned", Vec3(0, 0, 5), Vec3(1.0f), block);
  const float r = std::sqrt(0.5f);
  for (int side : {1, -1}) {
    auto hit = Physics().Raycast(Ray{Vec3(0.2f * side, 0, 0), Vec3(0, 0, 1)});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.0f - r + 0.2f, 1e-5f);
    EXPECT_NEAR(hit->point.z, 5.0f - r + 0.2f, 1e-5f);
    EXPECT_NEAR(hit->normal.x, r * side, 1e-5f);
    EXPECT_NEAR(hit->normal.z, -r, 1e-5f);
    // Grazing the corner: a ray a hair beside it misses, one a hair inside meets it.
    EXPECT_FALSE(Physics().Raycast(Ray{Vec3(0.7075f * side, 0, 0), Vec3(0, 0, 1)}));
    EXPECT_TRUE(Physics().Raycast(Ray{Vec3(0.7065f * side, 0, 0), Vec3(0, 0, 1)}));
  }
}

TEST_F(QueryTest, RayRespectsLengthAndLayerMask) {
  Box("ignored", Vec3(0, 0, 2), Vec3(1.0f), nullptr, 2);
  Box("layer5", Vec3(0, 0, 4), Vec3(1.0f), nullptr, 5);
  Box("layer0", Vec3(0, 0, 6), Vec3(1.0f), nullptr, 0);
  struct Case {
    float length;
    LayerMask mask;
    const char* expected;
  };
  const Case cases[] = {
      {-1.0f, kDefaultRayMask, "layer5"},  // layer 2 skipped by default
      {-1.0f, kAllLayers, "ignored"},
      {-1.0f, 1u << 0, "layer0"},
      {-1.0f, 0u, "-"},
      {3.4f, kDefaultRayMask, "-"},    // stops short of the box at 3.5
      {3.6f, kDefaultRayMask, "layer5"},
      {0.0f, kAllLayers, "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HitName(Vec3(0, 0, 0), Vec3(0, 0, 1), c.length, c.mask), c.expected)
        << "length " << c.length << " mask " << c.mask;
}

TEST_F(QueryTest, TriggersAreReportedByEveryQuery) {
  SceneObject* t = Box("trigger", Vec3(0, 0, 3));
  t->GetComponent<BoxCollider>()->SetTrigger(true);
  EXPECT_EQ(HitName(Vec3(0, 0, 0), Vec3(0, 0, 1)), "trigger");
  auto overlap = Physics().OverlapSphere(Vec3(0, 0, 3), 0.2f);
  ASSERT_EQ(overlap.size(), 1u);
  EXPECT_EQ(&overlap[0]->Object(), t);
  auto sweep = Physics().SphereCastAll(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)}, 0.25f);
  ASSERT_EQ(sweep.size(), 1u);
  EXPECT_EQ(sweep[0].object, t);
}

TEST_F(QueryTest, InactiveAndDisabledCollidersAreInNoQuery) {
  SceneObject* parent = scene.CreateObject("parent");
  SceneObject* child = Box("child", Vec3(0, 0, 3), Vec3(1.0f), parent);
  SceneObject* top = Box("top", Vec3(0, 0, 6));
  auto everyQuery = [&] {
    std::vector<std::string> names;
    if (auto* o = HitObject(Vec3(0, 0, 0), Vec3(0, 0, 1))) names.push_back("ray:" + o->Name());
    for (auto* c : Physics().OverlapSphere(Vec3(0, 0, 4.5f), 2.0f)) names.push_back("overlap:" + c->Object().Name());
    for (auto& h : Physics().SphereCastAll(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)}, 0.1f))
      names.push_back("sweep:" + h.object->Name());
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(everyQuery(), (V{"ray:child", "overlap:child", "overlap:top", "sweep:child", "sweep:top"}));
  parent->SetActive(false);
  EXPECT_EQ(everyQuery(), (V{"ray:top", "overlap:top", "sweep:top"}));
  top->SetActive(false);
  EXPECT_EQ(everyQuery(), V{});
  parent->SetActive(true);
  top->SetActive(true);
  child->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(everyQuery(), (V{"ray:top", "overlap:top", "sweep:top"}));
  child->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(everyQuery(), (V{"ray:child", "overlap:child", "overlap:top", "sweep:child", "sweep:top"}));
}

TEST_F(QueryTest, HitObjectIsTheRigidBodysObject) {
  SceneObject* body = Box("body", Vec3(0, 0, 3));
  body->AddComponent<Rigidbody>()->useGravity = false;
  SceneObject* part = Box("part", Vec3(0, 0, 6), Vec3(1.0f), body);
  SceneObject* plain = Box("plain", Vec3(5, 0, 3), Vec3(1.0f), scene.CreateObject("holder"));
  EXPECT_EQ(HitObject(Vec3(0, 0, 0), Vec3(0, 0, 1)), body);
  auto fromBehind = Physics().Raycast(Ray{Vec3(0, 0, 10), Vec3(0, 0, -1)});
  ASSERT_TRUE(fromBehind);
  EXPECT_EQ(&fromBehind->collider->Object(), part);
  EXPECT_EQ(fromBehind->object, body);
  EXPECT_EQ(HitObject(Vec3(5, 0, 0), Vec3(0, 0, 1)), plain);
}

TEST_F(QueryTest, OverlapKeepsRealContactsOnlyAndSeesEveryLayer) {
  Box("a", Vec3(0, 0, 0), Vec3(1.0f), nullptr, 2);
  Box("b", Vec3(3, 0, 0), Vec3(1.0f), nullptr, 8);
  struct Case {
    Vec3 center;
    float radius;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {Vec3(0, 0, 0), 0.1f, {"a"}},            // inside the box
      {Vec3(0, 0, 0), 0.0f, {"a"}},            // a point inside
      {Vec3(0, 0, 0), 10.0f, {"a", "b"}},      // both boxes inside the sphere
      {Vec3(1.5f, 0, 0), 1.05f, {"a", "b"}},   // reaches 0.05 into each
      {Vec3(1.5f, 0, 0), 0.95f, {}},           // a near miss is no contact
      {Vec3(0, 1.2f, 0), 0.15f, {}},
      {Vec3(0.75f, 0.75f, 0), 0.3f, {}},       // beside an edge, 0.354 away
      {Vec3(0.75f, 0.75f, 0), 0.4f, {"a"}},
      {Vec3(0.8f, 0.8f, 0), 0.4f, {}},         // 0.424 away
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (auto* col : Physics().OverlapSphere(c.center, c.radius)) names.push_back(col->Object().Name());
    EXPECT_EQ(names, c.expected) << c.center.x << "," << c.center.y << " r " << c.radius;
  }
  std::vector<std::string> masked;
  for (auto* col : Physics().OverlapSphere(Vec3(1.5f, 0, 0), 3.0f, 1u << 8)) masked.push_back(col->Object().Name());
  EXPECT_EQ(masked, std::vector<std::string>{"b"});
}

TEST_F(QueryTest, ADigSphereTakesTheCubeAndItsNeighboursNotTheCubesItOnlyTouches) {
  // A block of 0.3 cubes, turned every which way: a sphere of 0.45 about a cube reaches
  // every cube around it, and exactly to the near faces of the cubes two places away.
  SceneObject* block = scene.CreateObject("block");
  block->SetPosition(Vec3(1, 2, 3));
  for (int x = -2; x <= 2; ++x)
    for (int y = -2; y <= 2; ++y)
      for (int z = -2; z <= 2; ++z) {
        SceneObject* c = scene.CreateObject("cube", block);
        c->SetLocalPosition(Vec3(x, y, z) * 0.3f);
        c->AddComponent<BoxCollider>()->SetSize(Vec3(0.3f));
      }
  for (const Vec3& turn : {Vec3(0), Vec3(0, 30, 0), Vec3(10, 45, 5), Vec3(90, 0, 0), Vec3(33, 71, 12)}) {
    block->SetLocalRotation(math::Euler(turn));
    EXPECT_EQ(Physics().OverlapSphere(block->Position(), 0.45f).size(), 27u) << turn.x << "," << turn.y << "," << turn.z;
    EXPECT_EQ(Physics().OverlapSphere(block->Position(), 0.4501f).size(), 27u + 6u) << "reaching into the next ones";
  }
}

TEST_F(QueryTest, OverlapOrderIsStableWhateverTheGeometry) {
  // Registration order, whether the colliders are statics, compound children or bodies.
  SceneObject* holder = scene.CreateObject("holder");
  std::vector<std::string> expected;
  const Vec3 spots[] = {Vec3(0.4f, 0, 0), Vec3(-0.4f, 0, 0), Vec3(0, 0.4f, 0), Vec3(0, -0.4f, 0),
                        Vec3(0, 0, 0.4f), Vec3(0, 0, -0.4f)};
  for (int i = 0; i < 6; ++i) {
    const std::string name = "c" + std::to_string(i);
    SceneObject* o = Box(name, spots[i], Vec3(0.3f), i % 2 ? holder : nullptr);
    if (i == 4) o->AddComponent<Rigidbody>()->useGravity = false;
    expected.push_back(name);
  }
  for (int repeat = 0; repeat < 3; ++repeat) {
    std::vector<std::string> names;
    for (auto* col : Physics().OverlapSphere(Vec3(0.0f), 1.0f)) names.push_back(col->Object().Name());
    EXPECT_EQ(names, expected);
    holder->SetLocalRotation(math::Euler(0, 30.0f * static_cast<float>(repeat + 1), 0));
  }
}

TEST_F(QueryTest, SweepReportsAllHitsNearestFirst) {
  Box("third", Vec3(0, 0, 9));
  Box("first", Vec3(0, 0, 3));
  Box("second", Vec3(0.8f, 0, 6));  // grazed by the sphere's side
  Box("skipped", Vec3(0, 0, 7.5f), Vec3(0.5f), nullptr, 2);
  Box("wide", Vec3(2.5f, 0, 6));   // out of reach of a sphere of 0.4
  auto names = [&](float radius, float length, LayerMask mask) {
    std::vector<std::string> out;
    float last = -1.0f;
    for (auto& h : Physics().SphereCastAll(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)}, radius, length, mask)) {
      out.push_back(h.object->Name());
      EXPECT_GE(h.distance, last);
      last = h.distance;
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(0.4f, -1.0f, kDefaultRayMask), (V{"first", "second", "third"}));
  EXPECT_EQ(names(0.4f, -1.0f, kAllLayers), (V{"first", "second", "skipped", "third"}));
  EXPECT_EQ(names(0.4f, 5.5f, kDefaultRayMask), (V{"first", "second"}));
  EXPECT_EQ(names(0.4f, 5.0f, kDefaultRayMask), (V{"first"}));
  EXPECT_EQ(names(0.2f, -1.0f, kDefaultRayMask), (V{"first", "third"}));
  auto hits = Physics().SphereCastAll(Ray{Vec3(0, 0, 0), Vec3(0, 0, 1)}, 0.4f);
  ASSERT_FALSE(hits.empty());
  EXPECT_NEAR(hits[0].distance, 2.1f, 2e-2f);  // the sphere's front meets the face at 2.5
}

TEST_F(QueryTest, SweepReportsWhatItStartsInAtDistanceZero) {
  Box("start", Vec3(0, 0, 0));
  SceneObject* holder = scene.CreateObject("holder");
  Box("grazed", Vec3(0.9f, 0, 0), Vec3(1.0f), holder);  // the start sphere reaches 0.1 into it
  Box("ahead", Vec3(0, 0, 4));
  auto hits = Physics().SphereCastAll(Ray{Vec3(0, 0, 0.2f), Vec3(0, 0, 1)}, 0.5f);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].object->Name(), "start");
  EXPECT_EQ(hits[1].object->Name(), "grazed");
  for (int i : {0, 1}) {
    EXPECT_EQ(hits[i].distance, 0.0f);
    EXPECT_EQ(hits[i].normal, Vec3(0, 0, -1));
  }
  EXPECT_EQ(hits[2].object->Name(), "ahead");
  EXPECT_NEAR(hits[2].distance, 2.8f, 2e-2f);
  // Masks apply to them as to every hit.
  holder->Child(0)->SetLayer(2);
  hits = Physics().SphereCastAll(Ray{Vec3(0, 0, 0.2f), Vec3(0, 0, 1)}, 0.5f);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].object->Name(), "ahead");
}

TEST_F(QueryTest, BadQueryArgumentsFindNothing) {
  Box("a", Vec3(0, 0, 3));
  EXPECT_FALSE(Physics().Raycast(Ray{Vec3(0.0f), Vec3(0.0f)}));
  EXPECT_FALSE(Physics().Raycast(Ray{Vec3(NAN, 0, 0), Vec3(0, 0, 1)}));
  EXPECT_TRUE(Physics().OverlapSphere(Vec3(0, 0, 3), -1.0f).empty());
  EXPECT_TRUE(Physics().SphereCastAll(Ray{Vec3(0.0f), Vec3(0.0f)}, 0.5f).empty());
  // A direction that is not unit length still works, and distances stay in world units.
  auto hit = Physics().Raycast(Ray{Vec3(0.0f), Vec3(0, 0, 5)});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
}

}  // namespace
}  // namespace physics_test
