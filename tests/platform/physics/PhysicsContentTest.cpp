// Colliders fitted to meshes, and the physics components as content describes them.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "PhysicsTestSupport.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace physics_test {
namespace {

// Corner i takes its x, y and z from bits 0, 1 and 2 of the index: i = 5 (binary 101) gives max.x,
// min.y, max.z.
std::shared_ptr<Mesh> BoxMesh(const Vec3& min, const Vec3& max) {
  std::vector<MeshVertex> v;
  for (int i = 0; i < 8; ++i) {
    MeshVertex m{};
    m.position = Vec3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    v.push_back(m);
  }
  // The two triangles use corners 0 to 3 alone, which all lie at min.z. The depths the fit tests
  // expect therefore have to come from the vertices, not from the indexed triangles.
  return std::make_shared<Mesh>("box", v, std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2});
}

struct FitTest : PhysicsFixture {};

TEST_F(FitTest, AColliderAddedToAModelledObjectFitsTheMesh) {
  struct Case {
    Vec3 min, max;
    Vec3 size, center;
  };
  // A flat axis gets size 1 and keeps its own centre: y from 0 to 0 becomes a box from -0.5 to
  // 0.5. The last case, a single point, becomes a unit cube around that point.
  const Case cases[] = {
      {Vec3(-1, 0, -0.5f), Vec3(1, 3, 0.5f), Vec3(2, 3, 1), Vec3(0, 1.5f, 0)},
      {Vec3(0, 0, 0), Vec3(2, 0, 4), Vec3(2, 1, 4), Vec3(1, 0, 2)},  // flat: never a zero size
      {Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)},
  };
  for (const auto& c : cases) {
    SceneObject* o = scene.CreateObject("model");
    // The mesh has to be set before the collider is added. The size is read straight after
    // AddComponent with no frame run between, so the fit happens during that call.
    o->AddComponent<MeshRenderer>()->mesh = BoxMesh(c.min, c.max);
    auto* box = o->AddComponent<BoxCollider>();
    EXPECT_EQ(box->Size(), c.size);
    EXPECT_EQ(box->Center(), c.center);
  }
  // Without a mesh, or with a size of its own, nothing is fitted.
  SceneObject* bare = scene.CreateObject("bare");
  bare->AddComponent<MeshRenderer>();
  EXPECT_EQ(bare->AddComponent<BoxCollider>()->Size(), Vec3(1.0f));
}

// The fit is in local space and the object's scale applies once on top. The mesh gives height 4
// and centre 2, scale 0.5 makes them 2 and 1, so the top face is at y = 2.
TEST_F(FitTest, TheFittedBoxIsWhatQueriesSee) {
  SceneObject* o = scene.CreateObject("model");
  o->SetPosition(Vec3(0, 0, 10));
  o->SetLocalScale(Vec3(0.5f));
  o->AddComponent<MeshRenderer>()->mesh = BoxMesh(Vec3(-1, 0, -1), Vec3(1, 4, 1));
  o->AddComponent<BoxCollider>();
  auto hit = Physics().Raycast(Ray{Vec3(0, 10, 10), Vec3(0, -1, 0)});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 2.0f, 1e-3f);
  const Bounds b = o->GetComponent<BoxCollider>()->WorldBounds();
  EXPECT_NEAR(b.min.y, 0.0f, 1e-5f);
  EXPECT_NEAR(b.max.y, 2.0f, 1e-5f);
  EXPECT_NEAR(b.Size().x, 1.0f, 1e-5f);
}

// The registry is declared before the content built with it, so it is destroyed after it. The
// unique_ptr lets that construction wait until the types are registered.
struct ContentCase : PhysicsFixture {
  ComponentRegistry registry;
  std::unique_ptr<Content> content;
  ContentCase() {
    registry.RegisterPlatformTypes();
    content = std::make_unique<Content>(std::string(UNEARTH_SOURCE_DIR) + "/tests/platform/physics", "", registry);
  }
  // The array is placed under "components", which is why the error paths below start with
  // /components and an index. The name "thing.json" is what a ContentError is expected to report
  // as its file.
  SceneObject* Build(const nlohmann::json& components) {
    nlohmann::json root = {{"name", "thing"}, {"components", components}};
    ObjectTemplate t(*content, "thing.json", root);
    return t.Instantiate(scene);
  }
};

TEST_F(ContentCase, FieldsComeFromContent) {
  SceneObject* o = Build(nlohmann::json::parse(R"([
      {"type": "BoxCollider", "size": [2, 0.5, 3], "center": [0, 1, 0], "isTrigger": true},
      {"type": "Rigidbody", "mass": 2.5, "useGravity": false}])"));
  auto* box = o->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Size(), Vec3(2, 0.5f, 3));
  EXPECT_EQ(box->Center(), Vec3(0, 1, 0));
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_TRUE(box->Enabled());
  auto* rb = o->GetComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_FLOAT_EQ(rb->mass, 2.5f);
  EXPECT_FALSE(rb->useGravity);
  EXPECT_EQ(Physics().RigidbodyCount(), 1u);
  // A collider switched off in content is in no query until switched on.
  SceneObject* off = Build(nlohmann::json::parse(R"([{"type": "BoxCollider", "enabled": false}])"));
  off->SetPosition(Vec3(0, 0, 5));
  EXPECT_FALSE(off->GetComponent<BoxCollider>()->Enabled());
  // The first object cannot block this ray: its box is 0.5 high around y = 1, so it starts at y =
  // 0.75, above the ray at y = 0.
  EXPECT_FALSE(Physics().Raycast(Ray{Vec3(0.0f), Vec3(0, 0, 1)}));
  off->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_TRUE(Physics().Raycast(Ray{Vec3(0.0f), Vec3(0, 0, 1)}));
  // A content Rigidbody alone brings its collider.
  SceneObject* lone = Build(nlohmann::json::parse(R"([{"type": "Rigidbody"}])"));
  EXPECT_NE(lone->GetComponent<BoxCollider>(), nullptr);
  // The object with the switched-off collider has no Rigidbody, so the count is the first object
  // plus this one.
  EXPECT_EQ(Physics().RigidbodyCount(), 2u);
}

TEST_F(ContentCase, BadFieldsNameTheFileAndTheField) {
  struct Case {
    const char* components;
    const char* path;
  };
  // Each entry has one bad field. The mass case puts a valid collider first, so its path must
  // carry index 1, the component's place in the array.
  const Case cases[] = {
      {R"([{"type": "BoxCollider", "size": [1, -1, 1]}])", "/components/0/size"},
      {R"([{"type": "BoxCollider", "size": "big"}])", "/components/0/size"},
      {R"([{"type": "BoxCollider", "isTrigger": 3}])", "/components/0/isTrigger"},
      {R"([{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 0}])", "/components/1/mass"},
      {R"([{"type": "Rigidbody", "useGravity": "yes"}])", "/components/0/useGravity"},
      {R"([{"type": "BoxCollider", "center": [0, 1]}])", "/components/0/center"},
      {R"([{"type": "BoxCollider", "enabled": "no"}])", "/components/0/enabled"},
  };
  for (const auto& c : cases) {
    try {
      Build(nlohmann::json::parse(c.components));
      // Reached only when Build returns without throwing. An exception of another type is not
      // caught here and fails the test, skipping the remaining cases.
      ADD_FAILURE() << "accepted " << c.components;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "thing.json") << c.components;
      // A substring match, so a longer path that points at one element, such as
      // /components/0/size/1, passes too.
      EXPECT_NE(e.JsonPath().find(c.path), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace physics_test
