// Rigid bodies: fixed steps, gravity, impulses, and the poses they give their objects.
#include <cstdlib>
#include <memory>
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

struct BodyTest : PhysicsFixture {
  // The usual ground: a large thin box whose top face is at y = 0.
  SceneObject* Ground() { return Box("ground", Vec3(0, -0.5f, 0), Vec3(1000, 1, 1000)); }
  SceneObject* Crate(const Vec3& pos, SceneObject* parent = nullptr, bool gravity = true) {
    SceneObject* o = Box("crate", pos, Vec3(1.0f), parent);
    o->AddComponent<Rigidbody>()->useGravity = gravity;
    return o;
  }
};

TEST_F(BodyTest, AFallingBodyComesToRestOnTheGround) {
  Ground();
  SceneObject* crate = Crate(Vec3(0, 5, 0));
  auto* rb = crate->GetComponent<Rigidbody>();
  EXPECT_EQ(Physics().RigidbodyCount(), 1u);
  Frames(30);
  EXPECT_LT(crate->Position().y, 5.0f);
  EXPECT_LT(rb->Velocity().y, -1.0f);
  Frames(300);
  EXPECT_NEAR(crate->Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(crate->Position().x, 0.0f, 1e-2f);
  EXPECT_NEAR(glm::length(rb->Velocity()), 0.0f, 0.05f);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_LT(math::Angle(crate->Rotation(), Quat(1, 0, 0, 0)), 1.0f);
}

// One run of the same drop at a given frame time; poses after one simulated second.
Vec3 DropAfterOneSecond(float dt, int frames) {
  Scene scene;
  SceneObject* crate = scene.CreateObject("crate");
  crate->SetPosition(Vec3(0, 20, 0));
  crate->AddComponent<BoxCollider>();
  crate->AddComponent<Rigidbody>();
  for (int i = 0; i < frames; ++i) scene.RunFrame(dt);
  return crate->Position();
}

TEST_F(BodyTest, TheStepIsFixedWhateverTheFrameRate) {
  const Vec3 at60 = DropAfterOneSecond(1.0f / 60.0f, 60);
  EXPECT_NEAR(at60.y, 20.0f - 0.5f * 9.81f, 0.2f);
  EXPECT_EQ(DropAfterOneSecond(1.0f / 120.0f, 120), at60);
  EXPECT_EQ(DropAfterOneSecond(1.0f / 300.0f, 300), at60);
  EXPECT_EQ(DropAfterOneSecond(1.0f / 30.0f, 30), at60);
}

TEST_F(BodyTest, TheRemainderOfAFrameCarriesOver) {
  SceneObject* crate = Crate(Vec3(0, 10, 0));
  scene.RunFrame(1.0f / 120.0f);
  EXPECT_EQ(crate->Position().y, 10.0f);  // half a step: nothing yet
  scene.RunFrame(1.0f / 120.0f);
  const float afterOne = crate->Position().y;
  EXPECT_LT(afterOne, 10.0f);
  scene.RunFrame(1.0f / 120.0f);
  EXPECT_EQ(crate->Position().y, afterOne);
  scene.RunFrame(1.0f / 40.0f);  // 1.5 + 0.5 steps
  EXPECT_LT(crate->Position().y, afterOne);
}

TEST_F(BodyTest, ImpulsesChangeVelocityByMass) {
  struct Case {
    float mass;
    Vec3 impulse;
    Vec3 velocity;
  };
  const Case cases[] = {
      {1.0f, Vec3(3, 0, 0), Vec3(3, 0, 0)},
      {2.0f, Vec3(3, 0, 0), Vec3(1.5f, 0, 0)},
      {0.5f, Vec3(0, 1, -2), Vec3(0, 2, -4)},
  };
  for (const auto& c : cases) {
    SceneObject* o = Crate(Vec3(0, 10, 0), nullptr, false);
    auto* rb = o->GetComponent<Rigidbody>();
    rb->mass = c.mass;
    Frames(1);
    rb->AddImpulse(c.impulse);
    EXPECT_NEAR(glm::length(rb->Velocity() - c.velocity), 0.0f, 1e-4f) << c.mass;
    const Vec3 start = o->Position();
    Frames(60);
    EXPECT_NEAR(glm::length(o->Position() - (start + c.velocity)), 0.0f, 1e-2f) << c.mass;
    scene.Destroy(o);
    scene.RunFrame(kDt);
  }
}

TEST_F(BodyTest, AnImpulseRightAfterTheBodyIsAddedCounts) {
  SceneObject* holder = scene.CreateObject("holder");
  SceneObject* cube = Box("cube", Vec3(2, 0, 0), Vec3(0.3f), holder);
  Frames(2);
  auto* rb = cube->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->AddImpulse(Vec3(0, 0, 6));
  EXPECT_NEAR(rb->Velocity().z, 6.0f, 1e-4f);
  Frames(30);
  EXPECT_NEAR(cube->Position().z, 3.0f, 1e-2f);
}

TEST_F(BodyTest, ABodyUnderASpinningParentKeepsItsOwnWorldPose) {
  SceneObject* spinner = scene.CreateObject("spinner");
  SceneObject* floating = Crate(Vec3(3, 1, 0), spinner, false);
  SceneObject* falling = Crate(Vec3(-3, 20, 0), spinner, true);
  Frames(1);  // the bodies take their start pose from the first step
  const Vec3 start = floating->Position();
  const Quat rot = floating->Rotation();
  for (int frame = 1; frame <= 60; ++frame) {
    spinner->SetLocalRotation(math::Euler(0, 5.0f * static_cast<float>(frame), 0));
    scene.RunFrame(kDt);
    EXPECT_NEAR(glm::length(floating->Position() - start), 0.0f, 1e-4f) << frame;
    EXPECT_LT(math::Angle(floating->Rotation(), rot), 0.01f) << frame;
    EXPECT_NEAR(falling->Position().x, -3.0f, 1e-4f) << frame;
    EXPECT_NEAR(falling->Position().z, 0.0f, 1e-4f) << frame;
  }
  EXPECT_EQ(floating->Parent(), spinner);
  EXPECT_LT(falling->Position().y, 16.0f);
}

TEST_F(BodyTest, MovingTheObjectMovesTheBody) {
  Ground();
  SceneObject* crate = Crate(Vec3(0, 5, 0));
  Frames(20);
  crate->SetPosition(Vec3(4, 12, 1));
  Frames(1);
  EXPECT_NEAR(crate->Position().x, 4.0f, 1e-3f);
  EXPECT_NEAR(crate->Position().z, 1.0f, 1e-3f);
  EXPECT_GT(crate->Position().y, 11.0f);
  EXPECT_LT(crate->Position().y, 12.0f);
  Frames(300);
  EXPECT_NEAR(crate->Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(crate->Position().x, 4.0f, 0.1f);
}

TEST_F(BodyTest, AShrinkingBodyKeepsItsPoseAndSettlesLower) {
  Ground();
  SceneObject* spinner = scene.CreateObject("spinner");
  SceneObject* crate = Crate(Vec3(1, 0.5f, 0), spinner);
  Frames(10);
  for (int i = 1; i <= 10; ++i) {
    spinner->SetLocalRotation(math::Euler(0, 3.0f * static_cast<float>(i), 0));
    crate->SetLocalScale(Vec3(1.0f - 0.05f * static_cast<float>(i)));
    scene.RunFrame(kDt);
    // Scale changes alone never make the body follow the turning parent.
    EXPECT_NEAR(crate->Position().x, 1.0f, 2e-3f) << i;
  }
  Frames(120);
  EXPECT_NEAR(crate->Position().y, 0.25f, 0.02f);
  auto hit = Physics().Raycast(Ray{Vec3(1, 3, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, crate);
  EXPECT_NEAR(hit->point.y, 0.5f, 0.02f);
}

TEST_F(BodyTest, AnInactiveBodyIsOutOfTheSimulationUntilActiveAgain) {
  SceneObject* crate = Crate(Vec3(0, 50, 0));
  Frames(10);
  crate->SetActive(false);
  const float y = crate->Position().y;
  Frames(30);
  EXPECT_EQ(crate->Position().y, y);
  EXPECT_EQ(Physics().RigidbodyCount(), 0u);
  crate->GetComponent<Rigidbody>()->AddImpulse(Vec3(100, 0, 0));  // ignored while inactive
  crate->SetActive(true);
  Frames(10);
  EXPECT_LT(crate->Position().y, y);
  EXPECT_EQ(crate->Position().x, 0.0f);
  EXPECT_EQ(Physics().RigidbodyCount(), 1u);
}

TEST_F(BodyTest, BodiesBounceOffEachOtherAndTriggersLetThemThrough) {
  Ground();
  SceneObject* bottom = Crate(Vec3(0, 0.5f, 0));
  SceneObject* top = Crate(Vec3(0, 3, 0));
  SceneObject* ghost = Crate(Vec3(5, 3, 0));
  Box("sensor", Vec3(5, 1.5f, 0), Vec3(2, 0.5f, 2))->GetComponent<BoxCollider>()->SetTrigger(true);
  Frames(240);
  EXPECT_NEAR(bottom->Position().y, 0.5f, 0.03f);
  EXPECT_NEAR(top->Position().y, 1.5f, 0.05f);  // stacked
  EXPECT_NEAR(ghost->Position().y, 0.5f, 0.03f);  // fell through the trigger
  ghost->GetComponent<BoxCollider>()->SetTrigger(true);
  Frames(60);
  EXPECT_LT(ghost->Position().y, -1.0f);  // a trigger body falls through the ground too
}

TEST_F(BodyTest, DestroyingBodiesAndObjectsMidFlightLeavesAConsistentWorld) {
  Ground();
  SceneObject* holder = scene.CreateObject("holder");
  std::vector<SceneObject*> cubes;
  for (int i = 0; i < 20; ++i) cubes.push_back(Box("c" + std::to_string(i), Vec3(i, 2, 0), Vec3(0.5f), holder));
  for (int i = 0; i < 20; i += 2) cubes[i]->AddComponent<Rigidbody>();
  Frames(10);
  scene.Destroy(cubes[4]);                                // body and collider together
  scene.Destroy(cubes[6]->GetComponent<BoxCollider>());   // the body loses its shape
  scene.Destroy(cubes[8]->GetComponent<Rigidbody>());     // back to a static child
  cubes[10]->SetActive(false);
  Frames(120);
  EXPECT_EQ(Physics().RigidbodyCount(), 6u);
  EXPECT_NEAR(cubes[0]->Position().y, 0.25f, 0.03f);
  const float frozen = cubes[6]->Position().y;
  Frames(10);
  EXPECT_EQ(cubes[6]->Position().y, frozen);
  EXPECT_EQ(HitName(Vec3(4, 5, 0), Vec3(0, -1, 0)), "ground");
  EXPECT_EQ(HitName(Vec3(1, 5, 0), Vec3(0, -1, 0)), "c1");
  scene.Destroy(holder);
  Frames(1);
  EXPECT_EQ(Physics().RigidbodyCount(), 0u);
  EXPECT_EQ(Physics().CollisionObjectCount(), 1u);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

TEST_F(BodyTest, ACubeShrunkToNothingStaysFinite) {
  Ground();
  SceneObject* cube = Box("cube", Vec3(0, 2, 0), Vec3(0.3f));
  auto* rb = cube->AddComponent<Rigidbody>();
  rb->AddImpulse(Vec3(2, 3, 1));
  for (int i = 1; i <= 90; ++i) {
    cube->SetLocalScale(Vec3(std::max(0.0f, 1.0f - static_cast<float>(i) / 60.0f)));
    scene.RunFrame(kDt);
    ASSERT_TRUE(math::IsFinite(cube->Position())) << i;
    ASSERT_TRUE(math::IsFinite(cube->Rotation())) << i;
  }
  EXPECT_GT(cube->Position().y, -0.5f);  // it never fell through the ground
}

TEST_F(BodyTest, BrokenPlacementsKeepCollidersOutUntilSoundAgain) {
  SceneObject* holder = scene.CreateObject("holder");
  SceneObject* child = Box("child", Vec3(0, 0, 3), Vec3(1.0f), holder);
  SceneObject* top = Box("top", Vec3(2, 0, 3));
  SceneObject* body = Crate(Vec3(4, 0, 3), nullptr, false);
  EXPECT_EQ(HitName(Vec3(0, 0, 0), Vec3(0, 0, 1)), "child");
  child->SetLocalPosition(Vec3(NAN, 0, 3));
  top->SetLocalScale(Vec3(INFINITY));
  body->SetPosition(Vec3(4, NAN, 3));
  Frames(3);
  EXPECT_EQ(HitName(Vec3(0, 0, 0), Vec3(0, 0, 1)), "-");
  EXPECT_EQ(HitName(Vec3(2, 0, 0), Vec3(0, 0, 1)), "-");
  EXPECT_TRUE(Physics().OverlapSphere(Vec3(0, 0, 3), 5.0f).empty());
  child->SetLocalPosition(Vec3(0, 0, 3));
  top->SetLocalScale(Vec3(1.0f));
  body->SetPosition(Vec3(4, 0, 3));
  Frames(1);
  EXPECT_EQ(HitName(Vec3(0, 0, 0), Vec3(0, 0, 1)), "child");
  EXPECT_EQ(HitName(Vec3(2, 0, 0), Vec3(0, 0, 1)), "top");
  EXPECT_EQ(HitName(Vec3(4, 0, 0), Vec3(0, 0, 1)), "crate");
  EXPECT_NEAR(body->Position().y, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A resting body wakes when what it rests on moves, whether a top-level static or the
// compound of a moving parent's children.
TEST_F(BodyTest, ASleepingBodyWakesWhenItsSupportMoves) {
  for (bool underParent : {false, true}) {
    Scene local;
    SceneObject* lift = local.CreateObject("lift");
    SceneObject* deck = underParent ? local.CreateObject("deck", lift) : lift;
    deck->AddComponent<BoxCollider>()->SetSize(Vec3(4, 1, 4));  // top face at y = 0.5
    SceneObject* crate = local.CreateObject("crate");
    crate->SetPosition(Vec3(0, 1.0f, 0));
    crate->AddComponent<BoxCollider>();
    auto* rb = crate->AddComponent<Rigidbody>();
    for (int i = 0; i < 240; ++i) local.RunFrame(kDt);
    ASSERT_TRUE(rb->IsSleeping()) << underParent;
    ASSERT_NEAR(crate->Position().y, 1.0f, 0.02f) << underParent;
    for (int i = 1; i <= 30; ++i) {
      lift->SetPosition(Vec3(0, 0.02f * static_cast<float>(i), 0));
      local.RunFrame(kDt);
    }
    for (int i = 0; i < 30; ++i) local.RunFrame(kDt);  // pushed out of the risen deck
    EXPECT_NEAR(crate->Position().y, 1.6f, 0.03f) << underParent;
  }
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

TEST_F(BodyTest, AnOffCentreColliderPutsTheBoxWhereTheObjectSaysAndRestsOnIt) {
  Ground();
  SceneObject* lamp = scene.CreateObject("lamp");
  lamp->SetPosition(Vec3(0, 3, 0));
  lamp->SetLocalScale(Vec3(2.0f));
  auto* box = lamp->AddComponent<BoxCollider>();
  box->SetSize(Vec3(0.5f));
  box->SetCenter(Vec3(0, 0.25f, 0));  // the pivot sits at the bottom of the box
  lamp->AddComponent<Rigidbody>();
  Frames(1);
  // Scaled by 2: the box is 1 wide and its centre 0.5 above the pivot.
  auto hit = Physics().Raycast(Ray{lamp->Position() + Vec3(0, 5, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, lamp->Position().y + 1.0f, 1e-3f);
  Frames(480);
  EXPECT_TRUE(lamp->GetComponent<Rigidbody>()->IsSleeping());
  EXPECT_NEAR(lamp->Position().y, 0.0f, 0.02f);
  EXPECT_GT(lamp->Up().y, 0.9998f);  // upright (a turn about y is fine)
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A pile of cubes thrown at one another, as the clear show does; every pose after two
// seconds.
std::vector<Vec3> ThrowPile() {
  Scene scene;
  scene.Seed(3);
  SceneObject* ground = scene.CreateObject("ground");
  ground->SetPosition(Vec3(0, -0.5f, 0));
  ground->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
  SceneObject* block = scene.CreateObject("block");
  std::vector<SceneObject*> cubes;
  for (int i = 0; i < 64; ++i) {
    SceneObject* c = scene.CreateObject("c", block);
    c->SetLocalPosition(Vec3(i % 4, 1 + (i / 4) % 4, i / 16) * 0.3f);
    c->AddComponent<BoxCollider>()->SetSize(Vec3(0.3f));
    cubes.push_back(c);
  }
  for (int f = 0; f < 120; ++f) {
    block->SetLocalRotation(math::Euler(0, 2.0f * static_cast<float>(f), 0));
    if (f == 10)
      for (auto* c : cubes) {
        c->AddComponent<Rigidbody>();
        c->SetLocalRotation(math::Euler(static_cast<float>(scene.Rng().Range(0, 360)), 0, 0));
        c->GetComponent<Rigidbody>()->AddImpulse(c->Position() * scene.Rng().Range(1.0f, 2.4f));
      }
    scene.RunFrame(kDt);
  }
  std::vector<Vec3> out;
  for (auto* c : cubes) out.push_back(c->Position());
  return out;
}

TEST(PhysicsDeterminism, TheSameThrowEndsTheSameToTheBit) {
  const auto a = ThrowPile();
  const auto b = ThrowPile();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  // And the throw did something: the cubes spread out.
  float spread = 0.0f;
  for (const auto& p : a) spread = std::max(spread, glm::length(Vec3(p.x, 0, p.z)));
  EXPECT_GT(spread, 1.5f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Friction has to bring a resting body up to the block's speed first (a quarter turn's
// worth of slip at 45 degrees a second from rest); from then on it turns with the block.
TEST_F(BodyTest, ABodyRestingOnATurningBlockTurnsWithIt) {
  SceneObject* block = scene.CreateObject("block");
  for (int x = -2; x <= 2; ++x)
    for (int z = -2; z <= 2; ++z)
      Box("deck", Vec3(x, 0, z), Vec3(1.0f), block);  // top face at y = 0.5
  SceneObject* crate = Crate(Vec3(1.5f, 1.0f, 0));
  Frames(60);
  ASSERT_NEAR(crate->Position().y, 1.0f, 0.02f);
  const float dt = 1.0f / 300.0f;
  float angle = 0.0f;
  auto turn = [&](int frames) {  // at 45 degrees a second, drawn at 300 fps
    for (int i = 0; i < frames; ++i) {
      angle += 45.0f * dt;
      block->SetLocalRotation(math::Euler(0, angle, 0));
      scene.RunFrame(dt);
    }
  };
  turn(150);
  const Vec3 onBlock = glm::inverse(block->Rotation()) * crate->Position();
  EXPECT_LT(glm::length(Vec3(onBlock.x, 0, onBlock.z) - Vec3(1.5f, 0, 0)), 0.4f);
  turn(450);
  const Vec3 expected = math::Euler(0, angle, 0) * onBlock;
  EXPECT_LT(glm::length(crate->Position() - expected), 0.05f)
      << crate->Position().x << "," << crate->Position().y << "," << crate->Position().z;
  EXPECT_NEAR(crate->Position().y, 1.0f, 0.03f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A crate resting on a still block falls when the cubes under it are taken out of the
// block, whether it has gone to sleep or is still settling; it rests level on the four
// cubes it spans.
TEST_F(BodyTest, ABodyOnABlockFallsWhenTheCubesUnderItAreDugOut) {
  for (int settleFrames : {40, 240}) {
    Scene local;
    SceneObject* ground = local.CreateObject("ground");
    ground->SetPosition(Vec3(0, -5.5f, 0));
    ground->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));  // top face at y = -5
    SceneObject* block = local.CreateObject("block");
    std::vector<SceneObject*> under;
    for (int x = -2; x <= 2; ++x)
      for (int z = -2; z <= 2; ++z) {
        SceneObject* c = local.CreateObject("deck", block);
        c->SetLocalPosition(Vec3(x, 0, z));  // top faces at y = 0.5
        c->AddComponent<BoxCollider>();
        if (std::abs(x) <= 1 && std::abs(z) <= 1) under.push_back(c);
      }
    SceneObject* crate = local.CreateObject("crate");
    crate->SetPosition(Vec3(0.5f, 1.5f, 0.5f));
    crate->AddComponent<BoxCollider>()->SetSize(Vec3(1.6f, 1.0f, 1.6f));
    auto* rb = crate->AddComponent<Rigidbody>();
    for (int i = 0; i < settleFrames; ++i) local.RunFrame(kDt);
    ASSERT_NEAR(crate->Position().y, 1.0f, 0.02f) << settleFrames;
    EXPECT_GT(crate->Up().y, 0.9995f) << settleFrames;
    EXPECT_EQ(rb->IsSleeping(), settleFrames > 120) << settleFrames;
    for (SceneObject* c : under) local.Destroy(c);
    for (int i = 0; i < 60; ++i) local.RunFrame(kDt);
    EXPECT_LT(crate->Position().y, -1.0f) << settleFrames;
  }
}

}  // namespace
}  // namespace physics_test
