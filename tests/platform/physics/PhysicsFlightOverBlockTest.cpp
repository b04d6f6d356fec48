// Debris dug out of the top of a block spends most of its flight over the block: it is
// flown outside Bullet, and lands on the block's cubes there too, whether the block stands
// still or turns. Once it lies still on the block it is carried with the block, until the
// cubes under it are dug.
#include <cmath>
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

constexpr float kEdge = 0.3f;

struct FlightOverBlockTest : PhysicsFixture {
  SceneObject* block = nullptr;

  void SetUp() override { Box("ground", Vec3(0, -0.5f, 0), Vec3(200, 1, 200)); }
  // A 7 x 4 x 7 block on the ground, centred over `at`.
  void Build(const Vec3& at) {
    block = scene.CreateObject("block");
    block->SetPosition(at);
    for (int x = -3; x <= 3; ++x)
      for (int y = 0; y < 4; ++y)
        for (int z = -3; z <= 3; ++z)
          Box("cube", at + Vec3(x, y, z) * kEdge + Vec3(0, kEdge / 2, 0), Vec3(kEdge), block);
  }
  // Whether a query around the object reports it (flown debris is in none).
  bool Answers(const SceneObject& o) {
    for (BoxCollider* b : Physics().OverlapSphere(o.Position(), 0.05f))
      if (&b->Object() == &o) return true;
    return false;
  }
};

TEST_F(FlightOverBlockTest, DebrisThrownUpOffTheTopIsFlownLandsBackOnTheBlockAndRidesIt) {
  const float top = 4 * kEdge;  // the block's top face
  for (float degreesPerSecond : {0.0f, 6.0f}) {
    const Vec3 at(degreesPerSecond * 5.0f, 0, 0);  // a block of its own for each case
    Build(at);
    SceneObject* o = Box("dug", at + Vec3(0.1f, top + kEdge / 2, 0.05f), Vec3(kEdge), nullptr, 2);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->debris = true;
    rb->leavesQueries = true;
    Frames(1);
    rb->AddImpulse(Vec3(0.2f, 6.0f, 0.1f));
    int flown = 0, frames = 0, inQueries = 0;
    float angle = 0.0f;
    auto frame = [&] {
      angle += degreesPerSecond * kDt;
      block->SetLocalRotation(math::Euler(0, angle, 0));
      Frames(1);
    };
    for (; frames < 90; ++frames) {  // up and back down
      frame();
      if (!Answers(*o)) ++flown;
      ASSERT_GT(o->Position().y, top) << degreesPerSecond << ": fell into the block at frame " << frames;
    }
    // Up some 1.8 above the block and back: 1.2 s in the air, most of it flown.
    EXPECT_GT(flown, 40) << degreesPerSecond;
    for (; frames < 240; ++frames) {  // lands, settles and rides
      frame();
      if (Answers(*o)) ++inQueries;
      ASSERT_GT(o->Position().y, top) << degreesPerSecond << ": fell into the block at frame " << frames;
    }
    EXPECT_EQ(inQueries, 0) << degreesPerSecond << ": it met the block outside Bullet";
    EXPECT_NEAR(o->Position().y, top + kEdge / 2, 0.02f) << degreesPerSecond << ": resting on the block";
    EXPECT_TRUE(rb->IsSleeping()) << degreesPerSecond;
    EXPECT_FALSE(Answers(*o)) << degreesPerSecond << ": carried outside Bullet";
    // Carried: it keeps its place on the block as the block turns.
    const Vec3 onBlock = glm::inverse(block->Rotation()) * (o->Position() - at);
    EXPECT_LT(glm::length(Vec3(onBlock.x, 0, onBlock.z)), 1.0f) << degreesPerSecond << ": near where it rose";
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_LT(glm::length(glm::inverse(block->Rotation()) * (o->Position() - at) - onBlock), 0.01f) << degreesPerSecond;
    // The cubes under it are dug: it falls through the hole, simulated again.
    for (SceneObject* c : std::vector<SceneObject*>(block->Children()))
      if (glm::length(Vec3(c->Position().x - o->Position().x, 0, c->Position().z - o->Position().z)) < 0.5f)
        scene.Destroy(c);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_LT(o->Position().y, kEdge) << degreesPerSecond << ": down on the ground";
  }
}

}  // namespace
}  // namespace physics_test
