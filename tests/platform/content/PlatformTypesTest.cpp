/*
 * Instantiates fixture templates with the platform's component types registered, and checks type
 * lookup, the loaded fields and assets, and the state of a scene after a template that throws. The
 * content tests follow one order: fill the registry, build the Content on it, then fetch a
 * template and instantiate it into a Scene.
 */
#include <gtest/gtest.h>

#include "platform/content/ContentTestSupport.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

using namespace platform;

namespace {

TEST(PlatformTypesTest, RegistersThePhysicsRenderAndUiComponents) {
  ComponentRegistry registry;
  registry.RegisterPlatformTypes();
  for (const char* type : {"BoxCollider", "Rigidbody", "MeshRenderer", "Camera", "Light", "ParticlePlayer", "Canvas",
                           "RectTransform", "UiImage", "UiText", "UiButton"})
    EXPECT_NE(registry.Find(type), nullptr) << type;
  // An unregistered name gives null rather than an exception; Probe comes from the test support
  // and must be registered by hand, as the last test does.
  EXPECT_EQ(registry.Find("Probe"), nullptr);
}

TEST(PlatformTypesTest, ATemplateOfPlatformComponentsReadsTheirFieldsAndAssets) {
  ComponentRegistry registry;
  registry.RegisterPlatformTypes();
  Content content(contenttest::FixtureRoot(), "", registry);
  Scene scene;
  SceneObject* crate = content.Template("basic/crate.json")->Instantiate(scene);
  auto* mr = crate->GetComponent<MeshRenderer>();
  ASSERT_NE(mr, nullptr);
  // Compares addresses, not contents: asking for the same path again has to return the very mesh
  // the template assigned.
  EXPECT_EQ(mr->mesh.get(), content.GetMesh("basic/crate.voxels").get());
  EXPECT_EQ(mr->material.get(), content.GetMaterial("basic/red.material.json").get());
  EXPECT_EQ(mr->material->shading, Shading::Lit);
  auto* box = crate->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsTrigger());
  ASSERT_NE(crate->GetComponent<Rigidbody>(), nullptr);
  EXPECT_FLOAT_EQ(crate->GetComponent<Rigidbody>()->mass, 2.5f);
  EXPECT_EQ(scene.MainCamera(), crate->Child(0)->GetComponent<Camera>());
}

TEST(PlatformTypesTest, AFailedInstantiationOfCollidersAndBodiesLeavesAWorkingScene) {
  ComponentRegistry registry;
  registry.RegisterPlatformTypes();
  registry.Register<contenttest::Probe>("Probe");
  Content content(contenttest::FixtureRoot(), "", registry);
  Scene scene;
  EXPECT_THROW(content.Template("errors/colliders_bad_reference.json")->Instantiate(scene), ContentError);
  // Frames run before the emptiness checks, so anything the failed build left for later removal
  // has had time to go.
  for (int i = 0; i < 3; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(scene.Roots().empty());
  EXPECT_TRUE(scene.Objects().empty());
  // The same scene still builds good content.
  SceneObject* crate = content.Template("basic/crate.json")->Instantiate(scene);
  scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(scene.Roots().size(), 1u);
  EXPECT_NE(crate->GetComponent<BoxCollider>(), nullptr);
}

}  // namespace
