/*
 * Checks the path from a drawn frame to pixels and PNG files, through a headless display, a
 * display without rendering and a real window, along with the textures and meshes that feed it.
 * Most display cases draw a red cube on a blue background and probe single pixels, so a flipped,
 * stale or wrongly sized picture shows up as the wrong colour. The display and the scene's App
 * each hold a screen size, and a test that resizes has to pass the new size from one to the other
 * before it draws again. Files go to a folder per test that is wiped at the start.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "RenderTestSupport.h"
#include "platform/render/Texture.h"

using namespace rendertest;
namespace fs = std::filesystem;

namespace {
// The folder is emptied on every call, so files from an earlier run can't make a check pass. Two
// tests must not share a name, or one could delete the other's files while it runs.
fs::path TempDir(const std::string& name) {
  const fs::path p = fs::path(UNEARTH_BINARY_DIR) / "test-home" / "render" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}
}  // namespace

TEST(DisplayTest, ScreenshotIsAReadablePngTheRightWayUp) {
  OffscreenScene s(48, 80);
  s.AddCube(Vec3(0, 2.0f, 0), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}));
  s.Draw();
  const fs::path png = TempDir("shot") / "frame-000007.png";
  ASSERT_TRUE(s.display->SaveScreenshot(png.string()));
  int w = 0, h = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, which is why the lookup
  // below steps by 4. The buffer belongs to stb and has to go back through stbi_image_free.
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 80);
  auto at = [&](int x, int y) {
    const unsigned char* p = data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    return Pixel{p[0], p[1], p[2]};
  };
  // The cube is above the middle: in the file's upper half, rows counted from the top.
  const int cubeRow = 80 - static_cast<int>(s.camera->WorldToScreenPoint(Vec3(0, 2.0f, 0)).y);
  // WorldToScreenPoint counts y from the bottom, so taking it from 80 gives a row counted from the
  // top, and a row under 40 lies in the upper half.
  EXPECT_LT(cubeRow, 40);
  EXPECT_TRUE(IsNear(at(24, cubeRow), 255, 0, 0));
  // The mirrored row must show the background: in a picture written upside down the cube would be
  // here.
  EXPECT_TRUE(IsNear(at(24, 80 - cubeRow), 20, 40, 200));
  EXPECT_EQ(data[3], 255);
  stbi_image_free(data);
}

TEST(DisplayTest, ScreenshotFailsClearlyWithoutAFrameOrAPlaceToWrite) {
  OffscreenScene s;
  const fs::path dir = TempDir("fail");
  // The folder exists, so the only thing lacking is a drawn frame. The second call below has its
  // frame and lacks the folder instead.
  EXPECT_FALSE(s.display->SaveScreenshot((dir / "before-any-frame.png").string()));
  s.Draw();
  EXPECT_FALSE(s.display->SaveScreenshot((dir / "no" / "such" / "folder" / "x.png").string()));
  EXPECT_FALSE(fs::exists(dir / "before-any-frame.png"));
}

TEST(DisplayTest, NoRenderDisplayHasNoGlAndNoFrames) {
  Display::Options o;
  o.width = 320;
  o.height = 200;
  o.headless = true;
  o.render = false;
  auto d = Display::Create(o);
  EXPECT_FALSE(d->HasGl());
  EXPECT_EQ(d->DrawableSize(), Vec2i(320, 200));
  std::vector<std::uint8_t> px;
  // Starting from 1 shows that a failed ReadPixels resets the width to 0 and does not just leave
  // it alone.
  int w = 1, h = 1;
  EXPECT_FALSE(d->ReadPixels(px, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_FALSE(d->SaveScreenshot((TempDir("none") / "x.png").string()));
  // Drawing with no context is a no-op, not a crash.
  Scene scene;
  Renderer r;
  d->BeginFrame();
  r.Render(scene, d->DrawableSize());
  EXPECT_EQ(r.LastStats().drawCalls, 0);
}

TEST(DisplayTest, BadSizesAreRefused) {
  // One zero side, one negative side and one that is too large, each paired with a valid side so
  // that a single bad side is enough to refuse.
  for (Vec2i size : {Vec2i(0, 100), Vec2i(100, -1), Vec2i(20000, 10)}) {
    Display::Options o;
    o.width = size.x;
    o.height = size.y;
    o.headless = true;
    EXPECT_THROW(Display::Create(o), std::runtime_error) << size.x << "x" << size.y;
  }
}

TEST(DisplayTest, ResizeIsHeardAtOnceAndTheNextFrameHasTheNewSize) {
  OffscreenScene s(64, 64);
  s.AddCube(Vec3(0), OffscreenScene::Unlit(Rgba8{255, 0, 0, 255}));
  s.Draw();
  std::vector<Vec2i> heard;
  s.display->SetResizeHandler([&](Vec2i size) { heard.push_back(size); });
  s.display->PumpEvents(nullptr);
  EXPECT_TRUE(heard.empty());  // nothing changed yet
  s.display->Resize(Vec2i(40, 90));
  s.display->PumpEvents(nullptr);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], Vec2i(40, 90));
  // The handler above only records sizes, so the scene is told by hand. Without this the camera
  // would keep the 64 x 64 aspect in a 40 x 90 frame.
  s.scene->App().SetScreenSize(40, 90);
  const Frame f = s.Draw();
  EXPECT_EQ(f.width, 40);
  EXPECT_EQ(f.height, 90);
  EXPECT_TRUE(IsNear(f.At(20, 45), 255, 0, 0));
  EXPECT_TRUE(IsNear(f.At(20, 2), 20, 40, 200));
}

// A window's resize handler runs inside SDL's event watch, a C callback: what it throws
// comes out of the call that made SDL watch the event, and the display goes on working.
TEST(DisplayTest, AThrowingResizeHandlerInAWindowReachesTheCallerAndLaterResizesAreHeard) {
  Display::Options o;
  o.width = 64;
  o.height = 64;
  o.headless = false;  // a window with its event watch; SDL_VIDEODRIVER keeps it offscreen
  auto d = Display::Create(o);
  std::vector<Vec2i> heard;
  bool fail = true;
  d->SetResizeHandler([&](Vec2i size) {
    // Recorded before the throw, so the failed call still counts as heard.
    heard.push_back(size);
    if (fail) throw std::runtime_error("draw failed");
  });
  // The exception may come out of Resize or of PumpEvents, depending on when SDL delivers the
  // event, so both calls sit inside the try below.
  const auto resize = [&](Vec2i size) {
    d->Resize(size);
    d->PumpEvents(nullptr);
  };
  try {
    resize(Vec2i(80, 48));
    ADD_FAILURE() << "the handler's exception was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "draw failed");
  }
  ASSERT_EQ(heard.size(), 1u);
  // Compared with what the display reports and not with 80 x 48, because the window system decides
  // the size a window really gets.
  EXPECT_EQ(heard[0], d->DrawableSize());
  fail = false;
  EXPECT_NO_THROW(d->PumpEvents(nullptr));  // thrown once, not again
  EXPECT_NO_THROW(resize(Vec2i(50, 70)));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], d->DrawableSize());
  EXPECT_NE(heard[1], heard[0]);
}

TEST(TextureTest, PngLoadsWithoutAContextAndDrawsTheRightWayRound) {
  // 2 x 2: red, green on the top row; blue, white below.
  const std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const fs::path png = TempDir("texture") / "quad.png";
  ASSERT_TRUE(stbi_write_png(png.string().c_str(), 2, 2, 4, px, 8));
  auto tex = Texture::LoadPng(png.string(), false);  // no GL needed yet
  ASSERT_EQ(tex->Width(), 2);
  // LoadPng has only found the size so far; the first call to Pixels() does the decoding.
  EXPECT_FALSE(tex->PixelsInMemory()) << "decoded before anything needed the pixels";
  // Bytes 4 and 5 are red and green of the second pixel, the green one at the top right: 0, then
  // 255.
  EXPECT_EQ(tex->Pixels()[4], 0);
  EXPECT_EQ(tex->Pixels()[5], 255);

  OffscreenScene s;
  auto m = OffscreenScene::Unlit(Rgba8{255, 255, 255, 255});
  m->texture = tex;
  SceneObject* q = s.scene->CreateObject("quad");
  q->SetLocalScale(Vec3(4.0f));
  auto* r = q->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Quad();
  r->material = m;
  const Frame f = s.Draw();
  // The quad is centred on (32, 32), so probes 8 pixels to either side land in its four quarters,
  // one for each texel. A flip on either axis would swap two colours.
  EXPECT_TRUE(IsNear(f.At(24, 24), 255, 0, 0));
  EXPECT_TRUE(IsNear(f.At(40, 24), 0, 255, 0));
  EXPECT_TRUE(IsNear(f.At(24, 40), 0, 0, 255));
  EXPECT_TRUE(IsNear(f.At(40, 40), 255, 255, 255));
  // Uploaded: the pixels are freed, and read again from the file when asked for.
  EXPECT_FALSE(tex->PixelsInMemory());
  // This reads the PNG a second time, so the file has to stay on disk for as long as the texture
  // may be asked for its pixels.
  EXPECT_TRUE(std::equal(px, px + 16, tex->Pixels().begin()));
}

TEST(TextureTest, BadPicturesAreRefusedNamingTheFile) {
  const fs::path dir = TempDir("bad");
  const fs::path junk = dir / "junk.png";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadPng opens the file.
  std::ofstream(junk) << "not a picture";
  for (const fs::path& p : {junk, dir / "missing.png"}) {
    try {
      Texture::LoadPng(p.string());
      ADD_FAILURE() << p << " loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
    }
  }
  // 2 x 2 pixels of 4 bytes need 16 bytes; 15 is one short.
  EXPECT_THROW(Texture::FromRgba8(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
  // A picture cut short after its header loads by its size and fails, naming it, when decoded.
  const std::uint8_t px[16] = {};
  const fs::path cut = dir / "cut.png";
  ASSERT_TRUE(stbi_write_png(cut.string().c_str(), 2, 2, 4, px, 8));
  // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes keep the size readable
  // and cut the file inside the chunk that follows.
  fs::resize_file(cut, 40);
  auto tex = Texture::LoadPng(cut.string());
  EXPECT_EQ(tex->Height(), 2);
  try {
    tex->Pixels();
    ADD_FAILURE() << "a cut picture decoded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(cut.string()), std::string::npos) << e.what();
  }
}

// With three vertices the valid indices are 0 to 2, so 3 is out of range; two indices don't make a
// whole triangle.
TEST(MeshTest, BadIndicesAreRefused) {
  std::vector<MeshVertex> v(3);
  EXPECT_THROW(Mesh("m", v, {0, 1, 3}), std::invalid_argument);
  EXPECT_THROW(Mesh("m", v, {0, 1}), std::invalid_argument);
  Mesh ok("m", v, {0, 1, 2});
  EXPECT_EQ(ok.IndexCount(), 3);
}

TEST(DisplayTest, WindowModeDrawsPresentsAndFollowsResizes) {
  // A window on SDL's offscreen driver: the on-screen path (blit to the window, swap,
  // resize notices) without a display server.
  Display::Options o;
  o.width = 60;
  o.height = 100;
  o.headless = false;
  // Has to be set before Display::Create, since SDL reads the hint when it starts its video
  // system. Where that driver can't give a window, the test is skipped and not failed.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  std::unique_ptr<Display> d;
  try {
    d = Display::Create(o);
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << e.what();
  }
  std::vector<Vec2i> heard;
  d->SetResizeHandler([&](Vec2i size) { heard.push_back(size); });
  Scene scene;
  scene.App().SetScreenSize(d->DrawableSize().x, d->DrawableSize().y);
  SceneObject* cam = scene.CreateObject("camera");
  cam->SetPosition(Vec3(0, 0, -5));
  cam->AddComponent<Camera>()->background = Rgba8{20, 40, 200, 255};
  auto* r = scene.CreateObject("cube")->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Cube();
  r->material = OffscreenScene::Unlit(Rgba8{255, 0, 0, 255});
  Renderer renderer;
  auto frame = [&] {
    d->PumpEvents(nullptr);
    d->BeginFrame();
    renderer.Render(scene, d->DrawableSize());
    d->Present();
    Frame f;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
    // Frame.
    EXPECT_TRUE(d->ReadPixels(f.rgba, f.width, f.height));
    return f;
  };
  const Frame first = frame();
  EXPECT_EQ(Vec2i(first.width, first.height), d->DrawableSize());
  EXPECT_TRUE(IsNear(first.At(first.width / 2, first.height / 2), 255, 0, 0));
  d->Resize(Vec2i(90, 70));
  d->PumpEvents(nullptr);
  // One resize may be announced more than once, so only the last size heard is compared.
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), d->DrawableSize());
  scene.App().SetScreenSize(heard.back().x, heard.back().y);
  const Frame second = frame();
  EXPECT_EQ(Vec2i(second.width, second.height), heard.back());
  EXPECT_TRUE(IsNear(second.At(second.width / 2, second.height / 2), 255, 0, 0));
}
