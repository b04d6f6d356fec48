// Debris bodies (loose soil): they land on the static world and on ordinary bodies but
// pass through one another, unless both are still large enough to pile. And shrinking
// bodies that rest go to sleep instead of being woken by every resize.
#include <cmath>
#include <limits>
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

constexpr float kNever = std::numeric_limits<float>::infinity();

struct DebrisTest : PhysicsFixture {
  SceneObject* Ground() { return Box("ground", Vec3(0, -0.5f, 0), Vec3(1000, 1, 1000)); }
  SceneObject* Crate(const std::string& name, const Vec3& pos, bool debris, float edge = 1.0f) {
    SceneObject* o = Box(name, pos, Vec3(edge));
    o->AddComponent<Rigidbody>()->debris = debris;
    return o;
  }
};

struct PileCase {
  const char* name;
  bool bottomDebris;
  bool topDebris;
  float pileEdge;
  bool stacks;
};

TEST_F(DebrisTest, DebrisPassesThroughDebrisOnlyAndLandsOnEverythingElse) {
  const PileCase cases[] = {
      {"ordinary on ordinary", false, false, kNever, true},
      {"debris on ordinary", false, true, kNever, true},
      {"ordinary on debris", true, false, kNever, true},
      {"debris on debris", true, true, kNever, false},
      {"debris on debris, both large enough to pile", true, true, 0.5f, true},
      {"debris on debris, too small to pile", true, true, 2.0f, false},
      {"debris on debris, piling always", true, true, 0.0f, true},
  };
  Ground();
  float x = 0.0f;
  for (const PileCase& c : cases) {
    Physics().debrisPileEdge = c.pileEdge;
    SceneObject* bottom = Crate("bottom", Vec3(x, 0.5f, 0), c.bottomDebris);
    SceneObject* top = Crate("top", Vec3(x, 3.0f, 0), c.topDebris);
    Frames(180);
    EXPECT_NEAR(bottom->Position().y, 0.5f, 0.05f) << c.name;
    EXPECT_NEAR(top->Position().y, c.stacks ? 1.5f : 0.5f, 0.05f) << c.name;  // on the ground: through it
    x += 5.0f;
  }
}

TEST_F(DebrisTest, DebrisStillAnswersQueries) {
  SceneObject* a = Crate("a", Vec3(0, 0, 0), true);
  Crate("b", Vec3(0, 0, 3), true)->GetComponent<Rigidbody>()->useGravity = false;
  a->GetComponent<Rigidbody>()->useGravity = false;
  Frames(1);
  EXPECT_EQ(HitName(Vec3(0, 0, -5), Vec3(0, 0, 1)), "a");
  EXPECT_EQ(Physics().OverlapSphere(Vec3(0, 0, 1.5f), 1.2f).size(), 2u);
}

TEST_F(DebrisTest, TurningDebrisOnOrOffInTheWorldTakesEffect) {
  Ground();
  SceneObject* bottom = Crate("bottom", Vec3(0, 0.5f, 0), true);
  SceneObject* top = Crate("top", Vec3(0, 1.5f, 0), false);
  Frames(60);
  ASSERT_NEAR(top->Position().y, 1.5f, 0.05f);  // resting on it
  top->GetComponent<Rigidbody>()->debris = true;
  Frames(120);
  EXPECT_NEAR(top->Position().y, 0.5f, 0.05f);  // now falls through
  EXPECT_NEAR(bottom->Position().y, 0.5f, 0.05f);
  // A piling threshold it now falls under takes it out of the pile too.
  Physics().debrisPileEdge = 0.5f;
  SceneObject* third = Crate("third", Vec3(5, 0.5f, 0), true);
  SceneObject* fourth = Crate("fourth", Vec3(5, 1.5f, 0), true);
  Frames(60);
  ASSERT_NEAR(fourth->Position().y, 1.5f, 0.05f);
  fourth->SetLocalScale(Vec3(0.4f));
  Frames(120);
  EXPECT_NEAR(fourth->Position().y, 0.2f, 0.05f);
  EXPECT_NEAR(third->Position().y, 0.5f, 0.05f);
}

TEST_F(DebrisTest, ARestingBodyThatShrinksSleepsOnAndStillRestsOnTheGround) {
  Ground();
  SceneObject* crate = Crate("crate", Vec3(0, 0.5f, 0), true);
  crate->SetLocalRotation(math::Euler(0, 30, 0));  // turned about the vertical: still face down
  SceneObject* floating = Crate("floating", Vec3(5, 2, 0), true);
  floating->GetComponent<Rigidbody>()->useGravity = false;
  auto* rb = crate->GetComponent<Rigidbody>();
  Frames(200);
  ASSERT_TRUE(rb->IsSleeping());
  ASSERT_TRUE(floating->GetComponent<Rigidbody>()->IsSleeping());
  // Shrinking every few frames, as dug cubes do: it never wakes, yet never hovers.
  float scale = 1.0f;
  int awakeFrames = 0;
  for (int pass = 0; pass < 40; ++pass) {
    scale *= 0.97f;
    crate->SetLocalScale(Vec3(scale));
    floating->SetLocalScale(Vec3(scale));
    for (int f = 0; f < 6; ++f) {
      scene.RunFrame(kDt);
      awakeFrames += !rb->IsSleeping();
    }
    EXPECT_NEAR(crate->Position().y, 0.5f * scale, 1e-3f) << pass;
  }
  EXPECT_EQ(awakeFrames, 0);
  EXPECT_NEAR(crate->Position().x, 0.0f, 1e-4f);
  auto hit = Physics().Raycast(Ray{Vec3(0, 3, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, scale, 2e-3f);  // the top face, on the ground
  EXPECT_NEAR(floating->Position().y, 2.0f, 1e-4f);  // weightless: stays where it floats
  // Growing wakes it at once: it would sink into the ground otherwise.
  crate->SetLocalScale(Vec3(1.0f));
  Frames(1);
  EXPECT_FALSE(rb->IsSleeping());
  Frames(120);
  EXPECT_NEAR(crate->Position().y, 0.5f, 0.03f);
}

// A small block lets its top half fall as debris while the cubes shrink, as a support
// check drops soil: final poses of one run.
std::vector<Vec3> DropShrinkingDebris() {
  Scene scene;
  scene.Seed(3);
  SceneObject* ground = scene.CreateObject("ground");
  ground->SetPosition(Vec3(0, -0.5f, 0));
  ground->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
  SceneObject* block = scene.CreateObject("block");
  std::vector<SceneObject*> loose;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 4; ++z) {
        SceneObject* c = scene.CreateObject("cube", block);
        c->SetPosition(Vec3(x - 1.5f, y + 0.5f, z - 1.5f) * 0.3f);
        c->AddComponent<BoxCollider>()->SetSize(Vec3(0.3f));
        if (y >= 2) loose.push_back(c);
      }
  for (int frame = 0; frame < 240; ++frame) {
    if (frame == 1)
      for (SceneObject* c : loose) {
        auto* rb = c->AddComponent<Rigidbody>();
        rb->debris = true;
        rb->AddImpulse(Vec3(c->Position().x, 0.0f, c->Position().z) * scene.Rng().Range(0.5f, 1.5f));
      }
    if (frame > 1 && frame % 6 == 0)
      for (SceneObject* c : loose) c->SetLocalScale(c->LocalScale() * 0.98f);
    scene.RunFrame(kDt);
  }
  std::vector<Vec3> out;
  for (SceneObject* c : loose) out.push_back(c->Position());
  return out;
}

TEST(DebrisDeterminism, TheSameDropEndsTheSameToTheBit) {
  const auto a = DropShrinkingDebris();
  const auto b = DropShrinkingDebris();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  // The cubes fell and spread: some off the block onto the ground, none through it.
  int offBlock = 0;
  for (const Vec3& p : a) {
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, 0.9f);
    offBlock += std::fabs(p.x) > 0.6f || std::fabs(p.z) > 0.6f;
  }
  EXPECT_GT(offBlock, 0);
}

}  // namespace
}  // namespace physics_test
