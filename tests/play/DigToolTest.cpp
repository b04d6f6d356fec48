// The dig tool following the aim over a test block, and its rotation when the look
// direction has none.
#include <gtest/gtest.h>

#include "PlayTestGame.h"
#include "play/DigToolManager.h"

using namespace playtest;

namespace {

// Starts a game on the test block and registers its own object as the stage's buried unit, so each
// test can move the point the tool turns toward. The unit sits off the block's centre in x and y,
// which gives the tool a usable look direction at the start.
struct ToolGame {
  TestGame g;
  TestBlock block;
  SceneObject* buried = nullptr;
  ToolGame() {
    block = StartOnTestBlock(g);
    buried = g.Scene().CreateObject("Buried");
    buried->SetPosition(block.centre + Vec3(0.6f, -0.3f, 0.0f));
    unearth::StageManager::Instance()->nowSpawnedNormalStageUnit = buried;
  }
  unearth::DigToolManager& Tools() { return *unearth::DigToolManager::Instance(); }
  SceneObject* Tool() { return Tools().nowDigTool.get(); }
  // Puts the aim's anchored position through the tool's own ray lookup, so expected positions
  // start from the same hit point the tool uses.
  Vec3 AimHit() {
    const Vec2 a = Controller().aim->AnchoredPosition();
    return Tools().GetScreenRayPos(Vec3(a, 0.0f));
  }
};

float AngleTo(const platform::Quat& a, const platform::Quat& b) { return platform::math::Angle(a, b); }

}  // namespace

TEST(DigTool, SpawnedOnTheIgnoreRayLayer) {
  ToolGame t;
  ASSERT_NE(t.Tool(), nullptr);
  EXPECT_EQ(t.Tool()->Layer(), unearth::Layers::IGNORE_RAY);
}

TEST(DigTool, StillAimSettlesOneSixthTowardTheCamera) {
  ToolGame t;
  t.g.Frames(90);
  const Vec3 h = t.AimHit();
  const Vec3 c = t.g.Scene().MainCamera()->Object().Position();
  // One sixth of the way from the hit to the camera: with the hit at z = 0 and the camera at z =
  // -54, the tool rests at z = -9.
  EXPECT_LT(glm::distance(t.Tool()->Position(), h + (c - h) / 6.0f), 1e-3f);
  // The blade turns toward the buried object: the wanted rotation is reached in the end.
  EXPECT_LT(AngleTo(t.Tool()->Rotation(), t.Tools().WantedRotation()), 0.5f);
}

TEST(DigTool, AimOverNothingTakesTheOrigin) {
  ToolGame t;
  // The top of the view with the ground taken away: nothing there.
  t.g.Scene().FindByName("Ground")->SetActive(false);
  Controller().aim->SetAnchoredPosition(Vec2(360.0f, 1250.0f));
  // A ray that meets nothing yields the origin, so with h = 0 the resting point h + (c - h) / 6
  // shrinks to c / 6.
  ASSERT_EQ(t.AimHit(), Vec3(0.0f));
  t.g.Frames(90);
  const Vec3 c = t.g.Scene().MainCamera()->Object().Position();
  EXPECT_LT(glm::distance(t.Tool()->Position(), c / 6.0f), 1e-3f);
}

struct NoDirectionCase {
  const char* name;
  Vec3 buriedFromHit;
};

class DigToolNoDirection : public ::testing::TestWithParam<NoDirectionCase> {};

TEST_P(DigToolNoDirection, KeepsTheLastGoodRotation) {
  ToolGame t;
  t.g.Frames(20);
  const platform::Quat good = t.Tools().WantedRotation();
  ASSERT_TRUE(platform::math::IsFinite(good));
  // The offset is taken from the current hit. All three rows have x = 0, even the one with height
  // and depth.
  t.buried->SetPosition(t.AimHit() + GetParam().buriedFromHit);
  for (int f = 0; f < 60; ++f) {
    t.g.Frame();
    ASSERT_TRUE(platform::math::IsFinite(t.Tool()->Rotation()));
  }
  // The absolute value is needed because q and -q are the same rotation. The bound allows about
  // 0.16 degrees.
  EXPECT_GT(std::abs(glm::dot(t.Tools().WantedRotation(), good)), 1.0f - 1e-6f);
  EXPECT_LT(AngleTo(t.Tool()->Rotation(), good), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Table, DigToolNoDirection,
                         ::testing::Values(NoDirectionCase{"zero", {0.0f, 0.0f, 0.0f}},
                                           NoDirectionCase{"only_depth", {0.0f, 0.0f, 2.0f}},
                                           NoDirectionCase{"vertical", {0.0f, 3.0f, 1.0f}}),
                         [](const auto& row) { return std::string(row.param.name); });
