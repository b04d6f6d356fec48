// The physics side of digging a spinning block: dug cubes leave the block with a push,
// loosened cubes fall straight down from under the spinning parent, parked cubes vanish.
#include <vector>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

constexpr int kSide = 5;
constexpr float kCube = 0.3f;
constexpr int kSoil = 8;

struct DigTest : PhysicsFixture {
  SceneObject* block = nullptr;
  SceneObject* trash = nullptr;
  std::vector<SceneObject*> cubes;
  float angle = 0.0f;

  void SetUp() override {
    Box("ground", Vec3(0, -0.5f, 0), Vec3(100, 1, 100));
    trash = scene.CreateObject("trash");
    block = scene.CreateObject("block");
    block->SetPosition(Vec3(0, 1, 0));
    for (int x = 0; x < kSide; ++x)
      for (int y = 0; y < kSide; ++y)
        for (int z = 0; z < kSide; ++z) {
          SceneObject* c = scene.CreateObject("cube", block);
          c->SetPosition(block->Position() + (Vec3(x, y, z) - Vec3(kSide - 1) * 0.5f) * kCube);
          c->SetLayer(kSoil);
          auto* box = c->AddComponent<BoxCollider>();
          box->SetSize(Vec3(kCube));
          box->SetTrigger(true);
          cubes.push_back(c);
        }
  }
  SceneObject* At(int x, int y, int z) { return cubes[static_cast<std::size_t>((x * kSide + y) * kSide + z)]; }
  void SpinFrames(int n) {
    for (int i = 0; i < n; ++i) {
      angle += 3.0f;
      block->SetLocalRotation(math::Euler(0, angle, 0));
      scene.RunFrame(kDt);
    }
  }
  std::size_t SoilAround(const Vec3& p, float r) {
    std::size_t n = 0;
    for (auto* c : Physics().OverlapSphere(p, r))
      if (c->Object().Layer() == kSoil) ++n;
    return n;
  }
};

TEST_F(DigTest, ADugCubeFliesOffAndAParkedOneIsGone) {
  SpinFrames(3);
  SceneObject* dug = At(4, 2, 2);  // on a side face
  const Vec3 from = dug->Position();
  const Vec3 push = glm::normalize(from - block->Position()) * 8.0f;
  dug->GetComponent<BoxCollider>()->SetTrigger(false);
  dug->SetParent(trash, true);
  dug->AddComponent<Rigidbody>();
  dug->SetLocalRotation(math::Euler(40, 100, 250));
  dug->GetComponent<Rigidbody>()->AddImpulse(push);
  SpinFrames(20);
  const Vec3 travelled = dug->Position() - from;
  EXPECT_GT(glm::dot(travelled, glm::normalize(push)), 2.0f);
  EXPECT_EQ(Physics().RigidbodyCount(), 1u);
  // The block keeps every other cube, in its spun place.
  EXPECT_EQ(SoilAround(block->Position(), 1.5f), cubes.size() - 1);
  EXPECT_EQ(SoilAround(block->Position(), 20.0f), cubes.size());  // the flying one too
  for (auto* c : {At(0, 0, 0), At(2, 4, 1), At(3, 2, 2)}) {
    auto hits = Physics().OverlapSphere(c->Position(), 0.01f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(&hits[0]->Object(), c);
  }
  // Parking: it goes under the trash box, inactive, and out of every query.
  dug->SetActive(false);
  EXPECT_EQ(Physics().RigidbodyCount(), 0u);
  EXPECT_EQ(SoilAround(block->Position(), 20.0f), cubes.size() - 1);
}

TEST_F(DigTest, ALooseCubeFallsStraightDownFromUnderTheSpinningParent) {
  SpinFrames(2);
  SceneObject* loose = At(1, 0, 3);  // bottom layer, 0.4 above the ground
  loose->GetComponent<BoxCollider>()->SetTrigger(false);
  loose->AddComponent<Rigidbody>();
  SpinFrames(1);
  const Vec3 start = loose->Position();
  SpinFrames(120);
  EXPECT_EQ(loose->Parent(), block);
  EXPECT_NEAR(loose->Position().x, start.x, 0.02f);
  EXPECT_NEAR(loose->Position().z, start.z, 0.02f);
  EXPECT_NEAR(loose->Position().y, kCube * 0.5f, 0.02f);  // resting on the ground
  // The rest of the block stays where the spin put it, and a ray down finds the cube.
  auto hit = Physics().Raycast(Ray{loose->Position() + Vec3(0, 0.5f, 0), Vec3(0, -1, 0)}, 1.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, loose);
}

}  // namespace
}  // namespace physics_test
