// Pictures rasterised at 2x lay out as their 1x source does (native sizes, slices,
// fills, world canvases) and only look sharper where the canvas is magnified.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiLayout.h"
#include "platform/ui/UiOffscreen.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using namespace platform;
using namespace uitest;

// One picture of 20 x 12 picture pixels, drawn at `scale` texture pixels per picture
// pixel as a rasteriser would: grey by how much of each texture pixel lies left of the
// edge at x = 10.3, which falls inside a 1x pixel but on no pixel boundary of either.
constexpr int kPictureW = 20, kPictureH = 12;
constexpr float kEdgeX = 10.3f;

std::shared_ptr<Sprite> Picture(int scale) {
  const int w = kPictureW * scale, h = kPictureH * scale;
  std::vector<std::uint8_t> px;
  px.reserve(static_cast<std::size_t>(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float edge = kEdgeX * static_cast<float>(scale);
      const float cover = std::fmin(std::fmax(edge - static_cast<float>(x), 0.0f), 1.0f);
      const auto v = static_cast<std::uint8_t>(std::lround(cover * 255.0f));
      px.insert(px.end(), {v, v, v, 255});
    }
  return Sprite::Whole(Texture::FromRgba8(w, h, std::move(px), true, "edge@" + std::to_string(scale) + "x"),
                       static_cast<float>(scale));
}

void ExpectSamePoints(const std::vector<Vec2>& a, const std::vector<Vec2>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].x, b[i].x, 1e-4f) << what << " point " << i;
    EXPECT_NEAR(a[i].y, b[i].y, 1e-4f) << what << " point " << i;
  }
}

TEST(UiArtScale, SpriteSizeIsInPicturePixels) {
  const auto one = Picture(1), two = Picture(2);
  EXPECT_EQ(two->texture->Width(), 40);
  EXPECT_EQ(two->texture->Height(), 24);
  EXPECT_EQ(two->pixelWidth, one->pixelWidth);
  EXPECT_EQ(two->pixelHeight, one->pixelHeight);
  EXPECT_EQ(two->scale, 2.0f);
  // A scale that is no scale reads as 1x rather than an empty or infinite picture.
  for (float bad : {0.0f, -2.0f, std::nanf("")}) {
    const auto s = Sprite::Whole(Texture::FromRgba8(4, 2, std::vector<std::uint8_t>(32, 255)), bad);
    EXPECT_EQ(s->scale, 1.0f);
    EXPECT_EQ(s->pixelWidth, 4.0f);
  }
}

TEST(UiArtScale, TwiceAsManyPixelsLayOutAsTheSource) {
  // Each case places one image of the picture; the rect it ends with and the shape it
  // draws must not depend on the picture's scale.
  struct Case {
    const char* what;
    CanvasMode mode;
    Rect rect;
    std::function<void(UiImage&)> setUp;
  };
  const Case cases[] = {
      {"native size, centred", CanvasMode::ScreenScaled, {}, [](UiImage& i) { i.SetNativeSize(); }},
      {"native size over stretched anchors", CanvasMode::ScreenScaled, {{0, 0.5f}, {1, 1}, {0.2f, 0.7f}, {10, -4}, {0, 0}},
       [](UiImage& i) { i.SetNativeSize(); }},
      {"native size on a world canvas", CanvasMode::World, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 40}, {1, 1}},
       [](UiImage& i) { i.SetNativeSize(); }},
      {"aspect kept in a square", CanvasMode::ScreenScaled, {}, [](UiImage& i) { i.preserveAspect = true; }},
      {"filled a third upwards", CanvasMode::ScreenScaled, {},
       [](UiImage& i) {
         i.fillMethod = FillMethod::Vertical;
         i.SetFillAmount(0.3f);
       }},
      {"sliced", CanvasMode::ScreenScaled, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {160, 50}},
       [](UiImage& i) {
         i.sliced = true;
         i.border = Vec4(3, 2, 5, 4);
         i.borderScale = 1.5f;
       }},
      {"sliced and filled from the left", CanvasMode::ScreenScaled, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {160, 50}},
       [](UiImage& i) {
         i.sliced = true;
         i.border = Vec4(3, 2, 5, 4);
         i.fillMethod = FillMethod::Horizontal;
         i.SetFillAmount(0.4f);
       }},
      {"part of the texture, size from its span", CanvasMode::ScreenScaled, {},
       [](UiImage& i) {
         auto part = std::make_shared<Sprite>(*i.sprite);
         part->u1 = 0.5f;
         part->v1 = 0.75f;
         part->pixelWidth = part->pixelHeight = 0.0f;
         i.SetSprite(part);
         i.SetNativeSize();
       }},
  };
  for (const Case& c : cases) {
    struct Placed {
      UiPlacement at;
      Bounds output;
      Vec2 native;
      UiImage::Shape shape;
    } placed[2];
    for (int scale : {1, 2}) {
      Scene scene;
      scene.App().SetScreenSize(1440, 2560);
      Canvas* canvas = MakeCanvas(scene, c.mode);
      if (c.mode == CanvasMode::World) {
        canvas->worldSize = Vec2(200, 100);
        canvas->pixelsPerUnit = 40.0f;
      }
      UiImage* img = MakeImage(&canvas->Object(), c.rect, Rgba8{255, 255, 255, 255});
      img->SetSprite(Picture(scale));
      c.setUp(*img);
      Placed& p = placed[scale - 1];
      p.at = UiLayout::Of(img->Object());
      const Mat4 out = UiLayout::CanvasToOutput(canvas) * UiLayout::ToMat4(p.at.toCanvas);
      p.output = Bounds{Vec3(out * Vec4(p.at.rectMin, 0, 1)), Vec3(out * Vec4(p.at.rectMax, 0, 1))};
      p.native = img->NativeSize();
      p.shape = img->FilledShape(p.at.rectMin, p.at.rectMax);
      ASSERT_FALSE(p.shape.points.empty()) << c.what;
    }
    ExpectSamePoints({placed[0].native, placed[0].at.rectMin, placed[0].at.rectMax},
                     {placed[1].native, placed[1].at.rectMin, placed[1].at.rectMax}, std::string(c.what) + ": rect");
    ExpectSamePoints({Vec2(placed[0].output.min), Vec2(placed[0].output.max)},
                     {Vec2(placed[1].output.min), Vec2(placed[1].output.max)}, std::string(c.what) + ": placed");
    EXPECT_EQ(placed[0].shape.triangles, placed[1].shape.triangles) << c.what;
    ExpectSamePoints(placed[0].shape.points, placed[1].shape.points, std::string(c.what) + ": shape");
    ExpectSamePoints(placed[0].shape.uvs, placed[1].shape.uvs, std::string(c.what) + ": texture coordinates");
  }
}

// The middle row of the picture drawn at its native size in the middle of a
// screen-scaled canvas, from its left edge, one value per screen pixel.
std::vector<int> DrawnRow(int screenW, int screenH, int scale) {
  UiOffscreen ui(screenW, screenH);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenScaled)->Object();
  UiImage* img = MakeImage(root, {}, Rgba8{255, 255, 255, 255});
  img->SetSprite(Picture(scale));
  img->SetNativeSize();
  const UiFrame f = ui.Draw();
  const float k = static_cast<float>(screenW) / 720.0f;  // screen pixels per canvas unit
  const int x0 = static_cast<int>(std::lround(screenW * 0.5f - kPictureW * 0.5f * k));
  const int x1 = static_cast<int>(std::lround(screenW * 0.5f + kPictureW * 0.5f * k));
  std::vector<int> row;
  for (int x = x0; x < x1; ++x) row.push_back(f.At(x, screenH / 2).r);
  return row;
}

std::string Printed(const std::vector<int>& row) {
  std::string s = "row:";
  for (int v : row) s += " " + std::to_string(v);
  return s;
}

// Pixels between 10 % and 90 % grey: how wide the edge's blur is on screen.
int TransitionWidth(const std::vector<int>& row) {
  int n = 0;
  for (int v : row) n += v > 25 && v < 230;
  return n;
}

// First pixel that is darker than half: where the edge is drawn.
int EdgeAt(const std::vector<int>& row) {
  for (std::size_t i = 0; i < row.size(); ++i)
    if (row[i] < 128) return static_cast<int>(i);
  return -1;
}

TEST(UiArtScale, LargeScreensShowASharperEdgeInTheSamePlace) {
  // 1440 x 2560 pixels: a high-DPI phone-sized window, the canvas magnified twice.
  const std::vector<int> before = DrawnRow(1440, 2560, 1), after = DrawnRow(1440, 2560, 2);
  ASSERT_EQ(before.size(), 40u);
  ASSERT_EQ(after.size(), 40u);
  ::testing::Test::RecordProperty("blurBefore", TransitionWidth(before));
  ::testing::Test::RecordProperty("blurAfter", TransitionWidth(after));
  EXPECT_LE(TransitionWidth(after), 1) << Printed(after);
  EXPECT_GE(TransitionWidth(before), 3) << Printed(before);  // 1x magnified: a blur of a few pixels
  // The edge sits 10.3 canvas units into the picture, 20.6 screen pixels.
  EXPECT_NEAR(EdgeAt(after), 20.6, 1.0);
  EXPECT_NEAR(EdgeAt(before), EdgeAt(after), 1);
}

TEST(UiArtScale, ReferenceSizedScreensShowTheSamePicture) {
  // At 720 x 1280 the 2x texture is drawn at half size through its mipmaps, which
  // gives back the 1x picture.
  const std::vector<int> before = DrawnRow(720, 1280, 1), after = DrawnRow(720, 1280, 2);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 8) << "pixel " << i;
}

}  // namespace
