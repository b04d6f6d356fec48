// Resizing, the largest-axis rule, the background table, Rotate and the trash box.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "stages/Resizing.h"
#include "stages/Rotate.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace {

using platform::Vec3;
using unearth::Resizing;
using unearth::StandardAxis;

struct AxisCase {
  Vec3 size;
  StandardAxis axis;
};

class LargestAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(LargestAxis, TiesGoToTheLaterAxis) { EXPECT_EQ(Resizing::LargestAxis(GetParam().size), GetParam().axis); }

INSTANTIATE_TEST_SUITE_P(Table, LargestAxis,
                         ::testing::Values(AxisCase{{2, 3, 3}, StandardAxis::z}, AxisCase{{3, 3, 2}, StandardAxis::y},
                                           AxisCase{{3, 2, 2}, StandardAxis::x}, AxisCase{{1, 1, 1}, StandardAxis::z},
                                           AxisCase{{1, 2, 1}, StandardAxis::y}, AxisCase{{3, 1, 3}, StandardAxis::z},
                                           AxisCase{{1, 1, 4}, StandardAxis::z}));

TEST(Resizing, ScaleIsTheStandardOverTheWorldExtentAndNotIdempotent) {
  platform::Scene scene;
  platform::SceneObject* o = scene.CreateObject("box");
  o->AddComponent<platform::BoxCollider>()->SetSize(Vec3(2, 1, 1));
  Resizing* r = o->AddComponent<Resizing>();
  r->ResizeThis(StandardAxis::x, Vec3(1.2f));
  EXPECT_NEAR(o->LocalScale().x, 0.6f, 1e-6f);
  EXPECT_NEAR(o->LocalScale().z, 0.6f, 1e-6f);
  EXPECT_NEAR(o->GetComponent<platform::BoxCollider>()->WorldBounds().Size().x, 1.2f, 1e-5f);
  r->ResizeThis(StandardAxis::x, Vec3(1.2f));
  EXPECT_NEAR(o->LocalScale().x, 1.0f, 1e-5f);
  // Not an axis: nothing changes.
  r->ResizeThis(static_cast<StandardAxis>(7), Vec3(5.0f));
  EXPECT_NEAR(o->LocalScale().x, 1.0f, 1e-5f);
}

TEST(Resizing, BringsAColliderAndLeavesAFlatOneAlone) {
  platform::Scene scene;
  platform::SceneObject* o = scene.CreateObject("bare");
  Resizing* r = o->AddComponent<Resizing>();
  ASSERT_NE(o->GetComponent<platform::BoxCollider>(), nullptr);
  o->GetComponent<platform::BoxCollider>()->SetSize(Vec3(0.0f));
  r->ResizeThis(StandardAxis::y, Vec3(1.2f));
  EXPECT_EQ(o->LocalScale(), Vec3(1.0f));
}

TEST(Backgrounds, WinterAndCitySwapped) {
  using unearth::StageManager;
  using unearth::StageViewType;
  EXPECT_EQ(StageManager::BackgroundIndex(StageViewType::normal), 0u);
  EXPECT_EQ(StageManager::BackgroundIndex(StageViewType::winter), 2u);
  EXPECT_EQ(StageManager::BackgroundIndex(StageViewType::city), 1u);
  EXPECT_EQ(StageManager::BackgroundIndex(StageViewType::universe), 3u);
}

TEST(Rotate, TurnsAboutItsUpAxisUntilStopped) {
  platform::Scene scene;
  scene.App().SetQuiet(true);
  platform::SceneObject* o = scene.CreateObject("block");
  auto* rotate = o->AddComponent<unearth::Rotate>();
  rotate->rotateOption.rotateSpeed = 30.0f;
  rotate->rotateOption.stopRotate = false;
  for (int i = 0; i < 10; ++i) scene.RunFrame(0.1f);
  EXPECT_NEAR(platform::math::Angle(o->LocalRotation(), platform::math::Euler(0, 30, 0)), 0.0f, 0.05f);
  rotate->rotateOption.stopRotate = true;
  const platform::Quat stopped = o->LocalRotation();
  for (int i = 0; i < 10; ++i) scene.RunFrame(0.1f);
  EXPECT_NEAR(platform::math::Angle(o->LocalRotation(), stopped), 0.0f, 1e-4f);
}

TEST(TrashBox, ParksKeepingPlacementAndCleansFromTheEnd) {
  platform::Scene scene;
  auto* trash = scene.CreateObject("TrashBox")->AddComponent<unearth::TrashBox>();
  platform::SceneObject* parent = scene.CreateObject("parent");
  parent->SetPosition(Vec3(1, 2, 3));
  platform::SceneObject* o = scene.CreateObject("cube", parent);
  o->SetLocalPosition(Vec3(1, 0, 0));
  trash->DripInTrashBox(o);
  trash->DripInTrashBox(o);  // twice: still parked once
  EXPECT_EQ(o->Parent(), &trash->Object());
  EXPECT_FALSE(o->ActiveSelf());
  EXPECT_NEAR(o->Position().x, 2.0f, 1e-6f);
  EXPECT_EQ(trash->Object().ChildCount(), 1u);
  trash->TrashCleaning();
  EXPECT_TRUE(o->IsDestroyed());
  EXPECT_EQ(trash->Object().ChildCount(), 0u);
  trash->TrashCleaning();  // empty: nothing to do
}

}  // namespace
