// The render components as content authors write them: fields read into the component,
// bad values refused with the file and the field named.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/ParticlePlayer.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Each test writes small JSON files into its own folder and loads them through the real registry
// and Content, so parsing, checking and instantiating are all exercised together.
class RenderContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per case: ctest runs cases side by side.
    root_ = fs::path(UNEARTH_BINARY_DIR) / "test-home" / "render-content" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left, so a test reads only the files it wrote itself.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The platform types have to be registered before a template is loaded, or names such as
    // "Camera" would mean nothing to the registry.
    registry_.RegisterPlatformTypes();
    content_ = std::make_unique<Content>(root_, "", registry_);
  }
  // A template of one object with one component of the given JSON, instantiated.
  SceneObject* Build(const std::string& file, const std::string& component) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Template reads it. Callers use a new file name for each component, which also lets an error
    // be traced to its case.
    std::ofstream(root_ / file) << R"({"name": "Thing", "components": [)" << component << "]}";
    return content_->Template(file)->Instantiate(scene_);
  }
  // Text without an error is "no error", which holds neither a file name nor a field name, so a
  // bad value that gets accepted fails both searches in the test. Only ContentError is caught;
  // another exception type fails the test by itself.
  std::string ErrorOf(const std::string& file, const std::string& component) {
    try {
      Build(file, component);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "no error";
  }

  fs::path root_;
  // Declared before content_, which is built with a reference to it, so it is also destroyed after
  // it.
  ComponentRegistry registry_;
  std::unique_ptr<Content> content_;
  Scene scene_;
};

}  // namespace

TEST_F(RenderContentTest, CameraLightAndParticleFieldsAreRead) {
  auto* cam = Build("cam.json", R"({"type": "Camera", "fieldOfView": 45, "near": 0.5, "far": 80,
                                    "background": [10, 20, 30, 255], "backgroundBottom": "#c86432",
                                    "cullingMask": 5})")
                  ->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
  EXPECT_FLOAT_EQ(cam->nearClip, 0.5f);
  EXPECT_FLOAT_EQ(cam->farClip, 80.0f);
  EXPECT_EQ(cam->background, (Rgba8{10, 20, 30, 255}));
  // The JSON has no switch for the gradient: giving backgroundBottom is enough to turn it on.
  EXPECT_TRUE(cam->gradientBackground);
  // Hex pairs c8, 64 and 32 are 200, 100 and 50; a colour of six digits gets alpha 255.
  EXPECT_EQ(cam->backgroundBottom, (Rgba8{200, 100, 50, 255}));
  // The mask is read as raw bits: 5 is binary 101, layers 0 and 2.
  EXPECT_EQ(cam->cullingMask, 5u);

  auto* spot = Build("spot.json", R"({"type": "Light", "lightType": "spot", "spotAngle": 30, "range": 6,
                                      "intensity": 1.5, "color": "#ff8000"})")
                   ->GetComponent<Light>();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->type, LightType::Spot);
  EXPECT_FLOAT_EQ(spot->spotAngle, 30.0f);
  EXPECT_FLOAT_EQ(spot->range, 6.0f);
  EXPECT_EQ(spot->color, (Rgba8{255, 128, 0, 255}));
  // A light without a kind is the sun.
  EXPECT_EQ(Build("sun.json", R"({"type": "Light"})")->GetComponent<Light>()->type, LightType::Directional);

  auto* fx = Build("fx.json", R"({"type": "ParticlePlayer", "count": 12, "bursts": 3, "gravity": 9,
                                  "palette": ["#ff0000", "#00ff0080"], "worldSpace": true, "seed": 7})")
                 ->GetComponent<ParticlePlayer>();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->count, 12);
  EXPECT_EQ(fx->bursts, 3);
  EXPECT_FLOAT_EQ(fx->gravity, 9.0f);
  ASSERT_EQ(fx->palette.size(), 2u);
  // The fourth pair is alpha, 80 in hex being 128.
  EXPECT_EQ(fx->palette[1], (Rgba8{0, 255, 0, 128}));
  EXPECT_TRUE(fx->worldSpace);
  EXPECT_EQ(fx->seed, 7u);
}

TEST_F(RenderContentTest, BadValuesNameTheFileAndTheField) {
  // Each component breaks one rule, and the field is the name its error must contain. Where two
  // fields contradict each other, as in near 5 with far 2 or lifetimeMin 2 with lifetimeMax 1, the
  // upper one is named.
  struct Case {
    const char* component;
    const char* field;
  } cases[] = {
      {R"({"type": "Camera", "fieldOfView": 0})", "fieldOfView"},
      {R"({"type": "Camera", "near": 5, "far": 2})", "far"},
      {R"({"type": "Light", "lightType": "laser"})", "lightType"},
      {R"({"type": "Light", "range": -1})", "range"},
      {R"({"type": "Light", "spotAngle": 200})", "spotAngle"},
      {R"({"type": "ParticlePlayer", "count": 1000000})", "count"},
      {R"({"type": "ParticlePlayer", "palette": ["red"]})", "palette"},
      {R"({"type": "ParticlePlayer", "lifetimeMin": 2, "lifetimeMax": 1})", "lifetimeMax"},
      {R"({"type": "ParticlePlayer", "speedMin": 3, "speedMax": 1})", "speedMax"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // A numbered name per case, bad0.json, bad1.json and so on, so the error has to name the file
    // at fault and not an earlier one.
    const std::string file = "bad" + std::to_string(i++) + ".json";
    const std::string error = ErrorOf(file, c.component);
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}
