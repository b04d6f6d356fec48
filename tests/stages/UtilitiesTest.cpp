// Resizing, the largest-axis rule, the background table, Rotate and the trash box.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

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

// A tie goes to the later axis: {3, 3, 2} gives y, {2, 3, 3} and {1, 1, 1} give z. So x is chosen
// only when it is strictly larger than both others, as in {3, 2, 2}.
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
  // The box is 2 wide along x, so the scale becomes 1.2 / 2 = 0.6. The z scale is 0.6 too although
  // the box is 1 deep, because the extent of the chosen axis divides every component.
  r->ResizeThis(StandardAxis::x, Vec3(1.2f));
  EXPECT_NEAR(o->LocalScale().x, 0.6f, 1e-6f);
  EXPECT_NEAR(o->LocalScale().z, 0.6f, 1e-6f);
  EXPECT_NEAR(o->GetComponent<platform::BoxCollider>()->WorldBounds().Size().x, 1.2f, 1e-5f);
  // The world extent is 1.2 by now, so the same call gives 1.2 / 1.2 = 1 and the box is 2 wide
  // again. The result replaces the scale instead of multiplying it, so repeating a resize undoes
  // it.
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
  // Nothing here added a collider, so Resizing must have brought its own.
  ASSERT_NE(o->GetComponent<platform::BoxCollider>(), nullptr);
  // A zero extent cannot be a divisor, so the resize has to keep the scale at 1 rather than make
  // it infinite.
  o->GetComponent<platform::BoxCollider>()->SetSize(Vec3(0.0f));
  r->ResizeThis(StandardAxis::y, Vec3(1.2f));
  EXPECT_EQ(o->LocalScale(), Vec3(1.0f));
}

// The content lists the backgrounds normal, city, winter, universe, while the looks
// count normal, winter, city, universe: each look must still get its own.
TEST(Backgrounds, EachLookGetsItsOwnBackgroundFromTheContentList) {
  using unearth::StageManager;
  std::ifstream in(std::string(UNEARTH_SOURCE_DIR) + "/content/scene.json");
  // The last argument lets the parser skip comments in the scene file; the one before it makes bad
  // JSON throw.
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
  nlohmann::json backgrounds;
  // The lambda calls itself for nested children, which needs a named std::function captured by
  // reference; auto would not compile here.
  const std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& o) {
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "StageManager") backgrounds = c["stageBackground"];
    for (const auto& child : o.value("children", nlohmann::json::array())) find(child);
  };
  for (const auto& o : scene["objects"]) find(o);
  // The value stays null if no StageManager was found, and the test stops here instead of indexing
  // into null.
  ASSERT_TRUE(backgrounds.is_array());
  const auto& names = unearth::StageViewTypeNames();
  for (std::size_t v = 0; v < names.size(); ++v) {
    // The place of a name in the table is the look's enum value. Winter is look 1 but third in the
    // content, so its index must be 2, and city goes the other way, from 2 to 1.
    const std::size_t i = StageManager::BackgroundIndex(static_cast<unearth::StageViewType>(v));
    ASSERT_LT(i, backgrounds.size()) << names[v];
    EXPECT_EQ(backgrounds[i].get<std::string>(), "stages/" + names[v] + "/background.json");
  }
}

TEST(Rotate, TurnsAboutItsUpAxisUntilStopped) {
  platform::Scene scene;
  scene.App().SetQuiet(true);
  platform::SceneObject* o = scene.CreateObject("block");
  auto* rotate = o->AddComponent<unearth::Rotate>();
  rotate->rotateOption.rotateSpeed = 30.0f;
  rotate->rotateOption.stopRotate = false;
  for (int i = 0; i < 10; ++i) scene.RunFrame(0.1f);
  // Ten frames of 0.1 s at speed 30 add up to a turn of 30 about y.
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
  // Parent x 1 plus local x 1 puts the cube at world x 2. Moving it under the trash box must keep
  // that world position, so the local one is worked out anew.
  trash->DripInTrashBox(o);
  trash->DripInTrashBox(o);  // twice: still parked once
  EXPECT_EQ(o->Parent(), &trash->Object());
  EXPECT_FALSE(o->ActiveSelf());
  EXPECT_NEAR(o->Position().x, 2.0f, 1e-6f);
  EXPECT_EQ(trash->Object().ChildCount(), 1u);
  trash->TrashCleaning();
  // No frame runs between the cleaning and these checks, so the destroyed mark and the child count
  // must both change within the call.
  EXPECT_TRUE(o->IsDestroyed());
  EXPECT_EQ(trash->Object().ChildCount(), 0u);
  trash->TrashCleaning();  // empty: nothing to do
}

}  // namespace
