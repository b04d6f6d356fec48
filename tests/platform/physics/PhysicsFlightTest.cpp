// Debris nobody queries again (thrown off a block, dug out) leaves Bullet once it can meet
// nothing but the ground, and is flown cheaply outside it: it must still fall, bounce, come
// to lie on a face on the ground and sleep as a simulated body would, and go back into the
// simulation when something comes near or the game moves it.
#include <cmath>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

constexpr float kEdge = 0.3f;

struct FlightTest : PhysicsFixture {
  SceneObject* Ground() { return Box("ground", Vec3(0, -0.5f, 0), Vec3(200, 1, 200)); }
  // A block's stand-in: something debris could hit, in the middle.
  SceneObject* Block() {
    SceneObject* block = scene.CreateObject("block");
    block->SetPosition(Vec3(0, 3, 0));
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) Box("cube", Vec3(0.3f * i, 3, 0.3f * j), Vec3(kEdge), block);
    return block;
  }
  SceneObject* Throw(const std::string& name, const Vec3& from, const Vec3& impulse, bool leavesQueries,
                     bool debris = true) {
    SceneObject* o = Box(name, from, Vec3(kEdge), nullptr, 2);
    o->SetLocalRotation(glm::angleAxis(0.7f, glm::normalize(Vec3(1, 2, 3))));
    auto* rb = o->AddComponent<Rigidbody>();
    rb->debris = debris;
    rb->leavesQueries = leavesQueries;
    Frames(1);
    rb->AddImpulse(impulse);
    return o;
  }
  // Whether a query around the object reports it.
  bool Answers(const SceneObject& o) {
    for (BoxCollider* b : Physics().OverlapSphere(o.Position(), 0.2f))
      if (&b->Object() == &o) return true;
    return false;
  }
  // How far the object's most upright axis is from straight up, in radians.
  static float Tilt(const SceneObject& o) {
    const Quat q = o.Rotation();
    float best = 0.0f;
    for (const Vec3& axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}) best = std::max(best, std::fabs((q * axis).y));
    return std::acos(std::min(best, 1.0f));
  }
};

TEST_F(FlightTest, ThrownDebrisLandsLiesFlatAndSleepsLikeASimulatedBody) {
  struct Case {
    const char* name;
    bool leavesQueries;
    bool debris;
  } const cases[] = {{"flown outside the simulation", true, true},
                     {"flown, still in queries", false, true},
                     {"simulated throughout (not debris)", false, false}};
  Ground();
  Block();
  for (const Case& c : cases) {
    SceneObject* o = Throw(c.name, Vec3(0.9f, 3.2f, 0), Vec3(4, 3, 1), c.leavesQueries, c.debris);
    float highest = 0.0f;
    for (int i = 0; i < 60 * 6; ++i) {
      Frames(1);
      highest = std::max(highest, o->Position().y);
      ASSERT_GT(o->Position().y, 0.0f) << c.name << ": fell into the ground at frame " << i;
    }
    EXPECT_GT(highest, 3.3f) << c.name << ": the throw went up first";
    EXPECT_GT(o->Position().x, 2.0f) << c.name << ": and away from the block";
    EXPECT_NEAR(o->Position().y, kEdge / 2, 0.01f) << c.name << ": lying on the ground";
    EXPECT_LT(Tilt(*o), 0.02f) << c.name << ": on a face, not an edge";
    EXPECT_TRUE(o->GetComponent<Rigidbody>()->IsSleeping()) << c.name;
    // Only the one that leaves queries answers none where it lies.
    EXPECT_EQ(Answers(*o), !c.leavesQueries) << c.name;
    scene.Destroy(o);
  }
}

TEST_F(FlightTest, FlownDebrisGoesBackIntoTheSimulationWhenSomethingComesNearOrTheGameMovesIt) {
  Ground();
  Block();
  SceneObject* o = Throw("debris", Vec3(0.9f, 3.2f, 0), Vec3(4, 3, 0), true);
  Frames(60 * 4);
  ASSERT_NEAR(o->Position().y, kEdge / 2, 0.01f);
  const Vec3 lying = o->Position();
  ASSERT_FALSE(Answers(*o)) << "it is flown, outside every query";

  // A crate dropped on it rests on it: the debris is back among simulated bodies.
  SceneObject* crate = Box("crate", lying + Vec3(0, 1.5f, 0), Vec3(kEdge));
  crate->AddComponent<Rigidbody>();
  Frames(120);
  EXPECT_NEAR(crate->Position().y, 1.5f * kEdge, 0.03f);
  EXPECT_TRUE(Answers(*o));
  EXPECT_NEAR(o->Position().y, kEdge / 2, 0.02f);
  scene.Destroy(crate);
  Frames(60 * 3);  // flown again once the crate has gone

  // Put back by the game over the block: it falls onto the block, not through it.
  o->SetPosition(Vec3(0, 4, 0));
  Frames(120);
  EXPECT_NEAR(o->Position().y, 3 + kEdge, 0.03f);
  EXPECT_NEAR(o->Position().x, 0.0f, 0.3f);
}

// Thrown off by the thousand (a clear): flown from the first step, never added to Bullet,
// unless that step finds it near a body it could hit, which it then still hits. The block
// and the ground it meets itself.
TEST_F(FlightTest, DebrisThatStartsInFlightEntersTheSimulationOnlyNearABodyItCouldHit) {
  struct Case {
    const char* name;
    Vec3 from;
    Vec3 impulse;
    bool entersBullet;
    float restsAt;  // height it comes to rest at; below zero: on the ground, away from the block
  } const cases[] = {
      {"thrown away from beside the block", Vec3(2.0f, 3.2f, 0), Vec3(4, 3, 1), false, -1.0f},
      {"dropped onto the block", Vec3(0, 4, 0), Vec3(0), false, 3 + kEdge},
      {"dropped onto a resting crate", Vec3(-4, 1.5f, 0), Vec3(0), true, 1.5f * kEdge},
  };
  Ground();
  Block();
  SceneObject* crate = Box("crate", Vec3(-4, kEdge / 2, 0), Vec3(kEdge));
  auto* crateBody = crate->AddComponent<Rigidbody>();
  Frames(60 * 3);
  ASSERT_TRUE(crateBody->IsSleeping());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Physics().CollisionObjectCount();
    SceneObject* o = Box(c.name, c.from, Vec3(kEdge), nullptr, 2);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->debris = true;
    rb->leavesQueries = true;
    rb->startsInFlight = true;
    rb->AddImpulse(c.impulse);
    bool entered = false;
    for (int i = 0; i < 60 * 4; ++i) {
      Frames(1);
      entered = entered || Physics().CollisionObjectCount() > before;
      ASSERT_GT(o->Position().y, 0.0f) << "fell into the ground at frame " << i;
    }
    EXPECT_EQ(entered, c.entersBullet);
    if (c.restsAt > 0) {
      EXPECT_NEAR(o->Position().y, c.restsAt, 0.03f) << "resting on it, not fallen through it";
      EXPECT_NEAR(o->Position().x, c.from.x, 0.3f);
    } else {
      EXPECT_GT(o->Position().x, 3.0f) << "away from the block";
      EXPECT_NEAR(o->Position().y, kEdge / 2, 0.01f) << "lying on the ground";
    }
    EXPECT_LT(Tilt(*o), 0.02f) << "on a face";
    EXPECT_TRUE(rb->IsSleeping());
    scene.Destroy(o);
    Frames(1);
  }
}

// A block coming apart: debris falls through what is left of it, whether it lay there
// asleep or comes later; ordinary bodies still rest on it and rays still hit it.
TEST_F(FlightTest, DebrisPassesThroughABlockThatLetsItThrough) {
  Ground();
  SceneObject* block = Block();
  auto dropped = [&](const std::string& name, const Vec3& at, bool debris) {
    SceneObject* o = Box(name, at, Vec3(kEdge), nullptr, 2);
    o->AddComponent<Rigidbody>()->debris = debris;
    return o;
  };
  SceneObject* lying = dropped("debris lying on it", Vec3(0.3f, 3.6f, 0), true);
  SceneObject* crate = dropped("crate lying on it", Vec3(-0.3f, 3.6f, 0), false);
  Frames(60 * 3);
  ASSERT_NEAR(lying->Position().y, 3 + kEdge, 0.03f);
  ASSERT_TRUE(lying->GetComponent<Rigidbody>()->IsSleeping());
  ASSERT_NEAR(crate->Position().y, 3 + kEdge, 0.03f);

  Physics().LetDebrisThrough(*block);
  SceneObject* later = dropped("debris dropped later", Vec3(0, 4, 0.3f), true);
  Frames(60 * 3);
  EXPECT_NEAR(lying->Position().y, kEdge / 2, 0.03f) << "woke and fell to the ground";
  EXPECT_NEAR(later->Position().y, kEdge / 2, 0.03f);
  EXPECT_NEAR(crate->Position().y, 3 + kEdge, 0.03f) << "an ordinary body still rests on it";
  SceneObject* hit = HitObject(Vec3(0.3f, 10, -0.3f), Vec3(0, -1, 0));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Parent(), block) << "rays still meet the block";
}

}  // namespace
}  // namespace physics_test
