// Static colliders under one parent share compound objects; membership follows the scene.
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

struct CompoundTest : PhysicsFixture {
  // A row of unit cubes along x under `parent`, at x = 0, 2, 4, ...
  std::vector<SceneObject*> Row(SceneObject* parent, int n, const std::string& prefix = "c") {
    std::vector<SceneObject*> out;
    for (int i = 0; i < n; ++i) {
      SceneObject* o = scene.CreateObject(prefix + std::to_string(i), parent);
      o->SetLocalPosition(Vec3(2.0f * static_cast<float>(i), 0, 0));
      o->AddComponent<BoxCollider>();
      out.push_back(o);
    }
    return out;
  }
  // Name of what a ray straight down onto local x of the row finds.
  std::string Down(float x, float z = 0.0f) { return HitName(Vec3(x, 5, z), Vec3(0, -1, 0)); }
};

TEST_F(CompoundTest, ABlockIsAFewBroadphaseEntries) {
  SceneObject* block = scene.CreateObject("block");
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y)
      for (int z = 0; z < 20; ++z) {
        SceneObject* o = scene.CreateObject("cube", block);
        o->SetLocalPosition(Vec3(x, y, z) * 0.3f);
        o->AddComponent<BoxCollider>()->SetSize(Vec3(0.3f));
      }
  const std::size_t entries = Physics().CollisionObjectCount();
  EXPECT_GE(entries, 1u);
  EXPECT_LE(entries, 8000u / 100u);
  // Spinning the block moves entries, it adds none.
  for (int i = 0; i < 5; ++i) {
    block->SetLocalRotation(math::Euler(0, 10.0f * static_cast<float>(i), 0));
    scene.RunFrame(kDt);
  }
  EXPECT_EQ(Physics().CollisionObjectCount(), entries);
}

TEST_F(CompoundTest, ChildIndexMapSurvivesRemovals) {
  SceneObject* parent = scene.CreateObject("parent");
  auto row = Row(parent, 10);
  // Removals in the middle and at both ends make Bullet move its last child into the gaps.
  scene.Destroy(row[2]);
  row[5]->SetActive(false);
  scene.Destroy(row[0]);
  scene.Destroy(row[9]);
  EXPECT_EQ(Down(0), "-");
  EXPECT_EQ(Down(4), "-");
  EXPECT_EQ(Down(10), "-");
  EXPECT_EQ(Down(18), "-");
  for (int i : {1, 3, 4, 6, 7, 8}) EXPECT_EQ(Down(2.0f * static_cast<float>(i)), "c" + std::to_string(i));
  // Moving a child that was swapped into a gap moves that child and no other.
  row[8]->SetLocalPosition(Vec3(16, 0, 5));
  row[7]->GetComponent<BoxCollider>()->SetSize(Vec3(1, 1, 3));
  EXPECT_EQ(Down(16), "-");
  EXPECT_EQ(Down(16, 5), "c8");
  EXPECT_EQ(Down(14, 1.2f), "c7");
  for (int i : {1, 3, 4, 6}) EXPECT_EQ(Down(2.0f * static_cast<float>(i)), "c" + std::to_string(i));
  row[5]->SetActive(true);
  EXPECT_EQ(Down(10), "c5");
  scene.RunFrame(kDt);
  EXPECT_EQ(Down(10), "c5");
}

TEST_F(CompoundTest, EmptiedCompoundsLeaveTheWorld) {
  SceneObject* a = scene.CreateObject("a");
  SceneObject* b = scene.CreateObject("b");
  Row(a, 3, "a");
  auto rowB = Row(b, 3, "b");
  b->SetLocalPosition(Vec3(0, 0, 10));
  const std::size_t both = Physics().CollisionObjectCount();
  for (auto* o : rowB) scene.Destroy(o);
  EXPECT_EQ(Physics().CollisionObjectCount(), both - 1);
  scene.Destroy(a);
  EXPECT_EQ(Physics().CollisionObjectCount(), 0u);
  EXPECT_EQ(Down(0), "-");
  scene.RunFrame(kDt);
  // The parent object can take colliders again after its group went away.
  Row(b, 1, "again");
  EXPECT_EQ(Down(0, 10), "again0");
}

TEST_F(CompoundTest, ReparentingMovesTheColliderToTheNewParentsCompound) {
  SceneObject* left = scene.CreateObject("left");
  SceneObject* right = scene.CreateObject("right");
  right->SetPosition(Vec3(0, 0, 20));
  auto row = Row(left, 3);
  row[1]->SetParent(right, false);  // keeps local (2,0,0): now at (2,0,20)
  EXPECT_EQ(Down(2), "-");
  EXPECT_EQ(Down(2, 20), "c1");
  row[2]->SetParent(right, true);  // keeps world (4,0,0)
  EXPECT_EQ(Down(4), "c2");
  // Now each follows its new parent only.
  left->SetPosition(Vec3(0, 0, -10));
  right->SetPosition(Vec3(0, 0, 30));
  EXPECT_EQ(Down(0, -10), "c0");
  EXPECT_EQ(Down(2, 30), "c1");
  EXPECT_EQ(Down(4, 10), "c2");
  EXPECT_EQ(Down(4), "-");
  // To the top level: its own static object, placed where it stands.
  row[0]->SetParent(nullptr, true);
  left->SetPosition(Vec3(0, 0, 50));
  EXPECT_EQ(Down(0, -10), "c0");
}

TEST_F(CompoundTest, ATriggerFlagChangeKeepsTheColliderInQueries) {
  SceneObject* parent = scene.CreateObject("parent");
  auto row = Row(parent, 4);
  for (auto* o : row) o->GetComponent<BoxCollider>()->SetTrigger(true);
  row[1]->GetComponent<BoxCollider>()->SetTrigger(false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Down(2.0f * static_cast<float>(i)), "c" + std::to_string(i));
  auto overlap = Physics().OverlapSphere(Vec3(3, 0, 0), 1.2f);
  ASSERT_EQ(overlap.size(), 2u);
  EXPECT_EQ(&overlap[0]->Object(), row[1]);
  EXPECT_EQ(&overlap[1]->Object(), row[2]);
}

TEST_F(CompoundTest, ARigidBodyTakesTheCubeOutOfTheCompound) {
  Box("ground", Vec3(0, -10.5f, 0), Vec3(100, 1, 100));
  SceneObject* parent = scene.CreateObject("parent");
  auto row = Row(parent, 3);
  Frames(5);
  row[1]->AddComponent<Rigidbody>();
  Frames(30);
  EXPECT_LT(row[1]->Position().y, -1.0f);  // falling
  EXPECT_EQ(Down(0), "c0");
  EXPECT_EQ(Down(4), "c2");
  auto hit = Physics().Raycast(Ray{Vec3(2, 5, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, row[1]);
  EXPECT_NEAR(hit->point.y, row[1]->Position().y + 0.5f, 0.05f);
  // Without its body it is a static child again, where it now stands.
  const float y = row[1]->Position().y;
  scene.Destroy(row[1]->GetComponent<Rigidbody>());
  Frames(30);
  EXPECT_FLOAT_EQ(row[1]->Position().y, y);
  parent->SetPosition(Vec3(0, 0, 7));
  hit = Physics().Raycast(Ray{Vec3(2, 5, 7), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, row[1]);
  EXPECT_NEAR(hit->point.y, y + 0.5f, 1e-3f);
}

TEST_F(CompoundTest, CollidersFollowASpinningParent) {
  SceneObject* spinner = scene.CreateObject("spinner");
  spinner->SetPosition(Vec3(1, 0, 1));
  SceneObject* arm = scene.CreateObject("arm", spinner);
  arm->SetLocalPosition(Vec3(3, 0, 0));
  arm->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f, 0.5f, 0.5f));
  SceneObject* nested = scene.CreateObject("nested", arm);  // a grandchild follows too
  nested->SetLocalPosition(Vec3(0, 2, 0));
  nested->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));
  for (int frame = 1; frame <= 12; ++frame) {
    spinner->SetLocalRotation(math::Euler(0, 7.5f * static_cast<float>(frame), 0));
    scene.RunFrame(kDt);
    const Vec3 expected = arm->Position();
    auto hit = Physics().Raycast(Ray{expected + Vec3(0, 5, 0), Vec3(0, -1, 0)});
    ASSERT_TRUE(hit) << "frame " << frame;
    EXPECT_EQ(hit->object, nested);  // first the grandchild above the arm
    auto low = Physics().Raycast(Ray{expected + Vec3(0, 1, 0), Vec3(0, -1, 0)});
    ASSERT_TRUE(low) << "frame " << frame;
    EXPECT_EQ(low->object, arm);
    EXPECT_NEAR(low->point.y, 0.25f, 1e-3f);
    // The box turns with its parent: its corner reaches out along the turned diagonal.
    const Vec3 corner = arm->LocalToWorld() * Vec4(0.24f, 0, 0.24f, 1);
    EXPECT_EQ(HitObject(Vec3(corner.x, 1, corner.z), Vec3(0, -1, 0), 2.0f), arm) << "frame " << frame;
  }
  // Scaling the parent scales the children's boxes and spacing.
  spinner->SetLocalScale(Vec3(2.0f));
  auto hit = Physics().Raycast(Ray{arm->Position() + Vec3(0, 1.5f, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, arm);
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
}

TEST_F(CompoundTest, WorldBoundsIncludeScaleAndRotation) {
  SceneObject* parent = scene.CreateObject("parent");
  parent->SetLocalScale(Vec3(2.0f));
  SceneObject* o = scene.CreateObject("o", parent);
  o->SetLocalPosition(Vec3(1, 0, 0));
  o->SetLocalRotation(math::Euler(0, 0, 90));
  auto* c = o->AddComponent<BoxCollider>();
  c->SetSize(Vec3(2, 1, 1));
  c->SetCenter(Vec3(0.5f, 0, 0));
  const Bounds b = c->WorldBounds();
  // Centre: parent scale 2 x (local (1,0,0) + rotated (0.5,0,0) -> (0,0.5,0)).
  EXPECT_NEAR(b.Center().x, 2.0f, 1e-4f);
  EXPECT_NEAR(b.Center().y, 1.0f, 1e-4f);
  EXPECT_NEAR(b.Size().x, 2.0f, 1e-4f);  // the long axis now points along y
  EXPECT_NEAR(b.Size().y, 4.0f, 1e-4f);
  EXPECT_NEAR(b.Size().z, 2.0f, 1e-4f);
  // The physics box agrees with the bounds.
  auto top = Physics().Raycast(Ray{Vec3(2, 10, 0), Vec3(0, -1, 0)});
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->point.y, b.max.y, 1e-3f);
  auto side = Physics().Raycast(Ray{Vec3(10, 1, 0), Vec3(-1, 0, 0)});
  ASSERT_TRUE(side);
  EXPECT_NEAR(side->point.x, b.max.x, 1e-3f);
}

}  // namespace
}  // namespace physics_test
