// Debris dug out of the top of a block spends most of its flight over the block: it is
// flown outside Bullet while clear of the block's cubes for the frame ahead, and enters
// Bullet again in time to land on them, whether the block stands still or turns.
#include <cmath>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

constexpr float kEdge = 0.3f;

struct FlightOverBlockTest : PhysicsFixture {
  SceneObject* block = nullptr;

  void SetUp() override {
    Box("ground", Vec3(0, -0.5f, 0), Vec3(200, 1, 200));
    block = scene.CreateObject("block");
    for (int x = -3; x <= 3; ++x)
      for (int y = 0; y < 4; ++y)
        for (int z = -3; z <= 3; ++z) Box("cube", Vec3(x, y, z) * kEdge + Vec3(0, kEdge / 2, 0), Vec3(kEdge), block);
  }
  // Whether a query around the object reports it (flown debris is in none).
  bool Answers(const SceneObject& o) {
    for (BoxCollider* b : Physics().OverlapSphere(o.Position(), 0.05f))
      if (&b->Object() == &o) return true;
    return false;
  }
};

TEST_F(FlightOverBlockTest, DebrisThrownUpOffTheTopIsFlownAndLandsBackOnTheBlock) {
  const float top = 4 * kEdge;  // the block's top face
  for (float degreesPerSecond : {0.0f, 6.0f}) {
    SceneObject* o = Box("dug", Vec3(0.1f, top + kEdge / 2, 0.05f), Vec3(kEdge), nullptr, 2);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->debris = true;
    rb->leavesQueries = true;
    Frames(1);
    rb->AddImpulse(Vec3(0.2f, 6.0f, 0.1f));
    int flown = 0, frames = 0;
    float angle = 0.0f;
    for (; frames < 180; ++frames) {
      angle += degreesPerSecond * kDt;
      block->SetLocalRotation(math::Euler(0, angle, 0));
      Frames(1);
      if (!Answers(*o)) ++flown;
      ASSERT_GT(o->Position().y, top) << degreesPerSecond << ": fell into the block at frame " << frames;
    }
    // Up some 1.8 above the block and back: 1.2 s in the air, most of it flown.
    EXPECT_GT(flown, 40) << degreesPerSecond;
    EXPECT_NEAR(o->Position().y, top + kEdge / 2, 0.02f) << degreesPerSecond << ": resting on the block";
    EXPECT_LT(glm::length(Vec3(o->Position().x, 0, o->Position().z)), 1.0f) << degreesPerSecond;
    EXPECT_TRUE(Answers(*o)) << degreesPerSecond << ": on the block it is simulated again";
    scene.Destroy(o);
    Frames(1);
  }
}

}  // namespace
}  // namespace physics_test
