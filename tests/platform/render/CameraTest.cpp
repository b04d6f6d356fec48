#include <gtest/gtest.h>

#include "RenderTestSupport.h"

using namespace rendertest;

namespace {
struct CameraCase {
  Vec3 position;
  Vec3 euler;
  float fov;
  Vec2i screen;
};
const CameraCase kCameras[] = {
    {{0, 0, -5}, {0, 0, 0}, 60.0f, {720, 1280}},
    {{3, 4, -9}, {20, -15, 0}, 45.0f, {1280, 720}},
    {{-2, 1, 6}, {-10, 170, 5}, 75.0f, {64, 64}},
};
}  // namespace

TEST(CameraTest, ScreenPointAndRayThroughItAgree) {
  for (const CameraCase& c : kCameras) {
    Scene scene;
    scene.App().SetScreenSize(c.screen.x, c.screen.y);
    SceneObject* o = scene.CreateObject("camera");
    o->SetPosition(c.position);
    o->SetRotation(math::Euler(c.euler));
    auto* cam = o->AddComponent<Camera>();
    cam->fieldOfView = c.fov;
    for (Vec2 px : {Vec2(0, 0), Vec2(c.screen) * 0.5f, Vec2(c.screen.x * 0.9f, c.screen.y * 0.2f),
                    Vec2(c.screen.x * 0.1f, c.screen.y * 0.95f)}) {
      const Ray ray = cam->ScreenPointToRay(Vec3(px, 0.0f));
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
      for (float d : {1.0f, 7.5f, 40.0f}) {
        const Vec3 back = cam->WorldToScreenPoint(ray.PointAt(d));
        EXPECT_NEAR(back.x, px.x, 1e-2f);
        EXPECT_NEAR(back.y, px.y, 1e-2f);
        EXPECT_GT(back.z, 0.0f);
      }
    }
    // The centre of the screen looks straight ahead; a point behind reads negative depth.
    const Ray mid = cam->ScreenPointToRay(Vec3(Vec2(c.screen) * 0.5f, 0.0f));
    EXPECT_NEAR(glm::dot(mid.direction, o->Forward()), 1.0f, 1e-5f);
    EXPECT_LT(cam->WorldToScreenPoint(c.position - o->Forward() * 3.0f).z, 0.0f);
  }
}

TEST(CameraTest, ScreenPointsAreFromTheBottomLeftOfTheDrawnFrame) {
  // A cube put where the camera says a pixel is, is drawn at that pixel.
  OffscreenScene s;
  s.cameraObject->SetPosition(Vec3(1, 2, -6));
  s.cameraObject->SetRotation(math::Euler(10, -8, 0));
  for (Vec2 px : {Vec2(12, 10), Vec2(50, 44), Vec2(20, 55)}) {
    const Ray r = s.camera->ScreenPointToRay(Vec3(px, 0.0f));
    s.AddCube(r.PointAt(6.0f), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}), 0.25f);
  }
  const Frame f = s.Draw();
  for (Vec2 px : {Vec2(12, 10), Vec2(50, 44), Vec2(20, 55)})
    EXPECT_TRUE(IsNear(f.At(static_cast<int>(px.x), 63 - static_cast<int>(px.y)), 255, 0, 0))
        << "pixel " << px.x << ", " << px.y << " from the bottom left";
}

TEST(CameraTest, ProjectionFollowsTheScreenShape) {
  Scene scene;
  auto* cam = scene.CreateObject("camera")->AddComponent<Camera>();
  scene.App().SetScreenSize(720, 1280);
  EXPECT_NEAR(cam->Aspect(), 0.5625f, 1e-6f);
  // A point 45 degrees up and at the top edge of a 90 degree view.
  cam->fieldOfView = 90.0f;
  EXPECT_NEAR(cam->WorldToScreenPoint(Vec3(0, 1, 1)).y, 1280.0f, 1e-2f);
  scene.App().SetScreenSize(0, 0);  // no screen yet: no division by zero
  EXPECT_TRUE(math::IsFinite(cam->ScreenPointToRay(Vec3(0, 0, 0)).direction));
}

TEST(CameraTest, MainCameraIsTheFirstActiveOneMarkedMain) {
  Scene scene;
  EXPECT_EQ(scene.MainCamera(), nullptr);
  SceneObject* side = scene.CreateObject("side");
  side->AddComponent<Camera>()->isMain = false;
  EXPECT_EQ(scene.MainCamera(), nullptr);  // a camera not marked main is never the main one
  SceneObject* parked = scene.CreateObject("parked");
  SceneObject* first = scene.CreateObject("first", parked);
  Camera* firstCam = first->AddComponent<Camera>();
  SceneObject* second = scene.CreateObject("second");
  Camera* secondCam = second->AddComponent<Camera>();
  EXPECT_EQ(scene.MainCamera(), firstCam);
  parked->SetActive(false);  // inactive through its parent
  EXPECT_EQ(scene.MainCamera(), secondCam);
  parked->SetActive(true);
  scene.Destroy(first);  // gone at once, before the memory is freed
  EXPECT_EQ(scene.MainCamera(), secondCam);
  scene.Destroy(second);
  EXPECT_EQ(scene.MainCamera(), nullptr);
}
