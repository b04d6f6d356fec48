// The camera director's look step, the crystal flight to the counter and the back light.
#include <gtest/gtest.h>

#include "core/CoreTestGame.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "play/IngameControllManager.h"
#include "presentation/CameraManager.h"
#include "presentation/EffectManager.h"
#include "presentation/ResolutionManager.h"
#include "stages/StageManager.h"

using coretest::TestGame;
using unearth::GP;
using platform::Quat;
using platform::Vec2;
using platform::Vec3;

namespace {

platform::SceneObject& CameraObject(TestGame& g) { return g.Scene().MainCamera()->Object(); }
unearth::CameraManager& Director(TestGame& g) { return *g.Scene().FindFirstActive<unearth::CameraManager>(); }
unearth::EffectManager& Effects() { return *unearth::EffectManager::Instance(); }

// The rotation that faces the point from where the camera stands now, with world up. It stays a
// valid target only while the camera does not move.
Quat LookAt(TestGame& g, Vec3 point) {
  return platform::math::LookRotation(point - CameraObject(g).Position(), Vec3(0.0f, 1.0f, 0.0f));
}

// For unit quaternions a rotation of t degrees apart, the difference has length 2 sin(t/4) and the
// sum 2 cos(t/4), so atan2 gives t/4 and the factor 4 restores t. At 90 degrees the lengths are
// 0.765 and 1.848, giving 22.5 and then 90.
float Angle(Quat a, Quat b) {
  // Precise for small angles, unlike acos of the dot product.
  const float d = glm::length(glm::vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w));
  const float s = glm::length(glm::vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w));
  // Taking the smaller length first treats q and -q as the same rotation. The last factor turns
  // radians into degrees.
  return 4.0f * std::atan2(std::min(d, s), std::max(d, s)) * 57.29578f;
}

}  // namespace

TEST(CameraDirector, SettlesOnTheLookPointOfANormalStageWithinTenFrames) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  auto& cam = CameraObject(g);
  const Quat target = LookAt(g, Director(g).initialCameraLookPoint);
  // Placed again as the flow places it, then ten look steps.
  cam.SetLocalRotation(platform::math::Euler(16.1f, 0.0f, 0.0f));
  const float initial = Angle(cam.Rotation(), target);
  // The limit below is relative to this angle, so a start almost on the target would prove
  // nothing.
  ASSERT_GT(initial, 0.5f);
  for (int f = 0; f < 10; ++f) g.Frame();
  // Ten halvings leave 1/1024 of the angle, just under the 1/1000 allowed, so even one missed step
  // fails.
  EXPECT_LT(Angle(cam.Rotation(), target), initial / 1000.0f);
  EXPECT_LT(glm::distance(cam.Position(), Vec3(0.0f, 17.3f, -54.2f)), 1e-4f);  // turned, not moved
}

TEST(CameraDirector, EachStepHalvesTheAngle) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  auto& cam = CameraObject(g);
  const Quat target = LookAt(g, Director(g).initialCameraLookPoint);
  cam.SetLocalRotation(platform::math::Euler(30.0f, 10.0f, 0.0f));
  const float before = Angle(cam.Rotation(), target);
  g.Frame();
  // The margin is 2% of the starting angle: from 20 degrees, the result must lie between 9.6 and
  // 10.4.
  EXPECT_NEAR(Angle(cam.Rotation(), target), before * 0.5f, before * 0.02f);
}

TEST(CameraDirector, WithoutAStageKindLooksAtTheBossPoint) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  // Changed after the spawn, so the camera has to leave the normal stage's point and turn to the
  // boss one.
  unearth::StageManager::Instance()->nowStageType = unearth::StageType::none;
  g.Frames(40);
  EXPECT_LT(Angle(CameraObject(g).Rotation(), LookAt(g, Director(g).bossCameraLookPoint)), 0.01f);
}

TEST(CameraDirector, OnItsTargetOrStraightAboveItKeepsTheLastGoodRotation) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Frames(30);
  auto& cam = CameraObject(g);
  const Quat good = cam.Rotation();
  auto& d = Director(g);
  // The first point gives a look direction of zero length, the second one parallel to the up
  // vector; neither defines a rotation. Both are worked out from the camera's position before the
  // loop starts.
  for (Vec3 point : {cam.Position(), cam.Position() + Vec3(0.0f, -5.0f, 0.0f)}) {
    d.initialCameraLookPoint = point;
    for (int f = 0; f < 20; ++f) {
      g.Frame();
      // Checked on each frame, because a NaN would otherwise show up only in the angle check after
      // the loop.
      ASSERT_TRUE(platform::math::IsFinite(cam.Rotation()));
    }
    EXPECT_LT(Angle(cam.Rotation(), good), 0.01f);
  }
}

TEST(CrystalFlight, EndsOnTheCounterCentreAndIsThenRemoved) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  auto& e = Effects();
  auto* panel = &e.crystalPanel->Object();
  const std::size_t before = panel->ChildCount();
  e.StartSequence(e.CryStalFind(Vec3(0.0f, 2.0f, 0.0f)));
  ASSERT_EQ(panel->ChildCount(), before + 1);
  // The new flight is the panel's last child. The pointer is good only until the crystal is
  // removed, so it is not used after the 60 frames below.
  auto* crystal = panel->Children().back()->GetComponent<platform::RectTransform>();
  const platform::Bounds counter = e.crystalTargetImage->GetComponent<platform::RectTransform>()->ScreenRect();
  const Vec2 centre((counter.min.x + counter.max.x) * 0.5f, (counter.min.y + counter.max.y) * 0.5f);
  // The rule's target is the counter's centre on screen for this top-left layout.
  EXPECT_LT(glm::distance(e.CrystalTargetPos(), centre), 0.5f);
  Vec2 last(0.0f);
  for (int f = 0; f < 60; ++f) {
    g.Frame();
    const platform::Bounds r = crystal->ScreenRect();
    // Overwritten on each frame, so after the loop it holds the crystal's centre at frame 60,
    // while the crystal still exists.
    last = Vec2((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
  }
  EXPECT_LT(glm::distance(last, centre), 1.0f);
  g.Frames(2);
  EXPECT_EQ(panel->ChildCount(), before);
}

// The flying crystal is sized like the counter it flies to, on any screen: at 360 x 640
// it once kept its 720 x 1280 pixels and covered the counter's digits.
TEST(CrystalFlight, IsSizedLikeTheCounterOnEveryScreen) {
  for (const platform::Vec2i screen : {platform::Vec2i(720, 1280), platform::Vec2i(360, 640),
                                       platform::Vec2i(1280, 720), platform::Vec2i(2048, 1536)}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    TestGame g({}, coretest::DefaultContent(), screen);
    ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
    auto& e = Effects();
    auto* panel = &e.crystalPanel->Object();
    e.StartSequence(e.CryStalFind(Vec3(0.0f, 2.0f, 0.0f)));
    const platform::Bounds crystal = panel->Children().back()->GetComponent<platform::RectTransform>()->ScreenRect();
    const platform::Bounds counter = e.crystalTargetImage->GetComponent<platform::RectTransform>()->ScreenRect();
    const float crystalH = crystal.max.y - crystal.min.y, counterH = counter.max.y - counter.min.y;
    const Vec2 native = panel->Children().back()->GetComponent<platform::UiImage>()->NativeSize();
    ASSERT_GT(counterH, 0.0f);
    // The counter is 72 units tall in the layout.
    EXPECT_NEAR(crystalH / counterH, native.y / 72.0f, 0.01f);
  }
}

// A resized window keeps the aim where it was relative to the screen, inside the margins,
// and sizes it like the overlay: it once stayed on its old pixel, over the stage strip.
TEST(AimOnScreen, FollowsAResizeAndTheOverlaySize) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  g.Flow().OnClickedGoInGameButton();
  g.HoldIngame();
  g.Frame();
  auto* aim = unearth::IngameControllManager::Instance()->aim.get();
  // This is 0.5 of the width and 0.4375 of the height. The same shares give 640 and 315 at 1280 x
  // 720, then 180 and 280 at 360 x 640.
  aim->SetAnchoredPosition(Vec2(360.0f, 560.0f));
  g.Frame();
  EXPECT_NEAR(aim->RectSize().x, 96.0f, 1e-3f);
  g.App().SetScreenSize(1280, 720);
  g.Frame();
  EXPECT_NEAR(aim->AnchoredPosition().x, 640.0f, 1e-3f);
  EXPECT_NEAR(aim->AnchoredPosition().y, 315.0f, 1e-3f);
  EXPECT_NEAR(aim->RectSize().x, 96.0f * 720.0f / 1280.0f, 1e-3f);  // the overlay fits by height
  g.App().SetScreenSize(360, 640);
  g.Frame();
  EXPECT_NEAR(aim->AnchoredPosition().x, 180.0f, 1e-3f);
  EXPECT_NEAR(aim->AnchoredPosition().y, 280.0f, 1e-3f);
  EXPECT_NEAR(aim->RectSize().x, 48.0f, 1e-3f);
  // Near an edge it is kept just inside the margins of the smaller screen.
  aim->SetAnchoredPosition(Vec2(350.0f, 600.0f));
  // Scaling alone would put the aim at 350 / 360 * 200, about 194, so only the margin can bring it
  // below 160.
  g.App().SetScreenSize(200, 640);
  g.Frame();
  EXPECT_LT(aim->AnchoredPosition().x, 200.0f - 40.0f);
}

TEST(CrystalFlight, UnsetDesignSizeAimsAsForSixteenByNine) {
  TestGame g;
  auto& fit = *unearth::ResolutionManager::Instance();
  // Taken while the design size is still set, as the reference for the unset case.
  const Vec2 set = Effects().CrystalTargetPos();
  fit.targetWidth = 0.0f;
  EXPECT_LT(glm::distance(Effects().CrystalTargetPos(), set), 1e-3f);  // 720 x 1280 is 16 : 9
  // On a wide screen the overlay scales by height (16 : 9 is taller than 4 : 3).
  g.App().SetScreenSize(1536, 2048);
  g.Frame();
  const Vec2 wide = Effects().CrystalTargetPos();
  // The height gives a scale of 1.6; scaling by width would give 1536 / 720, about 2.13.
  const float s = 2048.0f / 1280.0f;
  auto* rt = Effects().crystalTargetImage->GetComponent<platform::RectTransform>();
  const Vec2 q = rt->AnchoredPosition(), size = rt->RectSize();
  EXPECT_NEAR(wide.x, (q.x + size.x * 0.5f) * s, 1e-3f);
  // The anchored y counts down from the top edge as a negative number, so half the height is
  // subtracted to reach the centre, and the screen height is added to measure from the bottom.
  EXPECT_NEAR(wide.y, 2048.0f + (q.y - size.y * 0.5f) * s, 1e-3f);
}

TEST(CrystalFlight, FlightsAtOnceTakeDifferentCurves) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  auto& e = Effects();
  auto* panel = &e.crystalPanel->Object();
  const std::size_t before = panel->ChildCount();
  for (int i = 0; i < 4; ++i) e.StartSequence(e.CryStalFind(Vec3(0.0f, 2.0f, 0.0f)));
  ASSERT_EQ(panel->ChildCount(), before + 4);
  std::vector<platform::RectTransform*> flights;
  for (std::size_t i = before; i < panel->ChildCount(); ++i)
    flights.push_back(panel->Children()[i]->GetComponent<platform::RectTransform>());
  // Half of the 60 frames used above, so the crystals are still in flight and their pointers still
  // valid.
  g.Frames(30);
  // Same start, same end: only the random swing to the right tells them apart.
  float spread = 0.0f;
  // Keeps the largest distance between two flights, so one pair far enough apart is enough to
  // pass.
  for (auto* a : flights)
    for (auto* b : flights) spread = std::max(spread, glm::distance(Vec2(a->ScreenRect().min), Vec2(b->ScreenRect().min)));
  EXPECT_GT(spread, 20.0f);
}

TEST(BackLight, FollowsTheBuriedObjectUntilTheNextInitialize) {
  TestGame g;
  ASSERT_TRUE(g.RunUntil(GP::SpawnPerformanceComplete));
  auto* stages = unearth::StageManager::Instance();
  platform::SceneObject* unit = g.Scene().CreateObject("Buried");
  unit->SetPosition(Vec3(1.0f, 2.0f, 3.0f));
  stages->nowSpawnedNormalStageUnit = unit;
  const std::size_t objects = g.Scene().Objects().size();
  Effects().SpawnBackLight();
  // The light is the newest object in the scene; the count check below confirms that exactly one
  // was added.
  platform::SceneObject* light = g.Scene().Objects().back().get();
  ASSERT_EQ(g.Scene().Objects().size(), objects + 1);
  // The light keeps an offset of (0, -0.3, 1.1) from the unit: a little lower and farther from the
  // camera.
  EXPECT_LT(glm::distance(light->Position(), Vec3(1.0f, 1.7f, 4.1f)), 1e-4f);
  unit->SetPosition(Vec3(-2.0f, 0.0f, 0.0f));
  g.Frame();
  EXPECT_LT(glm::distance(light->Position(), Vec3(-2.0f, -0.3f, 1.1f)), 1e-4f);
  // The raw pointer would dangle once the light is destroyed; the reference turns false instead
  // and can still be tested.
  platform::Ref<platform::SceneObject> ref(light);
  g.Flow().GameProgressionChange(GP::Clear);
  g.Frames(3);
  g.Flow().GameProgressionChange(GP::initialize);
  g.Frames(2);
  EXPECT_FALSE(ref);
}
