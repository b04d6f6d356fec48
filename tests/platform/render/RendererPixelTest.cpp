#include <cmath>

#include "RenderTestSupport.h"
#include "platform/render/GlContext.h"
#include "platform/render/Light.h"

using namespace rendertest;

namespace {
constexpr int kBgR = 20, kBgG = 40, kBgB = 200;

bool IsBackground(const Pixel& p) { return Near(p, kBgR, kBgG, kBgB); }

Light* AddLight(OffscreenScene& s, LightType type, const Vec3& at, const Vec3& direction) {
  SceneObject* o = s.scene->CreateObject("light");
  o->SetPosition(at);
  o->SetRotation(math::LookRotation(direction));
  auto* l = o->AddComponent<Light>();
  l->type = type;
  return l;
}

std::shared_ptr<Material> Shaded(Rgba8 c, Shading shading) {
  auto m = OffscreenScene::Unlit(c);
  m->shading = shading;
  return m;
}

// Mean brightness of a small square of the frame around (x, y from the top).
float Brightness(const Frame& f, int x, int y) {
  float sum = 0;
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const Pixel p = f.At(x + dx, y + dy);
      sum += static_cast<float>(p.r + p.g + p.b) / 3.0f;
      ++n;
    }
  return sum / static_cast<float>(n);
}
}  // namespace

TEST(RendererPixelTest, RedUnlitCubeCoversTheCentreAndNotTheCorners) {
  OffscreenScene s;
  s.AddCube(Vec3(0), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}));
  const Frame f = s.Draw();
  ASSERT_EQ(f.width, 64);
  ASSERT_EQ(f.height, 64);
  EXPECT_TRUE(IsNear(f.At(32, 32), 255, 0, 0));
  for (auto [x, y] : {std::pair{1, 1}, {62, 1}, {1, 62}, {62, 62}}) EXPECT_TRUE(IsNear(f.At(x, y), kBgR, kBgG, kBgB));
}

TEST(RendererPixelTest, PicturesComeOutRightWayUpAndNotMirrored) {
  // World up is the top of the picture, world right (+x, camera looking along +z) its right.
  struct Case {
    Vec3 at;
    int x, y;  // where it must show, from the top left
  } cases[] = {{{0, 1.2f, 0}, 32, 16}, {{0, -1.2f, 0}, 32, 48}, {{1.2f, 0, 0}, 48, 32}, {{-1.2f, 0, 0}, 16, 32}};
  for (const Case& c : cases) {
    OffscreenScene s;
    s.AddCube(c.at, OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}), 0.8f);
    const Frame f = s.Draw();
    EXPECT_TRUE(IsNear(f.At(c.x, c.y), 255, 0, 0)) << "cube at " << c.at.x << ", " << c.at.y;
    EXPECT_TRUE(IsBackground(f.At(64 - c.x, 64 - c.y))) << "mirror of the cube at " << c.at.x << ", " << c.at.y;
  }
}

TEST(RendererPixelTest, CulledObjectsCostNoInstances) {
  OffscreenScene s;
  auto red = OffscreenScene::Unlit(Rgba8{255, 0, 0, 255});
  s.AddCube(Vec3(0), red, 0.5f);
  // Behind the camera, past the far plane, far off each side: none can be seen.
  const Vec3 hidden[] = {{0, 0, -10}, {0, 0, 2000}, {40, 0, 0}, {-40, 0, 0}, {0, 40, 0}, {0, -40, 0}};
  for (const Vec3& p : hidden) s.AddCube(p, red);
  // Straddling the left edge of the view: partly seen, so drawn.
  s.AddCube(Vec3(-3.1f, 0, 0), red);
  const Frame f = s.Draw();
  const auto& st = s.renderer->LastStats();
  EXPECT_EQ(st.instances, 2);
  EXPECT_EQ(st.culled, 6);
  EXPECT_TRUE(IsNear(f.At(0, 32), 255, 0, 0));
}

TEST(RendererPixelTest, CubesSharingMeshAndMaterialAreOneInstancedDraw) {
  for (int n : {1, 50, 3000}) {
    OffscreenScene s;
    auto red = OffscreenScene::Unlit(Rgba8{255, 0, 0, 255});
    auto green = OffscreenScene::Unlit(Rgba8{0, 255, 0, 255});
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
    for (int i = 0; i < n; ++i) {
      const Vec3 p(i % side, (i / side) % side, i / (side * side));
      s.AddCube((p - Vec3(side - 1) * 0.5f) * (2.0f / static_cast<float>(side)), i % 2 ? green : red,
                1.5f / static_cast<float>(side));
    }
    s.Draw();
    const auto& st = s.renderer->LastStats();
    EXPECT_EQ(st.instances, n);
    EXPECT_EQ(st.batches, n == 1 ? 1 : 2) << n << " cubes";
    EXPECT_EQ(st.drawCalls, st.batches) << n << " cubes";
  }
}

TEST(RendererPixelTest, WhatIsSwitchedOffDrawsNothing) {
  enum class Off { Renderer, Object, Layer, NoMaterial };
  for (Off off : {Off::Renderer, Off::Object, Off::Layer, Off::NoMaterial}) {
    OffscreenScene s;
    MeshRenderer* r = s.AddCube(Vec3(0), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}));
    switch (off) {
      case Off::Renderer: r->SetEnabled(false); break;
      case Off::Object: r->Object().SetActive(false); break;
      case Off::Layer:
        r->Object().SetLayer(5);
        s.camera->cullingMask = ~(1u << 5);
        break;
      case Off::NoMaterial: r->SetMaterial(nullptr); break;
    }
    const Frame f = s.Draw();
    EXPECT_TRUE(IsBackground(f.At(32, 32))) << static_cast<int>(off);
    EXPECT_EQ(s.renderer->LastStats().instances, 0) << static_cast<int>(off);
    EXPECT_EQ(s.renderer->LastStats().drawCalls, 0) << static_cast<int>(off);
  }
}

TEST(RendererPixelTest, TintMultipliesTheMaterialColour) {
  OffscreenScene s;
  MeshRenderer* r = s.AddCube(Vec3(0), OffscreenScene::Unlit(Rgba8{255, 255, 255, 255}));
  r->tint = Vec4(1.0f, 0.5f, 0.0f, 1.0f);
  EXPECT_TRUE(IsNear(s.Draw().At(32, 32), 255, 128, 0));
}

TEST(RendererPixelTest, FaceTowardTheLightIsBrighterThanTheFaceAway) {
  for (Shading shading : {Shading::Lit, Shading::Toon}) {
    OffscreenScene s;
    // Seen from the front-left and above: left, front and top faces show.
    s.cameraObject->SetPosition(Vec3(-3.0f, 3.0f, -4.0f));
    s.cameraObject->SetRotation(math::LookRotation(-s.cameraObject->Position()));
    s.AddCube(Vec3(0), Shaded(Rgba8{200, 200, 200, 255}, shading), 2.0f);
    AddLight(s, LightType::Directional, Vec3(0), Vec3(1.0f, 0.0f, 0.0f))->shadows = false;  // shines from -x
    const Frame lit = s.Draw();
    const Camera& cam = *s.camera;
    // Centres of the left (-x) face, lit, and the front (-z) face, side-on to the light.
    const Vec3 left = cam.WorldToScreenPoint(Vec3(-1.0f, 0.0f, 0.0f));
    const Vec3 front = cam.WorldToScreenPoint(Vec3(0.0f, 0.0f, -1.0f));
    const float bl = Brightness(lit, static_cast<int>(left.x), 63 - static_cast<int>(left.y));
    const float bf = Brightness(lit, static_cast<int>(front.x), 63 - static_cast<int>(front.y));
    EXPECT_GT(bl, bf + 30.0f) << "shading " << static_cast<int>(shading);
  }
}

TEST(RendererPixelTest, WithoutAnySunFacesStillDifferAndASwitchedOffSunGivesNone) {
  for (bool sunOff : {false, true}) {
    OffscreenScene s;
    // Seen from the front-right: the right side turns away from the default sun.
    s.cameraObject->SetPosition(Vec3(3.0f, 3.0f, -4.0f));
    s.cameraObject->SetRotation(math::LookRotation(-s.cameraObject->Position()));
    s.AddCube(Vec3(0), Shaded(Rgba8{200, 200, 200, 255}, Shading::Toon), 2.0f);
    if (sunOff) AddLight(s, LightType::Directional, Vec3(0), Vec3(0, -1, 0))->Object().SetActive(false);
    const Frame f = s.Draw();
    const Vec3 right = s.camera->WorldToScreenPoint(Vec3(1.0f, 0.0f, 0.0f));
    const Vec3 front = s.camera->WorldToScreenPoint(Vec3(0.0f, 0.0f, -1.0f));
    const float br = Brightness(f, static_cast<int>(right.x), 63 - static_cast<int>(right.y));
    const float bf = Brightness(f, static_cast<int>(front.x), 63 - static_cast<int>(front.y));
    if (sunOff)
      EXPECT_NEAR(br, bf, 8.0f);  // the sky alone lights both sides alike
    else
      EXPECT_GT(bf, br + 40.0f);
  }
}

TEST(RendererPixelTest, SpotLightBrightensInsideItsConeOnly) {
  for (Shading shading : {Shading::Lit, Shading::Toon}) {
    OffscreenScene s;
    // A wall facing the camera, the spot shining straight at its left half.
    s.AddCube(Vec3(0, 0, 1.0f), Shaded(Rgba8{200, 200, 200, 255}, shading), 1.0f)->Object().SetLocalScale(
        Vec3(8.0f, 8.0f, 0.2f));
    // The sun is there but off: only the spot and the sky light the wall.
    AddLight(s, LightType::Directional, Vec3(0), Vec3(0, -1, 0))->Object().SetActive(false);
    Light* spot = AddLight(s, LightType::Spot, Vec3(-1.2f, 0, -1.0f), Vec3(0, 0, 1));
    spot->spotAngle = 30.0f;
    spot->range = 10.0f;
    spot->intensity = 2.0f;
    const Frame f = s.Draw();
    const Vec3 inCone = s.camera->WorldToScreenPoint(Vec3(-1.2f, 0, 0.9f));
    const Vec3 outside = s.camera->WorldToScreenPoint(Vec3(1.5f, 0, 0.9f));
    const float bi = Brightness(f, static_cast<int>(inCone.x), 63 - static_cast<int>(inCone.y));
    const float bo = Brightness(f, static_cast<int>(outside.x), 63 - static_cast<int>(outside.y));
    EXPECT_GT(bi, bo + 40.0f) << "shading " << static_cast<int>(shading);
  }
}

TEST(RendererPixelTest, DirectionalLightCastsShadowsOnTheGround) {
  for (Shading shading : {Shading::Lit, Shading::Toon}) {
    float openWith = -1.0f, openWithout = -1.0f;
    for (bool shadows : {true, false}) {
      OffscreenScene s;
      s.cameraObject->SetPosition(Vec3(0, 6, 0));
      s.cameraObject->SetRotation(math::LookRotation(Vec3(0, -1, 0), Vec3(0, 0, 1)));
      // Ground below, a small block over its left part; the light slants down to +x, so
      // the block's shadow falls beside it, where the camera sees the ground.
      s.AddCube(Vec3(0, -1, 0), Shaded(Rgba8{150, 150, 150, 255}, shading))->Object().SetLocalScale(
          Vec3(10.0f, 0.2f, 10.0f));
      s.AddCube(Vec3(-1.0f, 0.5f, 0), Shaded(Rgba8{150, 150, 150, 255}, shading), 0.8f);
      Light* sun = AddLight(s, LightType::Directional, Vec3(0), Vec3(1.0f, -1.0f, 0.0f));
      sun->shadows = shadows;
      const Frame f = s.Draw();
      const Vec3 shaded = s.camera->WorldToScreenPoint(Vec3(0.4f, -0.9f, 0.0f));
      const Vec3 open = s.camera->WorldToScreenPoint(Vec3(0.4f, -0.9f, 2.0f));
      const float bs = Brightness(f, static_cast<int>(shaded.x), 63 - static_cast<int>(shaded.y));
      const float bo = Brightness(f, static_cast<int>(open.x), 63 - static_cast<int>(open.y));
      (shadows ? openWith : openWithout) = bo;
      const int shadingCase = static_cast<int>(shading);
      if (shadows) {
        EXPECT_LT(bs, bo - 30.0f) << "shading " << shadingCase;
        EXPECT_GT(s.renderer->LastStats().shadowCasters, 0);
      } else {
        EXPECT_NEAR(bs, bo, 4.0f);
        EXPECT_EQ(s.renderer->LastStats().shadowCasters, 0);
      }
    }
    // Lit ground out of every shadow looks the same with shadows on: no self-shadowing.
    EXPECT_NEAR(openWith, openWithout, 4.0f);
  }
}

TEST(RendererPixelTest, GradientBackgroundRunsFromTopToBottomColour) {
  OffscreenScene s;
  s.camera->gradientBackground = true;
  s.camera->background = Rgba8{250, 20, 20, 255};
  s.camera->backgroundBottom = Rgba8{20, 20, 250, 255};
  const Frame f = s.Draw();
  EXPECT_TRUE(IsNear(f.At(32, 0), 250, 20, 20, 16));
  EXPECT_TRUE(IsNear(f.At(32, 63), 20, 20, 250, 16));
  EXPECT_TRUE(IsNear(f.At(32, 32), 135, 20, 135, 20));
}

TEST(RendererPixelTest, TransparentMaterialBlendsOverWhatIsBehind) {
  OffscreenScene s;
  auto glass = OffscreenScene::Unlit(Rgba8{255, 0, 0, 128});
  glass->transparent = true;
  s.AddCube(Vec3(0, 0, 0), glass, 1.0f);
  // An opaque green cube behind it, drawn first whatever the order of creation.
  s.AddCube(Vec3(0, 0, 3.0f), OffscreenScene::Unlit(Rgba8{0, 255, 0, 255}), 3.0f);
  const Frame f = s.Draw();
  EXPECT_TRUE(IsNear(f.At(32, 32), 128, 127, 0, 16));
}

TEST(RendererPixelTest, FrameWithoutCameraIsBlackAndDoesNotThrow) {
  OffscreenScene s;
  s.AddCube(Vec3(0), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}));
  s.cameraObject->SetActive(false);
  const Frame f = s.Draw();
  EXPECT_TRUE(IsNear(f.At(32, 32), 0, 0, 0, 2));
}

TEST(MeshRendererTest, WorldBoundsFollowPlacementScaleAndRotation) {
  Scene scene;
  SceneObject* parent = scene.CreateObject("parent");
  parent->SetPosition(Vec3(10, 0, 0));
  parent->SetLocalScale(Vec3(2.0f));
  SceneObject* o = scene.CreateObject("cube", parent);
  o->SetLocalPosition(Vec3(0, 1, 0));
  o->SetLocalRotation(math::Euler(0, 45, 0));
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Cube();
  const Bounds b = r->WorldBounds();
  const float half = std::sqrt(2.0f);  // a unit cube turned 45 degrees, doubled
  EXPECT_NEAR(b.min.x, 10.0f - half, 1e-4f);
  EXPECT_NEAR(b.max.x, 10.0f + half, 1e-4f);
  EXPECT_NEAR(b.min.y, 1.0f, 1e-4f);
  EXPECT_NEAR(b.max.y, 3.0f, 1e-4f);
  EXPECT_NEAR(b.max.z, half, 1e-4f);
  Bounds local;
  ASSERT_TRUE(r->LocalMeshBounds(local));
  EXPECT_EQ(local.max, Vec3(0.5f));
  r->mesh = nullptr;
  EXPECT_FALSE(r->LocalMeshBounds(local));
}

TEST(RendererPixelTest, RendererOutlivingItsDisplayDrawsWithTheNextOne) {
  Renderer renderer;
  auto red = OffscreenScene::Unlit(Rgba8{255, 0, 0, 255});
  for (int round = 0; round < 2; ++round) {
    OffscreenScene s;
    s.AddCube(Vec3(0), red);
    s.display->BeginFrame();
    renderer.Render(*s.scene, s.display->DrawableSize());
    Frame f;
    ASSERT_TRUE(s.display->ReadPixels(f.rgba, f.width, f.height));
    EXPECT_TRUE(IsNear(f.At(32, 32), 255, 0, 0)) << "round " << round;
    EXPECT_TRUE(IsBackground(f.At(2, 2))) << "round " << round;
  }
}

// The world overlay runs between the opaque and the transparent pass, sees the camera's
// view, and a GL error it makes is reported against it (in builds that check).
TEST(RendererPixelTest, WorldOverlayRunsAfterTheOpaquePassAndItsGlErrorsAreReported) {
  OffscreenScene s;
  s.AddCube(Vec3(0), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}));
  int calls = 0;
  Mat4 seen(0.0f);
  const auto overlay = [&](const Mat4& viewProj) {
    ++calls;
    seen = viewProj;
    // The opaque cube is already in the target: the overlay draws over it.
    EXPECT_EQ(s.renderer->LastStats().batches, 1);
    glEnable(0x1234);  // not a capability: GL_INVALID_ENUM
  };
  s.display->BeginFrame();
  s.renderer->Render(*s.scene, s.display->DrawableSize(), overlay);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, s.camera->ProjectionMatrix(1.0f) * s.camera->ViewMatrix());
#if defined(UNEARTH_GL_CHECKS)
  EXPECT_EQ(s.renderer->LastStats().glError, static_cast<unsigned>(GL_INVALID_ENUM));
  EXPECT_STREQ(s.renderer->LastStats().glErrorPass, "world overlay");
#endif
  // The next frame starts clean.
  s.renderer->Render(*s.scene, s.display->DrawableSize());
  EXPECT_EQ(s.renderer->LastStats().glError, 0u);
}

// An overlay may leave any state behind (the UI's leaves blending on, culling off, its
// own program and buffers): the passes after it set theirs again, so the frame, and the
// next one, come out as without it.
TEST(RendererPixelTest, StateAnOverlayLeavesBehindChangesNothingAfterIt) {
  OffscreenScene s;
  auto glass = OffscreenScene::Unlit(Rgba8{255, 0, 0, 128});
  glass->transparent = true;
  s.AddCube(Vec3(-0.4f, 0, 0), glass, 1.0f);
  s.AddCube(Vec3(0.6f, 0, 2.0f), Shaded(Rgba8{0, 255, 0, 255}, Shading::Toon), 2.0f);
  AddLight(s, LightType::Directional, Vec3(0, 5, -5), Vec3(0.3f, -1, 0.4f));
  const Frame clean = s.Draw();
  // A black frame between, so nothing of the clean one is left where the next draws.
  s.cameraObject->SetActive(false);
  ASSERT_TRUE(IsNear(s.Draw().At(24, 32), 0, 0, 0, 0));
  s.cameraObject->SetActive(true);
  const auto scramble = [](const Mat4&) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 3, 3);
    glViewport(0, 0, 5, 7);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE3);
  };
  s.display->BeginFrame();
  s.renderer->Render(*s.scene, s.display->DrawableSize(), scramble);
  EXPECT_EQ(s.renderer->LastStats().glError, 0u) << s.renderer->LastStats().glErrorPass;
  Frame after;
  ASSERT_TRUE(s.display->ReadPixels(after.rgba, after.width, after.height));
  EXPECT_TRUE(IsNear(after.At(24, 32), 138, 20, 100, 16));  // the glass over the background
  EXPECT_TRUE(after.rgba == clean.rgba);
  EXPECT_TRUE(s.Draw().rgba == clean.rgba);
}

// A face a neighbour covers is not drawn: looking at a cube's -z face, covering that face
// shows what lies behind the cube, covering any other leaves the face drawn. The faces are
// the cube's own (a turned cube covers its turned faces), and the shadow map keeps them.
TEST(RendererPixelTest, CoveredFacesAreNotDrawnButStillCastShadows) {
  constexpr std::uint8_t kMinusZ = 1u << 4, kPlusX = 1u << 1;
  const struct {
    const char* what;
    std::uint8_t covered;
    float turnY;  // degrees about y
    bool faceShows;
  } cases[] = {
      {"nothing covered", 0, 0.0f, true},
      {"the face toward the camera covered", kMinusZ, 0.0f, false},
      {"every other face covered", 63 & ~kMinusZ, 0.0f, true},
      {"turned a quarter: its +x face looks at the camera", kPlusX, 90.0f, false},
      {"turned a quarter, its -z face covered", kMinusZ, 90.0f, true},
  };
  for (Shading shading : {Shading::Unlit, Shading::Toon}) {
    OffscreenScene s;
    MeshRenderer* cube = s.AddCube(Vec3(0), Shaded(Rgba8{255, 0, 0, 255}, shading));
    s.AddCube(Vec3(0, 0, 4), OffscreenScene::Unlit(Rgba8{0, 255, 0, 255}), 6.0f);
    for (const auto& c : cases) {
      cube->Object().SetRotation(glm::angleAxis(glm::radians(c.turnY), Vec3(0, 1, 0)));
      cube->coveredFaces = c.covered;
      const Pixel p = s.Draw().At(32, 32);
      if (c.faceShows)
        EXPECT_TRUE(p.r > 60 && p.g < 40) << c.what << " (" << p.r << ", " << p.g << ", " << p.b << ")";
      else
        EXPECT_TRUE(IsNear(p, 0, 255, 0)) << c.what;
    }
  }
  // A cube with every face covered (but not enclosed) draws nothing, yet its shadow stays:
  // the scene of the shadow test, the block seen from above beside its shadow.
  OffscreenScene s;
  s.cameraObject->SetPosition(Vec3(0, 6, 0));
  s.cameraObject->SetRotation(math::LookRotation(Vec3(0, -1, 0), Vec3(0, 0, 1)));
  s.AddCube(Vec3(0, -1, 0), Shaded(Rgba8{150, 150, 150, 255}, Shading::Toon))->Object().SetLocalScale(
      Vec3(10.0f, 0.2f, 10.0f));
  MeshRenderer* block = s.AddCube(Vec3(-1.0f, 0.5f, 0), Shaded(Rgba8{255, 0, 0, 255}, Shading::Toon), 0.8f);
  AddLight(s, LightType::Directional, Vec3(0), Vec3(1.0f, -1.0f, 0.0f));
  const Vec3 top = s.camera->WorldToScreenPoint(Vec3(-1.0f, 0.9f, 0.0f));
  const Vec3 shaded = s.camera->WorldToScreenPoint(Vec3(0.4f, -0.9f, 0.0f));
  const auto at = [](const Frame& f, const Vec3& p) { return f.At(static_cast<int>(p.x), 63 - static_cast<int>(p.y)); };
  const auto bright = [](const Frame& f, const Vec3& p) {
    return Brightness(f, static_cast<int>(p.x), 63 - static_cast<int>(p.y));
  };
  const Frame drawn = s.Draw();
  block->coveredFaces = 63;
  const Frame covered = s.Draw();
  block->enabled = false;
  const Frame gone = s.Draw();
  EXPECT_TRUE(at(drawn, top).r > 150 && at(drawn, top).g < 60);
  EXPECT_FALSE(at(covered, top).r > 150 && at(covered, top).g < 60);
  EXPECT_NEAR(bright(covered, shaded), bright(drawn, shaded), 2.0f);
  EXPECT_LT(bright(covered, shaded), bright(gone, shaded) - 30.0f);
}

// Below full render scale the 3D is drawn at a fraction of the pixels and scaled up; what
// is drawn after BeginOverlay (the screen UI) has every pixel of the frame.
TEST(RendererPixelTest, RenderScaleDrawsThe3DSmallerAndTheOverlayAtFullSize) {
  OffscreenScene s;
  s.AddCube(Vec3(0), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}));
  for (float scale : {0.5f, 1.0f}) {
    s.display->SetRenderScale(scale);
    EXPECT_EQ(s.display->SceneSize(), Vec2i(static_cast<int>(64 * scale))) << scale;
    s.display->BeginFrame();
    s.renderer->Render(*s.scene, s.display->SceneSize());
    s.display->BeginOverlay();
    // One column of the frame's own pixels, as the UI would draw it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 0, 1, 64);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Frame f;
    ASSERT_TRUE(s.display->ReadPixels(f.rgba, f.width, f.height));
    ASSERT_EQ(f.width, 64) << scale;
    ASSERT_EQ(f.height, 64) << scale;
    EXPECT_TRUE(IsNear(f.At(32, 32), 255, 0, 0)) << scale;
    EXPECT_TRUE(IsBackground(f.At(2, 2))) << scale;
    EXPECT_TRUE(IsNear(f.At(10, 2), 255, 255, 255, 0)) << scale;
    EXPECT_TRUE(IsBackground(f.At(9, 2)) && IsBackground(f.At(11, 2))) << scale;
  }
}
