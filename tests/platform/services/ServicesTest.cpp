// Random draws, rotations and the app services the game leans on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/Scene.h"

using namespace platform;

namespace {

bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::length(a - b) <= eps; }
// math::Angle comes from a float acos: about 0.05 degrees of noise near zero.

}  // namespace

TEST(RandomTest, ASeedReproducesTheDrawsAndAnotherSeedDoesNot) {
  Random a(7), b(7), c(8);
  std::vector<std::uint64_t> da, db, dc;
  for (int i = 0; i < 16; ++i) {
    da.push_back(a.Next());
    db.push_back(b.Next());
    dc.push_back(c.Next());
  }
  EXPECT_EQ(da, db);
  EXPECT_NE(da, dc);
  a.Seed(7);
  EXPECT_EQ(a.Next(), da[0]);  // reseeding starts over

  // One generator per scene: the same seed gives the same run.
  Scene s1, s2;
  s1.Seed(42);
  s2.Seed(42);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s1.Rng().Range(0, 1000), s2.Rng().Range(0, 1000));
    EXPECT_EQ(s1.Rng().Range(-1.0f, 1.0f), s2.Rng().Range(-1.0f, 1.0f));
  }
}

TEST(RandomTest, IntegersExcludeTheUpperEndAndCoverTheRest) {
  struct Case {
    int a, b;
  } cases[] = {{0, 2}, {3, 7}, {-5, -1}, {0, 100}, {-2, 3}};
  Random rng(1);
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 4000; ++i) {
      const int v = rng.Range(c.a, c.b);
      ASSERT_GE(v, c.a) << c.a << ".." << c.b;
      ASSERT_LT(v, c.b) << c.a << ".." << c.b;
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.b - c.a)) << c.a << ".." << c.b;
  }
  // An empty or reversed range gives its lower end.
  EXPECT_EQ(rng.Range(5, 5), 5);
  EXPECT_EQ(rng.Range(5, 2), 5);
  // The widest range stays in bounds (no overflow in the span).
  for (int i = 0; i < 100; ++i) EXPECT_LT(rng.Range(INT_MIN, INT_MAX), INT_MAX);
}

TEST(RandomTest, FloatsStayWithinBothEndsAndSpreadEvenly) {
  Random rng(3);
  double sum = 0.0;
  float lo = 1e9f, hi = -1e9f;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const float v = rng.Range(2.0f, 4.0f);
    ASSERT_GE(v, 2.0f);
    ASSERT_LE(v, 4.0f);
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(sum / n, 3.0, 0.03);
  EXPECT_LT(lo, 2.01f);
  EXPECT_GT(hi, 3.99f);
  EXPECT_EQ(rng.Range(1.5f, 1.5f), 1.5f);
}

TEST(RandomTest, PercentChancesAtTheirEnds) {
  Random rng(5);
  int hits = 0;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_FALSE(rng.Percent(0));
    EXPECT_TRUE(rng.Percent(100));
    hits += rng.Percent(30) ? 1 : 0;
  }
  EXPECT_NEAR(hits, 300, 60);
}

TEST(MathTest, EulerAnglesAreDegreesWithPitchDownAndYawRight) {
  const Vec3 forward(0, 0, 1);
  struct Case {
    Vec3 euler;
    Vec3 forward;  // where +z ends up
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{0, 90, 0}, {1, 0, 0}},   // yaw to the right
      {{90, 0, 0}, {0, -1, 0}},  // pitch looks down
      {{0, 180, 0}, {0, 0, -1}},
      {{0, 0, 90}, {0, 0, 1}},   // roll keeps the forward axis
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Near(math::Euler(c.euler) * forward, c.forward)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
  // Roll applies first: a rolled then yawed right vector.
  EXPECT_TRUE(Near(math::Euler(0, 90, 90) * Vec3(1, 0, 0), Vec3(0, 1, 0)));
  // Back to the same angles, in [0, 360).
  for (const Vec3& e : {Vec3(10, 20, 30), Vec3(350, 200, 5), Vec3(45, 0, 300)}) {
    const Vec3 back = math::ToEuler(math::Euler(e));
    EXPECT_TRUE(Near(back, e, 0.01f)) << back.x << " " << back.y << " " << back.z;
  }
}

TEST(MathTest, LookRotationLooksAlongForwardWithUpUp) {
  for (const Vec3& f : {Vec3(1, 0, 0), Vec3(0, -0.5f, 2), Vec3(-3, 1, -1)}) {
    const Quat q = math::LookRotation(f);
    EXPECT_TRUE(Near(q * Vec3(0, 0, 1), glm::normalize(f))) << f.x << " " << f.y << " " << f.z;
    EXPECT_NEAR(glm::dot(q * Vec3(1, 0, 0), Vec3(0, 1, 0)), 0.0f, 1e-5f);  // no roll
    EXPECT_GT((q * Vec3(0, 1, 0)).y, 0.0f);
  }
  // Forward along up, or zero: the caller's value is kept.
  Quat keep = math::Euler(0, 30, 0);
  EXPECT_FALSE(math::LookRotation(Vec3(0, 2, 0), Vec3(0, 1, 0), keep));
  EXPECT_FALSE(math::LookRotation(Vec3(0), Vec3(0, 1, 0), keep));
  EXPECT_LT(math::Angle(keep, math::Euler(0, 30, 0)), 0.1f);
  EXPECT_LT(math::Angle(math::LookRotation(Vec3(0)), Quat(1, 0, 0, 0)), 0.1f);
}

TEST(MathTest, LerpsClampTheirFactorAndNlerpTakesTheShortArc) {
  EXPECT_FLOAT_EQ(math::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(math::Lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_FLOAT_EQ(math::Lerp(2.0f, 4.0f, 3.0f), 4.0f);
  EXPECT_TRUE(Near(math::Lerp(Vec3(0), Vec3(2, 4, 6), 0.5f), Vec3(1, 2, 3)));

  const Quat a = math::Euler(0, 0, 0), b = math::Euler(0, 90, 0);
  EXPECT_LT(math::Angle(math::Nlerp(a, b, 0.5f), math::Euler(0, 45, 0)), 0.01f);
  EXPECT_LT(math::Angle(math::Nlerp(a, b, 2.0f), b), 0.01f);
  // -b is the same rotation: the blend must not swing the long way round.
  EXPECT_LT(math::Angle(math::Nlerp(a, -b, 0.5f), math::Euler(0, 45, 0)), 0.01f);
  EXPECT_NEAR(glm::length(math::Nlerp(a, b, 0.3f)), 1.0f, 1e-5f);
}

TEST(AppServicesTest, VibrateOnlyCountsAndTellsItsListeners) {
  AppServices app;
  std::vector<std::int64_t> heard;
  app.vibrateSinks.push_back([&](std::int64_t ms) { heard.push_back(ms); });
  app.Vibrate(30);
  app.Vibrate(15);
  EXPECT_EQ(app.VibrateCount(), 2);
  EXPECT_EQ(app.VibrateTotalMs(), 45);
  EXPECT_EQ(heard, (std::vector<std::int64_t>{30, 15}));
  EXPECT_FALSE(app.IsAndroid());
}

TEST(AppServicesTest, LogReachesSinksAndReclaimIsCounted) {
  AppServices app;
  app.SetQuiet(true);
  std::vector<std::string> lines;
  app.logSinks.push_back([&](LogLevel l, const std::string& m) {
    lines.push_back(std::string(l == LogLevel::Error ? "E " : l == LogLevel::Warning ? "W " : "I ") + m);
  });
  app.Log(LogLevel::Info, "hello");
  app.Log(LogLevel::Error, "bad file");
  EXPECT_EQ(lines, (std::vector<std::string>{"I hello", "E bad file"}));
  app.ReclaimMemory();
  EXPECT_EQ(app.ReclaimCount(), 1);
  app.SetScreenSize(1080, 1920);
  EXPECT_EQ(app.ScreenWidth(), 1080);
  EXPECT_EQ(app.ScreenHeight(), 1920);
}
