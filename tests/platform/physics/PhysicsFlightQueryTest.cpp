// Debris that stays in queries (falling soil, which the game still digs) is flown outside
// Bullet like any debris: every query must answer about it exactly as about the same cube
// inside Bullet, wherever it is flown (lying on the floor, in the air, riding a turning
// block), and with many in flight each query finds the right one among them.
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

constexpr float kEdge = 0.3f;
constexpr int kLayer = 5;  // the cube's own layer: the queries below see nothing else

// What the queries say about a cube at `c`: rays at it from around it, spheres on and
// beside it, sweeps past and through it. Numbers only, to compare two worlds.
std::vector<float> Answers(PhysicsWorld& w, const Vec3& c) {
  std::vector<float> out;
  const LayerMask mask = 1u << kLayer;
  const Vec3 aims[] = {Vec3(0), Vec3(0.05f, 0.1f, 0), Vec3(-0.12f, 0, 0.1f), Vec3(0.2f, 0.2f, 0.2f)};
  const Vec3 froms[] = {Vec3(2, 0, 0), Vec3(0, 2, 0), Vec3(0, -2, 0.3f), Vec3(-1, 1.5f, -1), Vec3(0.3f, 0.2f, 2)};
  for (const Vec3& from : froms)
    for (const Vec3& aim : aims) {
      auto hit = w.Raycast(Ray{c + from, aim - from}, -1.0f, mask);
      out.push_back(hit ? 1.0f : 0.0f);
      if (!hit) continue;
      out.push_back(hit->distance);
      for (int i = 0; i < 3; ++i) out.push_back(hit->point[i] - c[i]);
      for (int i = 0; i < 3; ++i) out.push_back(hit->normal[i]);
    }
  struct Sphere {
    Vec3 at;
    float radius;
  };
  const Sphere spheres[] = {{Vec3(0), 0.01f},           {Vec3(0.3f, 0, 0), 0.2f},   {Vec3(0.3f, 0, 0), 0.1f},
                            {Vec3(0, 0.35f, 0), 0.22f}, {Vec3(0.2f, 0.2f, 0.2f), 0.1f}, {Vec3(-1, 0, 0), 0.5f}};
  for (const Sphere& s : spheres) out.push_back(static_cast<float>(w.OverlapSphere(c + s.at, s.radius, mask).size()));
  for (const Vec3& from : froms) {
    for (float radius : {0.05f, 0.2f}) {
      auto hits = w.SphereCastAll(Ray{c + from, -from}, radius, -1.0f, mask);
      out.push_back(static_cast<float>(hits.size()));
      for (const auto& h : hits) {
        out.push_back(h.distance);
        for (int i = 0; i < 3; ++i) out.push_back(h.normal[i]);
      }
    }
  }
  // A sweep that starts inside the cube: met at distance 0.
  auto inside = w.SphereCastAll(Ray{c, Vec3(1, 0, 0)}, 0.05f, 2.0f, mask);
  out.push_back(static_cast<float>(inside.size()));
  if (!inside.empty()) out.push_back(inside[0].distance);
  return out;
}

struct FlightQueryTest : PhysicsFixture {
  SceneObject* Ground() { return Box("ground", Vec3(0, -0.5f, 0), Vec3(200, 1, 200)); }
  SceneObject* Soil(const Vec3& at) {
    SceneObject* o = Box("soil", at, Vec3(kEdge), nullptr, kLayer);
    o->SetLocalRotation(glm::angleAxis(0.7f, glm::normalize(Vec3(1, 2, 3))));
    o->AddComponent<Rigidbody>()->debris = true;  // stays in queries
    return o;
  }
  // The same cube in a world of its own: a static box where the flown one is.
  std::vector<float> InBullet(const SceneObject& o) {
    Scene twin;
    SceneObject* t = twin.CreateObject("twin");
    t->SetPositionAndRotation(o.Position(), o.Rotation());
    t->SetLayer(kLayer);
    t->AddComponent<BoxCollider>()->SetSize(kEdge * o.LossyScale());
    return Answers(twin.Physics(), o.Position());
  }
  static void ExpectSame(const std::vector<float>& flown, const std::vector<float>& bullet, const char* what) {
    ASSERT_EQ(flown.size(), bullet.size()) << what;
    for (std::size_t i = 0; i < flown.size(); ++i) EXPECT_NEAR(flown[i], bullet[i], 2e-4f) << what << " answer " << i;
  }
};

TEST_F(FlightQueryTest, FlownDebrisAnswersEveryQueryAsTheSameCubeInBulletWould) {
  Ground();
  // A turning block for the cube to ride.
  SceneObject* block = scene.CreateObject("block");
  block->SetPosition(Vec3(20, 0, 0));
  for (int x = -3; x <= 3; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = -3; z <= 3; ++z) Box("cube", Vec3(20, kEdge / 2, 0) + Vec3(x, y, z) * kEdge, Vec3(kEdge), block);
  float angle = 0.0f;
  auto frame = [&] {
    angle += 6.0f * kDt;
    block->SetLocalRotation(math::Euler(0, angle, 0));
    Frames(1);
  };
  struct Case {
    const char* name;
    Vec3 from;
    Vec3 impulse;
    bool restsAtTheEnd;  // queried once it lies still, else while it rises
  } const cases[] = {
      {"lying on the floor", Vec3(0, 0.6f, 0), Vec3(0), true},
      {"in the air", Vec3(-5, 0.6f, 0), Vec3(0.3f, 5.0f, 0.2f), false},
      {"riding a turning block", Vec3(20.1f, 4 * kEdge + 0.3f, 0.05f), Vec3(0), true},
  };
  for (const Case& c : cases) {
    const std::size_t inBullet = Physics().CollisionObjectCount();
    SceneObject* o = Soil(c.from);
    auto* rb = o->GetComponent<Rigidbody>();
    frame();
    rb->AddImpulse(c.impulse);
    bool flown = false;
    for (int i = 0; i < 400 && !flown; ++i) {
      frame();
      flown = Physics().CollisionObjectCount() == inBullet &&
              (c.restsAtTheEnd ? rb->IsSleeping() : o->Position().y > 1.0f);
    }
    ASSERT_TRUE(flown) << c.name << ": never flown";
    if (!c.restsAtTheEnd) {
      EXPECT_GT(o->Position().y, 1.0f) << c.name;
      EXPECT_GT(rb->Velocity().y, 1.0f) << c.name << ": still rising";
    }
    const std::vector<float> flownAnswers = Answers(Physics(), o->Position());
    ExpectSame(flownAnswers, InBullet(*o), c.name);
    EXPECT_EQ(flownAnswers[0], 1.0f) << c.name << ": the first ray meets it";
    // Leaving queries takes it out of every one of them.
    rb->leavesQueries = true;
    auto none = Answers(Physics(), o->Position());
    EXPECT_EQ(none[0], 0.0f) << c.name;
    EXPECT_TRUE(Physics().OverlapSphere(o->Position(), 0.01f, 1u << kLayer).empty()) << c.name;
    scene.Destroy(o);
    frame();
  }
}

TEST_F(FlightQueryTest, AmongManyFlownCubesEachQueryFindsTheRightOnesInOrder) {
  Ground();
  // A 12 x 12 field of cubes lying flown on the floor, 0.5 apart, made in a known order.
  std::vector<SceneObject*> cubes;
  for (int z = 0; z < 12; ++z)
    for (int x = 0; x < 12; ++x) {
      SceneObject* o = Box("c" + std::to_string(x) + "_" + std::to_string(z), Vec3(x * 0.5f, kEdge / 2, z * 0.5f),
                           Vec3(kEdge), nullptr, kLayer);
      o->AddComponent<Rigidbody>()->debris = true;
      cubes.push_back(o);
    }
  const std::size_t before = Physics().CollisionObjectCount();
  Frames(120);
  ASSERT_EQ(Physics().CollisionObjectCount(), before - cubes.size()) << "all flown";
  const LayerMask mask = 1u << kLayer;
  // A ray along a row meets its nearest cube, from either end, and one from above the cube below it.
  EXPECT_EQ(HitName(Vec3(-3, 0.1f, 1.5f), Vec3(1, 0, 0), -1.0f, mask), "c0_3");
  EXPECT_EQ(HitName(Vec3(9, 0.1f, 1.5f), Vec3(-1, 0, 0), -1.0f, mask), "c11_3");
  EXPECT_EQ(HitName(Vec3(2.5f, 5, 4), Vec3(0, -1, 0), -1.0f, mask), "c5_8");
  EXPECT_EQ(HitName(Vec3(2.75f, 5, 4), Vec3(0, -1, 0), -1.0f, mask), "-");  // between two
  EXPECT_EQ(HitName(Vec3(-1, 3, -1), Vec3(1, -2.7f / 3.5f, 1), -1.0f, mask), "c5_5");
  auto hit = Physics().Raycast(Ray{Vec3(2.5f, 5, 4), Vec3(0, -1, 0)}, -1.0f, mask);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 - kEdge, 1e-3f);
  // A sphere over four cubes finds them in the order they were made.
  std::vector<std::string> names;
  for (BoxCollider* b : Physics().OverlapSphere(Vec3(1.25f, 0.15f, 1.25f), 0.4f, mask)) names.push_back(b->Object().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"c2_2", "c3_2", "c2_3", "c3_3"}));
  // A sweep down a row meets every cube of it, nearest first.
  auto sweep = Physics().SphereCastAll(Ray{Vec3(-1, 0.15f, 2), Vec3(1, 0, 0)}, 0.1f, 3.6f, mask);
  names.clear();
  for (const auto& h : sweep) names.push_back(h.object->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"c0_4", "c1_4", "c2_4", "c3_4", "c4_4", "c5_4"}));
  // One taken away is no longer found; one moved by the game is found where it went.
  scene.Destroy(cubes[2 * 12 + 2]);
  cubes[3 * 12 + 3]->SetPosition(Vec3(-4, kEdge / 2, -4));
  Frames(1);
  names.clear();
  for (BoxCollider* b : Physics().OverlapSphere(Vec3(1.25f, 0.15f, 1.25f), 0.4f, mask)) names.push_back(b->Object().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"c3_2", "c2_3"}));
  EXPECT_EQ(HitName(Vec3(-4, 5, -4), Vec3(0, -1, 0), -1.0f, mask), "c3_3");
  // One thrown in to fly from its first step is found before that step and after it.
  const std::size_t inBullet = Physics().CollisionObjectCount();
  SceneObject* late = Box("late", Vec3(-6, 1, -6), Vec3(kEdge), nullptr, kLayer);
  auto* rb = late->AddComponent<Rigidbody>();
  rb->debris = true;
  rb->startsInFlight = true;
  EXPECT_EQ(HitName(Vec3(-6, 5, -6), Vec3(0, -1, 0), -1.0f, mask), "late");
  EXPECT_EQ(Physics().CollisionObjectCount(), inBullet) << "flown from the start";
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    EXPECT_EQ(HitName(late->Position() + Vec3(0, 3, 0), Vec3(0, -1, 0), -1.0f, mask), "late") << i;
  }
}

}  // namespace
}  // namespace physics_test
