// Layout math without GL: rects from anchors, pivot, position and size on scaled and
// pixel canvases, placing at screen points and re-parenting without moving.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using namespace platform;
using namespace uitest;

constexpr float kTol = 0.01f;

void ExpectRect(const Bounds& b, float x0, float y0, float x1, float y1, const std::string& what) {
  EXPECT_NEAR(b.min.x, x0, kTol) << what;
  EXPECT_NEAR(b.min.y, y0, kTol) << what;
  EXPECT_NEAR(b.max.x, x1, kTol) << what;
  EXPECT_NEAR(b.max.y, y1, kTol) << what;
}

TEST(UiCanvasScaler, BlendsWidthAndHeightInLogSpace) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  } cases[] = {
      {{720, 1280}, 0.0f, 1.0f},      {{720, 1280}, 1.0f, 1.0f},
      {{1080, 2340}, 0.0f, 1.5f},     {{1080, 2340}, 1.0f, 1.828125f},
      {{1536, 2048}, 0.0f, 2.133333f}, {{1536, 2048}, 1.0f, 1.6f},
      // Twice as wide and half as tall: the halfway blend of the logs is 1, where a
      // plain average would give 1.25.
      {{1440, 640}, 0.5f, 1.0f},
      {{1080, 2340}, 0.5f, 1.655942f},
      // Out-of-range weights are clamped; a screen without area scales by 1.
      {{1080, 2340}, 3.0f, 1.828125f}, {{0, 2340}, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    Scene scene;
    CanvasScaler* scaler = MakeCanvas(scene, CanvasMode::ScreenScaled, c.match)->Object().GetComponent<CanvasScaler>();
    EXPECT_NEAR(scaler->ScaleFactor(c.screen), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
}

// Screen rects of the same five elements at two phone sizes and both match weights,
// on a 720 x 1280 reference canvas.
TEST(UiLayout, ScreenRectsFollowAnchorsPivotAndScale) {
  struct Case {
    int w, h;
    float match;
    float a[4], b[4], c[4], d[4], e[4];
  } cases[] = {
      {720, 1280, 0.0f, {610, 1210, 710, 1260}, {260, 640, 460, 840}, {20, 30, 700, 110}, {50, 50, 670, 1230},
       {615, 1215, 625, 1225}},
      {1080, 2340, 0.0f, {915, 2235, 1065, 2310}, {390, 1170, 690, 1470}, {30, 45, 1050, 165}, {75, 75, 1005, 2265},
       {922.5f, 2242.5f, 937.5f, 2257.5f}},
      {1080, 2340, 1.0f, {878.906f, 2212.031f, 1061.719f, 2303.438f}, {357.188f, 1170, 722.812f, 1535.625f},
       {36.562f, 54.844f, 1043.438f, 201.094f}, {91.406f, 91.406f, 988.594f, 2248.594f},
       {888.047f, 2221.172f, 906.328f, 2239.453f}},
      {1536, 2048, 0.0f, {1301.333f, 1898.667f, 1514.667f, 2005.333f}, {554.667f, 1024, 981.333f, 1450.667f},
       {42.667f, 64, 1493.333f, 234.667f}, {106.667f, 106.667f, 1429.333f, 1941.333f},
       {1312, 1909.333f, 1333.333f, 1930.667f}},
      {1536, 2048, 1.0f, {1360, 1936, 1520, 2016}, {608, 1024, 928, 1344}, {32, 48, 1504, 176}, {80, 80, 1456, 1968},
       {1368, 1944, 1384, 1960}},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.App().SetScreenSize(c.w, c.h);
    SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenScaled, c.match)->Object();
    // Top right, 10 in and 20 down.
    RectTransform* a = MakeElement(root, {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}});
    // Centred, 100 up.
    RectTransform* b = MakeElement(root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 200}});
    // A bottom strip stretched across with 20 of margin each side.
    RectTransform* s = MakeElement(root, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-40, 80}});
    // Stretched both ways, 50 in from every edge.
    RectTransform* d = MakeElement(root, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}});
    // Inside a, at its bottom left.
    RectTransform* e = MakeElement(&a->Object(), {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}});
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match);
    ExpectRect(a->ScreenRect(), c.a[0], c.a[1], c.a[2], c.a[3], "top right " + at);
    ExpectRect(b->ScreenRect(), c.b[0], c.b[1], c.b[2], c.b[3], "centre " + at);
    ExpectRect(s->ScreenRect(), c.c[0], c.c[1], c.c[2], c.c[3], "strip " + at);
    ExpectRect(d->ScreenRect(), c.d[0], c.d[1], c.d[2], c.d[3], "stretched " + at);
    ExpectRect(e->ScreenRect(), c.e[0], c.e[1], c.e[2], c.e[3], "nested " + at);
    // Sizes are in canvas units, whatever the screen.
    EXPECT_NEAR(a->RectSize().x, 100, kTol);
    EXPECT_NEAR(e->RectSize().y, 10, kTol);
  }
}

TEST(UiLayout, CanvasRectIsInCanvasUnitsFromTheBottomLeft) {
  Scene scene;
  scene.App().SetScreenSize(1080, 2340);
  SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenScaled, 0.0f)->Object();
  RectTransform* a = MakeElement(root, {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}});
  // Scaled by width: the canvas is 720 wide and 1560 tall.
  ExpectRect(a->CanvasRect(), 610, 1490, 710, 1540, "canvas rect");
  ExpectRect(a->GetCanvas()->Size().x == 720.0f ? a->CanvasRect() : Bounds{}, 610, 1490, 710, 1540, "size");
  EXPECT_NEAR(a->GetCanvas()->Size().y, 1560, kTol);
}

TEST(UiLayout, PixelCanvasPositionsAreScreenPixels) {
  for (Vec2i screen : {Vec2i(720, 1280), Vec2i(1080, 2340)}) {
    Scene scene;
    scene.App().SetScreenSize(screen.x, screen.y);
    SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenPixels)->Object();
    RectTransform* aim = MakeElement(root, {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {40, 30}});
    ExpectRect(aim->ScreenRect(), 100, 200, 140, 230, "pixel canvas");
    // A centred pivot puts the element's middle on its anchored position.
    RectTransform* centred = MakeElement(root, {{0, 0}, {0, 0}, {0.5f, 0.5f}, {360, 640}, {20, 20}});
    ExpectRect(centred->ScreenRect(), 350, 630, 370, 650, "centred pivot");
  }
}

TEST(UiLayout, LocalScaleAndRotationApplyAboutThePivot) {
  Scene scene;
  SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenPixels)->Object();
  RectTransform* e = MakeElement(root, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {40, 20}});
  RectTransform* child = MakeElement(&e->Object(), {{1, 1}, {1, 1}, {0, 0}, {0, 0}, {10, 10}});
  e->Object().SetLocalScale(Vec3(2, 3, 1));
  ExpectRect(e->ScreenRect(), 100, 100, 180, 160, "scaled");
  // Children scale with their parent.
  ExpectRect(child->ScreenRect(), 180, 160, 200, 190, "child of scaled");
  EXPECT_NEAR(e->RectSize().x, 40, kTol);  // the rect itself is unscaled
  e->Object().SetLocalScale(Vec3(1));
  e->Object().SetLocalRotation(math::Euler(0, 0, 90));
  const Bounds r = e->ScreenRect();
  EXPECT_NEAR(r.Size().x, 20, kTol);
  EXPECT_NEAR(r.Size().y, 40, kTol);
}

TEST(UiLayout, PlaceAtScreenPointPutsThePivotOnThePixel) {
  struct Case {
    Vec2i screen;
    float match;
  } cases[] = {{{1080, 2340}, 0.0f}, {{1080, 2340}, 1.0f}, {{1536, 2048}, 1.0f}};
  for (const Case& c : cases) {
    Scene scene;
    scene.App().SetScreenSize(c.screen.x, c.screen.y);
    SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenScaled, c.match)->Object();
    RectTransform* panel = MakeElement(root, {{0, 1}, {0, 1}, {0, 1}, {30, -40}, {300, 300}});
    panel->Object().SetLocalScale(Vec3(1.5f, 1.5f, 1));
    RectTransform* e = MakeElement(&panel->Object(), {{1, 0}, {1, 0}, {0.5f, 0.5f}, {0, 0}, {64, 64}});
    e->PlaceAtScreenPoint(Vec2(300, 400));
    const Bounds r = e->ScreenRect();
    EXPECT_NEAR(r.Center().x, 300, kTol);
    EXPECT_NEAR(r.Center().y, 400, kTol);
  }
}

// The crystal flight's target: a counter anchored and pivoted at the top left of the
// 720 x 1280 canvas sits at (0, H) + (q + (w/2, -h/2)) * s on screen.
TEST(UiLayout, TopLeftCounterCentreMatchesTheScreenFormula) {
  struct Case {
    Vec2i screen;
    float match, s;
  } cases[] = {{{1080, 2340}, 0.0f, 1.5f}, {{1536, 2048}, 1.0f, 1.6f}, {{720, 1280}, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    Scene scene;
    scene.App().SetScreenSize(c.screen.x, c.screen.y);
    SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenScaled, c.match)->Object();
    RectTransform* counter = MakeElement(root, {{0, 1}, {0, 1}, {0, 1}, {40, -60}, {80, 50}});
    const Vec2 q = counter->AnchoredPosition(), size = counter->RectSize();
    const Vec2 expected = Vec2(0, static_cast<float>(c.screen.y)) + (q + Vec2(size.x * 0.5f, -size.y * 0.5f)) * c.s;
    EXPECT_NEAR(counter->ScreenRect().Center().x, expected.x, kTol);
    EXPECT_NEAR(counter->ScreenRect().Center().y, expected.y, kTol);
  }
}

TEST(UiLayout, ReparentingKeepsTheScreenPlaceAndSize) {
  Scene scene;
  scene.App().SetScreenSize(1080, 2340);
  SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenScaled, 0.0f)->Object();  // scale 1.5
  RectTransform* panel = MakeElement(root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, 80}, {400, 300}});

  // Made without a canvas (screen pixels), at native size, placed, then moved under
  // the panel: nothing moves or grows on screen.
  SceneObject* loose = scene.CreateObject("Crystal");
  auto* rt = loose->AddComponent<RectTransform>();
  rt->sizeDelta = Vec2(64, 48);
  rt->PlaceAtScreenPoint(Vec2(700, 900));
  const Bounds before = rt->ScreenRect();
  ExpectRect(before, 668, 876, 732, 924, "before");
  rt->SetParentKeepingScreenPlace(&panel->Object());
  EXPECT_EQ(loose->Parent(), &panel->Object());
  ExpectRect(rt->ScreenRect(), before.min.x, before.min.y, before.max.x, before.max.y, "after");

  // A stretched element keeps its size too, moved from the canvas into the panel.
  RectTransform* band = MakeElement(root, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {-100, 60}});
  const Bounds bandBefore = band->ScreenRect();
  band->SetParentKeepingScreenPlace(&panel->Object());
  ExpectRect(band->ScreenRect(), bandBefore.min.x, bandBefore.min.y, bandBefore.max.x, bandBefore.max.y, "band");

  // From a pixel canvas (the crystal's flight) to the scaled one (the counter), and
  // back: the same pixels each time.
  SceneObject* pixels = &MakeCanvas(scene, CanvasMode::ScreenPixels, 0.0f, 1, "Pixels")->Object();
  RectTransform* crystal = MakeElement(pixels, {{0, 0}, {0, 0}, {0.5f, 0.5f}, {240, 1800}, {90, 60}});
  const Bounds flying = crystal->ScreenRect();
  crystal->SetParentKeepingScreenPlace(&panel->Object());
  ExpectRect(crystal->ScreenRect(), flying.min.x, flying.min.y, flying.max.x, flying.max.y, "into the panel");
  crystal->SetParentKeepingScreenPlace(pixels);
  ExpectRect(crystal->ScreenRect(), flying.min.x, flying.min.y, flying.max.x, flying.max.y, "back out");
  EXPECT_NEAR(crystal->Object().LocalScale().x, 1.0f, 1e-4f);

  // Refuses to go under its own child.
  RectTransform* inner = MakeElement(&panel->Object(), {});
  panel->SetParentKeepingScreenPlace(&inner->Object());
  EXPECT_EQ(panel->Object().Parent(), root);
}

TEST(UiLayout, WorldCanvasElementsProjectThroughTheMainCamera) {
  Scene scene;
  scene.App().SetScreenSize(720, 1280);
  SceneObject* camObj = scene.CreateObject("Camera");
  camObj->AddComponent<Camera>();
  Canvas* world = MakeCanvas(scene, CanvasMode::World);
  world->worldSize = Vec2(200, 200);
  world->pixelsPerUnit = 100;  // 2 x 2 world units
  world->Object().SetPosition(Vec3(0, 0, 10));
  RectTransform* full = MakeElement(&world->Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  const Bounds r = full->ScreenRect();
  // Centred on the screen, symmetric.
  EXPECT_NEAR(r.Center().x, 360, 0.1f);
  EXPECT_NEAR(r.Center().y, 640, 0.1f);
  EXPECT_GT(r.Size().x, 10.0f);
  // Placing at a screen point lands on the canvas plane under that pixel.
  RectTransform* dot = MakeElement(&world->Object(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
  dot->PlaceAtScreenPoint(Vec2(400, 700));
  EXPECT_NEAR(dot->ScreenRect().Center().x, 400, 0.5f);
  EXPECT_NEAR(dot->ScreenRect().Center().y, 700, 0.5f);
}

TEST(UiLayout, WalkVisitsActiveElementsParentsFirstAndSkipsNestedCanvases) {
  Scene scene;
  Canvas* c = MakeCanvas(scene, CanvasMode::ScreenPixels);
  SceneObject* root = &c->Object();
  RectTransform* a = MakeElement(root, {}, "a");
  MakeElement(&a->Object(), {}, "a1");
  RectTransform* hidden = MakeElement(&a->Object(), {}, "hidden");
  MakeElement(&hidden->Object(), {}, "under-hidden");
  MakeElement(root, {}, "b");
  SceneObject* nested = scene.CreateObject("nested", root);
  nested->AddComponent<Canvas>();
  MakeElement(nested, {}, "in-nested");
  hidden->Object().SetActive(false);

  std::vector<std::string> seen;
  UiLayout::Walk(*c, false, [&](const SceneObject& o, const UiPlacement&) { seen.push_back(o.Name()); });
  EXPECT_EQ(seen, (std::vector<std::string>{"Canvas", "a", "a1", "b"}));
}

TEST(UiImageFill, ShapesCoverTheFilledShareOfTheRect) {
  auto area = [](const UiImage::Shape& s) {
    float a = 0;
    for (std::size_t i = 2; i < s.points.size(); ++i) {
      const Vec2 u = s.points[i - 1] - s.points[0], v = s.points[i] - s.points[0];
      a += 0.5f * (u.x * v.y - u.y * v.x);
    }
    return std::fabs(a);
  };
  struct Case {
    FillMethod method;
    float amount, share;
  } cases[] = {
      {FillMethod::None, 0.3f, 1.0f},         {FillMethod::Horizontal, 0.5f, 0.5f},
      {FillMethod::Horizontal, 0.0f, 0.0f},   {FillMethod::Vertical, 0.25f, 0.25f},
      {FillMethod::Radial360, 0.125f, 0.125f}, {FillMethod::Radial360, 0.25f, 0.25f},
      {FillMethod::Radial360, 0.6f, 0.6f},    {FillMethod::Radial360, 1.0f, 1.0f},
  };
  Scene scene;
  auto* img = scene.CreateObject("img")->AddComponent<UiImage>();
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->SetFillAmount(c.amount);
    const UiImage::Shape s = img->FilledShape(Vec2(0, 0), Vec2(200, 100));
    // Radial shares are of angle in the square's own proportions, which for a quarter
    // or an eighth is also the share of the area.
    if (c.method != FillMethod::Radial360 || c.amount == 0.25f || c.amount == 0.125f || c.amount == 1.0f)
      EXPECT_NEAR(area(s), 20000.0f * c.share, 1.0f) << static_cast<int>(c.method) << " " << c.amount;
    else
      EXPECT_GT(area(s), 20000.0f * 0.5f);
  }
  // Horizontal grows from the left, vertical from the bottom, radial clockwise from up.
  img->fillMethod = FillMethod::Horizontal;
  img->SetFillAmount(0.5f);
  for (const Vec2& p : img->FilledShape(Vec2(0, 0), Vec2(200, 100)).points) EXPECT_LE(p.x, 100.0f + 1e-3f);
  img->fillMethod = FillMethod::Vertical;
  for (const Vec2& p : img->FilledShape(Vec2(0, 0), Vec2(200, 100)).points) EXPECT_LE(p.y, 50.0f + 1e-3f);
  img->fillMethod = FillMethod::Radial360;
  img->SetFillAmount(0.25f);
  for (const Vec2& p : img->FilledShape(Vec2(0, 0), Vec2(200, 100)).points) {
    EXPECT_GE(p.x, 100.0f - 1e-3f);
    EXPECT_GE(p.y, 50.0f - 1e-3f);
  }
}

TEST(UiImageFill, PreserveAspectFitsThePictureInsideTheRect) {
  Scene scene;
  auto* img = scene.CreateObject("img")->AddComponent<UiImage>();
  img->SetSprite(Sprite::Whole(Texture::FromRgba8(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255))));
  struct Case {
    Vec2 rect;
    Bounds drawn;
  } cases[] = {
      {{100, 100}, {{0, 25, 0}, {100, 75, 0}}},   // wide picture in a square: bands above and below
      {{400, 100}, {{100, 0, 0}, {300, 100, 0}}},  // in a wider rect: bands left and right
  };
  for (const Case& c : cases) {
    img->preserveAspect = true;
    const UiImage::Shape s = img->FilledShape(Vec2(0), c.rect);
    const Bounds b = UiLayout::MapRect(glm::mat3(1.0f), s.points[0], s.points[2]);
    ExpectRect(b, c.drawn.min.x, c.drawn.min.y, c.drawn.max.x, c.drawn.max.y, "preserved");
    // The whole picture is shown, corner to corner.
    EXPECT_EQ(s.uvs[0], Vec2(0, 1));
    EXPECT_EQ(s.uvs[2], Vec2(1, 0));
    img->preserveAspect = false;
    const UiImage::Shape full = img->FilledShape(Vec2(0), c.rect);
    ExpectRect(UiLayout::MapRect(glm::mat3(1.0f), full.points[0], full.points[2]), 0, 0, c.rect.x, c.rect.y, "stretched");
  }
}

TEST(UiImageFill, SlicedBordersKeepTheirSizeAndTheMiddleStretches) {
  auto area = [](const UiImage::Shape& s) {
    float a = 0;
    for (std::size_t i = 0; i + 2 < s.points.size(); i += 3) {
      const Vec2 u = s.points[i + 1] - s.points[i], v = s.points[i + 2] - s.points[i];
      a += 0.5f * std::fabs(u.x * v.y - u.y * v.x);
    }
    return a;
  };
  Scene scene;
  auto* img = scene.CreateObject("panel")->AddComponent<UiImage>();
  img->SetSprite(Sprite::Whole(Texture::FromRgba8(30, 30, std::vector<std::uint8_t>(30 * 30 * 4, 255))));
  img->sliced = true;
  img->border = Vec4(10, 10, 10, 10);
  img->borderScale = 2.0f;
  const UiImage::Shape s = img->FilledShape(Vec2(0), Vec2(200, 100));
  ASSERT_TRUE(s.triangles);
  ASSERT_EQ(s.points.size(), 9u * 6u);
  EXPECT_NEAR(area(s), 200.0f * 100.0f, 0.5f);
  // The bottom-left corner quad is the sprite's bottom-left third, 20 units across.
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_LE(s.points[k].x, 20.0f + 1e-4f);
    EXPECT_LE(s.points[k].y, 20.0f + 1e-4f);
    EXPECT_LE(s.uvs[k].x, 1.0f / 3.0f + 1e-5f);
    EXPECT_GE(s.uvs[k].y, 2.0f / 3.0f - 1e-5f);  // v from the top: the bottom rows
  }
  EXPECT_EQ(s.points[2], Vec2(20, 20));
  EXPECT_NEAR(s.uvs[2].x, 1.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(s.uvs[2].y, 2.0f / 3.0f, 1e-5f);

  // Filled halfway from the left: half the area, nothing right of the middle, and the
  // cut quads' texture stops where their geometry does.
  img->fillMethod = FillMethod::Horizontal;
  img->SetFillAmount(0.5f);
  const UiImage::Shape half = img->FilledShape(Vec2(0), Vec2(200, 100));
  EXPECT_NEAR(area(half), 100.0f * 100.0f, 0.5f);
  for (std::size_t k = 0; k < half.points.size(); ++k) {
    EXPECT_LE(half.points[k].x, 100.0f + 1e-4f);
    EXPECT_LE(half.uvs[k].x, 0.5f + 1e-5f);
  }
  img->SetFillAmount(0.0f);
  EXPECT_TRUE(img->FilledShape(Vec2(0), Vec2(200, 100)).points.empty());

  // A rect smaller than its borders: they shrink to meet in the middle.
  img->fillMethod = FillMethod::None;
  const UiImage::Shape small = img->FilledShape(Vec2(0), Vec2(30, 30));
  EXPECT_NEAR(area(small), 900.0f, 0.5f);
  for (const Vec2& p : small.points) {
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 30.0f);
  }
  // Radial fills draw the picture whole-stretched.
  img->fillMethod = FillMethod::Radial360;
  EXPECT_FALSE(img->FilledShape(Vec2(0), Vec2(200, 100)).triangles);
}

TEST(UiImageFill, AmountIsKeptWithinZeroAndOne) {
  Scene scene;
  auto* img = scene.CreateObject("img")->AddComponent<UiImage>();
  img->SetFillAmount(1.7f);
  EXPECT_EQ(img->FillAmount(), 1.0f);
  img->SetFillAmount(-0.2f);
  EXPECT_EQ(img->FillAmount(), 0.0f);
  img->SetFillAmount(std::nanf(""));
  EXPECT_EQ(img->FillAmount(), 0.0f);
  // Written straight into the field, the drawn shape still clamps.
  img->fillMethod = FillMethod::Horizontal;
  img->fillAmount = 4.0f;
  const auto s = img->FilledShape(Vec2(0), Vec2(10, 10));
  for (const Vec2& p : s.points) EXPECT_LE(p.x, 10.0f);
}

TEST(UiImage, NativeSizeTakesTheSpritesPixelsAndKeepsThePlace) {
  Scene scene;
  SceneObject* root = &MakeCanvas(scene, CanvasMode::ScreenPixels)->Object();
  // Stretched over the top half, centred pivot.
  UiImage* img = MakeImage(root, {{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {10, 0}, {0, 0}}, Rgba8{});
  auto* rt = img->Object().GetComponent<RectTransform>();
  img->SetNativeSize();  // no sprite: nothing changes
  ExpectRect(rt->ScreenRect(), 10, 640, 730, 1280, "without a sprite");
  img->SetSprite(Sprite::Whole(Texture::FromRgba8(37, 21, std::vector<std::uint8_t>(37 * 21 * 4, 255))));
  img->SetNativeSize();
  EXPECT_EQ(rt->anchorMin, Vec2(0, 0.5f));
  EXPECT_EQ(rt->anchorMax, Vec2(1, 1));
  EXPECT_NEAR(rt->RectSize().x, 37, kTol);
  EXPECT_NEAR(rt->RectSize().y, 21, kTol);
  // Its pivot stays where it was: the middle of the top half, 10 to the right.
  EXPECT_NEAR(rt->ScreenRect().Center().x, 370, kTol);
  EXPECT_NEAR(rt->ScreenRect().Center().y, 960, kTol);
}

}  // namespace
