/*
 * Steps particle players by hand with Simulate and checks what they hold after each step, then
 * draws one to see that live particles reach the frame. Play only arms the player: the first burst
 * comes out in the following Simulate. The tests therefore take one short step before they look at
 * any particle, and count time from there.
 */
#include <algorithm>

#include "RenderTestSupport.h"
#include "platform/render/ParticlePlayer.h"

using namespace rendertest;

namespace {
// Sets only what the tests count on: one burst of 40 that lives 0.5 to 1 second. The rest keeps
// its defaults, and the scene owns the player.
ParticlePlayer* MakePlayer(Scene& scene, const Vec3& at) {
  SceneObject* o = scene.CreateObject("fx");
  o->SetPosition(at);
  auto* p = o->AddComponent<ParticlePlayer>();
  p->count = 40;
  p->bursts = 1;
  p->lifetimeMin = 0.5f;
  p->lifetimeMax = 1.0f;
  return p;
}
constexpr float kDt = 1.0f / 60.0f;
}  // namespace

TEST(ParticlePlayerTest, BurstsComeOutOnScheduleAndDieAtTheEndOfTheirLife) {
  Scene scene;
  ParticlePlayer* p = MakePlayer(scene, Vec3(0));
  p->bursts = 3;
  p->burstInterval = 0.25f;
  // Longer than the 0.5 s between the first and the third burst, so no particle has died when the
  // counts of 80 and 120 are taken.
  p->lifetimeMin = 0.6f;
  EXPECT_FALSE(p->IsPlaying());
  p->Play();
  EXPECT_TRUE(p->IsPlaying());
  EXPECT_TRUE(p->Particles().empty());  // the first burst comes with the next tick
  p->Simulate(kDt);
  EXPECT_EQ(p->Particles().size(), 40u);
  for (int i = 0; i < 15; ++i) p->Simulate(kDt);  // 0.27 s: the second burst is out
  EXPECT_EQ(p->Particles().size(), 80u);
  // 31 steps make 0.517 s, just past the third burst at 0.5 s.
  for (int i = 0; i < 15; ++i) p->Simulate(kDt);
  EXPECT_EQ(p->Particles().size(), 120u);
  // The last burst came at 0.5 s and lives at most 1 s.
  float t = 31 * kDt;
  // The last particles die by 0.5 + 1.0 = 1.5 s; the rest is a margin of about one step.
  while (t < 1.52f) {
    p->Simulate(kDt);
    t += kDt;
  }
  EXPECT_TRUE(p->Particles().empty());
  EXPECT_FALSE(p->IsPlaying());
}

TEST(ParticlePlayerTest, ColourAndSizeChangeOverLifeAndGravityPullsDown) {
  Scene scene;
  ParticlePlayer* p = MakePlayer(scene, Vec3(0));
  p->lifetimeMin = p->lifetimeMax = 1.0f;
  p->startColor = Rgba8{255, 0, 0, 255};
  p->endColor = Rgba8{0, 0, 255, 0};
  p->startSize = 1.0f;
  p->endSize = 0.0f;
  p->speedMin = p->speedMax = 0.0f;
  p->drag = 0.0f;
  p->gravity = 10.0f;
  p->Play();
  p->Simulate(kDt);  // out, where the player is
  ASSERT_FALSE(p->Particles().empty());
  EXPECT_EQ(p->Particles().front().age, 0.0f);
  EXPECT_EQ(p->WorldPositionOf(p->Particles().front()), Vec3(0));
  // Half of the 1 s life: red and blue meet at 0.5, alpha and size fall to 0.5, and gravity gives
  // a velocity of -10 * 0.5 = -5.
  p->Simulate(0.5f);
  ASSERT_FALSE(p->Particles().empty());
  const auto& q = p->Particles().front();
  const Vec4 c = p->ColorOf(q);
  EXPECT_NEAR(c.r, 0.5f, 0.01f);
  EXPECT_NEAR(c.b, 0.5f, 0.01f);
  EXPECT_NEAR(c.a, 0.5f, 0.01f);
  EXPECT_NEAR(p->SizeOf(q), 0.5f, 0.01f);
  EXPECT_LT(q.velocity.y, -4.9f);
  EXPECT_LT(p->WorldPositionOf(q).y, -1.0f);
  EXPECT_NEAR(p->WorldPositionOf(q).x, 0.0f, 1e-5f);
}

TEST(ParticlePlayerTest, SameSeedSameBurstAndStopClears) {
  Scene scene;
  ParticlePlayer* a = MakePlayer(scene, Vec3(0));
  // Neither player sets a seed, so both run on the same default and must match exactly.
  ParticlePlayer* b = MakePlayer(scene, Vec3(0));
  a->Play();
  b->Play();
  a->Simulate(kDt);
  b->Simulate(kDt);
  ASSERT_EQ(a->Particles().size(), b->Particles().size());
  for (std::size_t i = 0; i < a->Particles().size(); ++i)
    EXPECT_EQ(a->Particles()[i].velocity, b->Particles()[i].velocity);
  a->Stop();
  EXPECT_TRUE(a->Particles().empty());
  EXPECT_FALSE(a->IsPlaying());
}

TEST(ParticlePlayerTest, LiveParticlesAreDrawnAndGoneOnesAreNot) {
  OffscreenScene s;
  s.camera->background = Rgba8{0, 0, 0, 255};
  ParticlePlayer* p = MakePlayer(*s.scene, Vec3(0));
  // Without speed or gravity the 40 particles stay on the centre pixel, and the corner stays
  // background.
  p->speedMin = p->speedMax = 0.0f;
  p->gravity = 0.0f;
  p->startSize = p->endSize = 1.5f;
  p->startColor = p->endColor = Rgba8{255, 255, 255, 255};
  p->Play();
  p->Simulate(kDt);
  const Frame live = s.Draw();
  EXPECT_EQ(s.renderer->LastStats().particles, 40);
  EXPECT_GT(live.At(32, 32).r, 200);
  EXPECT_TRUE(IsNear(live.At(2, 2), 0, 0, 0, 2));
  // Longer than the 1 s maximum life, and with a single burst nothing new comes out.
  p->Simulate(1.1f);
  const Frame gone = s.Draw();
  EXPECT_EQ(s.renderer->LastStats().particles, 0);
  EXPECT_TRUE(IsNear(gone.At(32, 32), 0, 0, 0, 2));
}
