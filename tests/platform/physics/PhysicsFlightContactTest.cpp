// Flown debris meets a block's cubes itself, outside Bullet: it lands on the top, on the
// edge of a dug hole or in it, bounces off a turning block's side, and never ends up
// inside a cube. What comes to rest on a turning block is carried with it.
#include <cmath>
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

constexpr float kEdge = 0.3f;
constexpr float kTop = 4 * kEdge;  // the block's top face

struct FlightContactTest : PhysicsFixture {
  SceneObject* block = nullptr;

  void SetUp() override { Box("ground", Vec3(0, -0.5f, 0), Vec3(200, 1, 200)); }
  // A 7 x 4 x 7 block of cubes standing on the ground about `at`, without the columns
  // `hole` names (cube indices x, z from -3 to 3).
  void Build(const Vec3& at, const std::vector<std::pair<int, int>>& hole = {}) {
    block = scene.CreateObject("block");
    block->SetPosition(at);
    for (int x = -3; x <= 3; ++x)
      for (int z = -3; z <= 3; ++z) {
        bool dug = false;
        for (const auto& [hx, hz] : hole) dug = dug || (hx == x && hz == z);
        if (dug) continue;
        for (int y = 0; y < 4; ++y) Box("cube", at + Vec3(x, y, z) * kEdge + Vec3(0, kEdge / 2, 0), Vec3(kEdge), block);
      }
  }
  SceneObject* Debris(const Vec3& at, const Quat& rotation, const Vec3& impulse) {
    SceneObject* o = Box("debris", at, Vec3(kEdge), nullptr, 2);
    o->SetRotation(rotation);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->debris = true;
    rb->leavesQueries = true;
    rb->startsInFlight = true;
    rb->AddImpulse(impulse);
    return o;
  }
  // A cube the debris has sunk into: one holding a corner of the debris' box (drawn in a
  // little, so touching faces do not count), or its centre.
  SceneObject* CubeInside(const SceneObject& debris) {
    std::vector<Vec3> points{debris.Position()};
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
      points.push_back(debris.Position() + debris.Rotation() * (corner * (0.45f * kEdge)));
    }
    for (SceneObject* c : block->Children())
      for (const Vec3& p : points) {
        const Vec3 local = glm::inverse(c->Rotation()) * (p - c->Position());
        if (std::fabs(local.x) < kEdge / 2 && std::fabs(local.y) < kEdge / 2 && std::fabs(local.z) < kEdge / 2) return c;
      }
    return nullptr;
  }
  // How far the debris' most upright axis is from the block's up, in radians.
  float Tilt(const SceneObject& o) const {
    const Quat q = glm::inverse(block->Rotation()) * o.Rotation();
    float best = 0.0f;
    for (const Vec3& axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}) best = std::max(best, std::fabs((q * axis).y));
    return std::acos(std::min(best, 1.0f));
  }
};

TEST_F(FlightContactTest, DebrisLandsOnTheBlockAndBouncesOffItWithoutEnteringBulletOrACube) {
  enum class Rest { OnTop, InTheHole, OnTheGroundOutside };
  struct Case {
    const char* name;
    Vec3 from;  // from the block's centre at the ground
    Vec3 impulse;
    float degreesPerSecond;
    Rest rest;
  } const cases[] = {
      {"dropped tilted onto the top", Vec3(0.1f, 2.5f, -0.05f), Vec3(0), 0.0f, Rest::OnTop},
      {"thrown up and landing on the top", Vec3(0.2f, kTop + 0.3f, 0.1f), Vec3(0.5f, 5.0f, -0.3f), 0.0f, Rest::OnTop},
      // Held by the edge, its centre over the top or over the hole: it stays or tips in.
      {"dropped onto the edge of a hole, over the top", Vec3(0.1f, 2.0f, 0.05f), Vec3(0), 0.0f, Rest::OnTop},
      {"dropped onto the edge of a hole, over the hole", Vec3(0.2f, 2.0f, 0.05f), Vec3(0), 0.0f, Rest::InTheHole},
      {"sliding into a hole", Vec3(-0.6f, kTop + 0.2f, 0.15f), Vec3(2.0f, 0, 0), 0.0f, Rest::InTheHole},
      // It comes to lie where the block's corners sweep: they push it on, so it may not sleep.
      {"thrown against a turning block's side", Vec3(2.5f, 0.6f, 0.1f), Vec3(-4.0f, 0.5f, 0), 30.0f,
       Rest::OnTheGroundOutside},
      {"dropped onto a turning block", Vec3(-0.3f, 2.0f, 0.4f), Vec3(0), 20.0f, Rest::OnTop},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 at(x, 0, 0);  // a block of its own for each case
    x += 10.0f;
    Build(at, {{1, 0}, {1, 1}, {2, 0}, {2, 1}});  // the hole's edge runs along x = 0.15
    Frames(1);
    const std::size_t before = Physics().CollisionObjectCount();
    SceneObject* o = Debris(at + c.from, glm::angleAxis(0.5f, glm::normalize(Vec3(1, 0.3f, 2))), c.impulse);
    auto* rb = o->GetComponent<Rigidbody>();
    float angle = 0.0f;
    bool entered = false;
    for (int i = 0; i < 60 * 4; ++i) {
      angle += c.degreesPerSecond * kDt;
      block->SetLocalRotation(math::Euler(0, angle, 0));
      Frames(1);
      entered = entered || Physics().CollisionObjectCount() > before;
      ASSERT_EQ(CubeInside(*o), nullptr) << "inside a cube at frame " << i;
      ASSERT_GT(o->Position().y, 0.0f) << "fell into the ground at frame " << i;
    }
    EXPECT_FALSE(entered) << "it met the block outside Bullet";
    if (c.rest != Rest::OnTheGroundOutside) {
      EXPECT_TRUE(rb->IsSleeping());
    }
    EXPECT_LT(Tilt(*o), 0.03f) << "lying on a face";
    const Vec3 onBlock = glm::inverse(block->Rotation()) * (o->Position() - at);
    const bool onTop = std::fabs(onBlock.y - (kTop + kEdge / 2)) < 0.02f;
    const bool inHole = std::fabs(onBlock.y - kEdge / 2) < 0.02f && onBlock.x > 0.15f && onBlock.x < 0.75f &&
                        onBlock.z > -0.15f && onBlock.z < 0.45f;
    const bool outside = std::fabs(onBlock.y - kEdge / 2) < 0.02f &&
                         std::max(std::fabs(onBlock.x), std::fabs(onBlock.z)) > 3.5f * kEdge + kEdge / 2 - 0.02f;
    switch (c.rest) {
      case Rest::OnTop: EXPECT_TRUE(onTop) << "at " << onBlock.x << ", " << onBlock.y << ", " << onBlock.z; break;
      case Rest::InTheHole: EXPECT_TRUE(inHole) << "at " << onBlock.x << ", " << onBlock.y << ", " << onBlock.z; break;
      case Rest::OnTheGroundOutside:
        EXPECT_TRUE(outside) << "at " << onBlock.x << ", " << onBlock.y << ", " << onBlock.z;
        break;
    }
    if (c.degreesPerSecond > 0 && onTop) {
      // Carried: it keeps its place on the turning block.
      for (int i = 0; i < 60; ++i) {
        angle += c.degreesPerSecond * kDt;
        block->SetLocalRotation(math::Euler(0, angle, 0));
        Frames(1);
      }
      EXPECT_LT(glm::length(glm::inverse(block->Rotation()) * (o->Position() - at) - onBlock), 0.01f);
      EXPECT_TRUE(rb->IsSleeping());
    }
  }
}

// Asleep on the ground against a block's side, it is woken when the block starts turning,
// and pushed along by the block's corners instead of being passed through.
TEST_F(FlightContactTest, DebrisAsleepBesideABlockIsWokenWhenTheBlockTurns) {
  Build(Vec3(0));
  Frames(1);
  SceneObject* o = Debris(Vec3(3.5f * kEdge + kEdge / 2 + 0.01f, kEdge / 2 + 0.02f, 0.4f), Quat(1, 0, 0, 0), Vec3(-0.3f, 0, 0));
  auto* rb = o->GetComponent<Rigidbody>();
  Frames(120);
  ASSERT_TRUE(rb->IsSleeping());
  ASSERT_NEAR(o->Position().x, 3.5f * kEdge + kEdge / 2, 0.02f) << "against the block's side";
  float angle = 0.0f;
  bool moved = false;
  const Vec3 lying = o->Position();
  for (int i = 0; i < 120; ++i) {
    angle += 30.0f * kDt;
    block->SetLocalRotation(math::Euler(0, angle, 0));
    Frames(1);
    ASSERT_EQ(CubeInside(*o), nullptr) << "the turning block passed through it at frame " << i;
    moved = moved || glm::length(o->Position() - lying) > 0.05f;
  }
  EXPECT_TRUE(moved) << "pushed by the block";
  EXPECT_NEAR(o->Position().y, kEdge / 2, 0.02f) << "still on the ground";
}

}  // namespace
}  // namespace physics_test
