// Drawn UI checked on pixels, offscreen through the game's renderer: where elements
// land, fills, draw order, pictures the right way up, text, and world canvases that
// the 3D scene can hide.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiFontLibrary.h"
#include "platform/ui/UiOffscreen.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using namespace platform;
using namespace uitest;

const Px kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
constexpr Rgba8 kRed8{255, 0, 0, 255}, kGreen8{0, 255, 0, 255}, kBlue8{0, 0, 255, 255};

TEST(UiRender, TopRightImageLandsInTheTopRightAtEverySizeAndWeight) {
  struct Case {
    int w, h;
    float match;
  } cases[] = {{720, 1280, 0.0f}, {360, 780, 0.0f}, {360, 780, 1.0f}, {512, 683, 1.0f}, {512, 683, 0.0f}};
  for (const Case& c : cases) {
    UiOffscreen ui(c.w, c.h);
    SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenScaled, c.match)->Object();
    MakeImage(root, {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}}, kRed8);
    const UiFrame f = ui.Draw();
    ASSERT_EQ(f.width, c.w);
    const float s = std::exp2(std::log2(c.w / 720.0f) * (1 - c.match) + std::log2(c.h / 1280.0f) * c.match);
    const int x0 = static_cast<int>(std::lround(c.w - 110 * s)), x1 = static_cast<int>(std::lround(c.w - 10 * s));
    const int y0 = static_cast<int>(std::lround(c.h - 70 * s)), y1 = static_cast<int>(std::lround(c.h - 20 * s));
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match);
    // Inside (two pixels in from each edge) all red; two pixels outside, background.
    EXPECT_EQ(f.Count(x0 + 2, y0 + 2, x1 - 2, y1 - 2, kRed), (x1 - x0 - 4) * (y1 - y0 - 4)) << at;
    for (auto [x, y] : {std::pair{x0 - 2, (y0 + y1) / 2}, {x1 + 2, (y0 + y1) / 2}, {(x0 + x1) / 2, y0 - 2},
                        {(x0 + x1) / 2, y1 + 2}})
      EXPECT_TRUE(Looks(f.At(x, y), kBlack)) << at << " at " << x << "," << y;
  }
}

TEST(UiRender, PixelCanvasElementCoversTheScreenPixelOfItsPosition) {
  UiOffscreen ui(320, 480);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
  MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {1, 1}}, kGreen8);
  const UiFrame f = ui.Draw();
  EXPECT_TRUE(Looks(f.At(100, 200), kGreen));
  for (auto [x, y] : {std::pair{99, 200}, {101, 200}, {100, 199}, {100, 201}}) EXPECT_TRUE(Looks(f.At(x, y), kBlack));
  EXPECT_EQ(f.Count(0, 0, 320, 480, kGreen), 1);
}

TEST(UiRender, FillAmountDrawsItsShareOfTheRect) {
  struct Case {
    FillMethod method;
    float amount;
    int expectedShare;  // percent of the rect
    int x0, y0, x1, y1;  // a part that must be filled (rect-relative)
  } cases[] = {
      {FillMethod::Horizontal, 0.5f, 50, 0, 0, 100, 100},
      {FillMethod::Horizontal, 0.25f, 25, 0, 0, 50, 100},
      {FillMethod::Vertical, 0.5f, 50, 0, 0, 200, 50},
      {FillMethod::Radial360, 0.5f, 50, 100, 0, 200, 100},   // clockwise from the top: the right half
      {FillMethod::Radial360, 0.25f, 25, 100, 50, 200, 100}, // the top right quarter
      {FillMethod::None, 0.5f, 100, 0, 0, 200, 100},
  };
  for (const Case& c : cases) {
    UiOffscreen ui(300, 200);
    SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
    UiImage* img = MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {200, 100}}, kBlue8);
    img->fillMethod = c.method;
    img->SetFillAmount(c.amount);
    const UiFrame f = ui.Draw();
    const int filled = f.Count(50, 50, 250, 150, kBlue, 60);
    EXPECT_NEAR(filled, 200 * c.expectedShare, 200) << static_cast<int>(c.method) << " " << c.amount;
    const int part = (c.x1 - c.x0) * (c.y1 - c.y0);
    EXPECT_GE(f.Count(50 + c.x0, 50 + c.y0, 50 + c.x1, 50 + c.y1, kBlue, 60), part - (c.x1 - c.x0) - (c.y1 - c.y0))
        << static_cast<int>(c.method) << " " << c.amount;
    EXPECT_EQ(f.Count(0, 0, 300, 50, kBlue, 60), 0);  // nothing outside the rect
  }
}

TEST(UiRender, LaterInHierarchyDrawsOnTopAndCanvasesBySortOrder) {
  UiOffscreen ui(200, 200);
  Canvas* top = MakeCanvas(*ui.scene, CanvasMode::ScreenPixels, 0.0f, 2, "Top");
  Canvas* bottom = MakeCanvas(*ui.scene, CanvasMode::ScreenPixels, 0.0f, 1, "Bottom");
  SceneObject* root = &bottom->Object();
  // A red parent with a green child over its left half, then a blue sibling over
  // its right half; the top canvas puts white over the bottom left corner.
  UiImage* parent = MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200}}, kRed8);
  MakeImage(&parent->Object(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 200}}, kGreen8);
  MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {150, 0}, {50, 200}}, kBlue8);
  MakeImage(&top->Object(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20}}, Rgba8{255, 255, 255, 255});
  UiFrame f = ui.Draw();
  EXPECT_TRUE(Looks(f.At(50, 100), kGreen));
  EXPECT_TRUE(Looks(f.At(125, 100), kRed));
  EXPECT_TRUE(Looks(f.At(175, 100), kBlue));
  EXPECT_TRUE(Looks(f.At(10, 10), kWhite));
  // Moved under the other canvas, the parent (with its child) comes after the white
  // square there; that canvas now sorts first, so the blue one is drawn over it.
  parent->Object().SetParent(&top->Object(), false);
  top->sortOrder = 0;
  f = ui.Draw();
  EXPECT_TRUE(Looks(f.At(10, 10), kGreen));
  EXPECT_TRUE(Looks(f.At(125, 100), kRed));
  EXPECT_TRUE(Looks(f.At(175, 100), kBlue));
}

TEST(UiRender, ColourAlphaBlendsOverWhatIsBelow) {
  UiOffscreen ui(100, 100);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
  MakeImage(root, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, Rgba8{255, 255, 255, 255});
  MakeImage(root, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, Rgba8{0, 0, 0, 128});
  const UiFrame f = ui.Draw();
  EXPECT_TRUE(Looks(f.At(50, 50), Px{127, 127, 127}, 4));
}

TEST(UiRender, SpritesAreDrawnTheRightWayUp) {
  UiOffscreen ui(100, 100);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
  // Rows from the top: red, green / blue, white.
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  UiImage* img = MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}, Rgba8{255, 255, 255, 255});
  img->SetSprite(Sprite::Whole(Texture::FromRgba8(2, 2, px, false, "quads")));
  img->SetNativeSize();
  img->Object().SetLocalScale(Vec3(50, 50, 1));
  const UiFrame f = ui.Draw();
  EXPECT_TRUE(Looks(f.At(25, 75), kRed));
  EXPECT_TRUE(Looks(f.At(75, 75), kGreen));
  EXPECT_TRUE(Looks(f.At(25, 25), kBlue));
  EXPECT_TRUE(Looks(f.At(75, 25), kWhite));
}

TEST(UiRender, SlicedPictureKeepsCornersAndStretchesTheMiddle) {
  UiOffscreen ui(200, 200);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
  // 3 x 3 pixels: red corners, green edges, a blue middle.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const int edges = (x != 1) + (y != 1);
      const Rgba8 c = edges == 2 ? kRed8 : edges == 1 ? kGreen8 : kBlue8;
      px.insert(px.end(), {c.r, c.g, c.b, c.a});
    }
  UiImage* panel = MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {120, 80}}, Rgba8{255, 255, 255, 255});
  panel->SetSprite(Sprite::Whole(Texture::FromRgba8(3, 3, px, false, "nine")));
  panel->sliced = true;
  panel->border = Vec4(1, 1, 1, 1);
  panel->borderScale = 10.0f;
  const UiFrame f = ui.Draw();
  // Corners 10 pixels square, at every corner.
  for (auto [x, y] : {std::pair{25, 35}, {135, 35}, {25, 105}, {135, 105}}) EXPECT_TRUE(Looks(f.At(x, y), kRed)) << x << "," << y;
  for (auto [x, y] : {std::pair{80, 35}, {80, 105}, {25, 70}, {135, 70}}) EXPECT_TRUE(Looks(f.At(x, y), kGreen)) << x << "," << y;
  EXPECT_EQ(f.Count(30, 40, 130, 100, kBlue), 100 * 60);
  EXPECT_EQ(f.Count(20, 30, 30, 40, kRed), 100);
}

TEST(UiRender, TextDrawsItsFillAndOutlineInsideItsRect) {
  SetUiFontDirectory(UiTestFontDirectory());
  UiOffscreen ui(400, 200);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
  RectTransform* rt = MakeElement(root, {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {300, 100}});
  auto* text = rt->Object().AddComponent<UiText>();
  text->text = "DIG 42";
  text->fontSize = 60.0f;
  text->color = Rgba8{255, 255, 255, 255};
  text->outlineColor = Rgba8{255, 0, 0, 255};
  text->outlineWidth = 4.0f;
  UiFrame f = ui.Draw();
  const int fill = f.Count(50, 50, 350, 150, kWhite, 40), outline = f.Count(50, 50, 350, 150, kRed, 60);
  EXPECT_GT(fill, 1500) << fill;
  EXPECT_GT(outline, 800) << outline;
  EXPECT_EQ(f.Count(0, 0, 400, 200, kWhite, 40), fill);  // nothing of it outside the rect

  // A shadow instead of an outline: the same letters again, down and to the right.
  text->outlineWidth = 0.0f;
  text->shadowOffset = Vec2(6, -6);
  text->shadowColor = Rgba8{0, 0, 255, 255};
  f = ui.Draw();
  EXPECT_EQ(f.Count(0, 0, 400, 200, kRed, 60), 0);
  EXPECT_GT(f.Count(0, 0, 400, 200, kBlue, 60), 400);
  SetUiFontDirectory("");
}

TEST(UiRender, PlainRectsAfterTextKeepTheirColourAndFill) {
  SetUiFontDirectory(UiTestFontDirectory());
  UiOffscreen ui(200, 200);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
  auto* label = MakeElement(root, {{0, 0}, {0, 0}, {0, 0}, {0, 150}, {200, 50}})->Object().AddComponent<UiText>();
  label->text = "x";
  // Drawn after the text, from its glyph page.
  MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}}, Rgba8{10, 200, 30, 255});
  UiImage* half = MakeImage(root, {{0, 0}, {0, 0}, {0, 0}, {100, 0}, {100, 100}}, Rgba8{250, 250, 250, 128});
  half->fillMethod = FillMethod::Horizontal;
  half->SetFillAmount(0.5f);
  const UiFrame f = ui.Draw();
  EXPECT_TRUE(Looks(f.At(50, 50), Px{10, 200, 30}, 2));
  EXPECT_EQ(f.Count(0, 0, 100, 100, Px{10, 200, 30}, 2), 100 * 100);
  EXPECT_EQ(f.Count(100, 0, 150, 100, Px{125, 125, 125}, 3), 50 * 100);
  EXPECT_EQ(f.Count(150, 0, 200, 100, kBlack, 0), 50 * 100);
  SetUiFontDirectory("");
}

TEST(UiRender, PressedButtonLooksPressed) {
  UiOffscreen ui(200, 200);
  SceneObject* root = &MakeCanvas(*ui.scene, CanvasMode::ScreenPixels)->Object();
  UiImage* img = MakeImage(root, {{0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {100, 100}}, Rgba8{255, 255, 255, 255});
  auto* button = img->Object().AddComponent<UiButton>();
  button->pressedScale = 0.8f;
  const int before = ui.Draw().Count(0, 0, 200, 200, kWhite, 8);
  button->SetPressed(true);
  const UiFrame f = ui.Draw();
  // Smaller about its centre, and darker.
  EXPECT_EQ(f.Count(0, 0, 200, 200, kWhite, 8), 0);
  EXPECT_NEAR(f.Count(0, 0, 200, 200, Px{205, 205, 205}, 8), before * 0.64, before * 0.03);
  EXPECT_TRUE(Looks(f.At(100, 100), Px{205, 205, 205}, 8));
}

TEST(UiRender, WorldCanvasIsHiddenByTheSceneInFrontOfIt) {
  UiOffscreen ui(200, 200);
  SceneObject* camObj = ui.scene->CreateObject("camera");
  camObj->SetPosition(Vec3(0, 0, -5));
  auto* cam = camObj->AddComponent<Camera>();
  cam->background = Rgba8{0, 0, 0, 255};
  auto unlit = [](Rgba8 c) {
    auto m = std::make_shared<Material>();
    m->shading = Shading::Unlit;
    m->color = c.ToVec4();
    return m;
  };
  auto cube = [&](Vec3 at, float size, Rgba8 c) {
    SceneObject* o = ui.scene->CreateObject("cube");
    o->SetPosition(at);
    o->SetLocalScale(Vec3(size));
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Cube();
    r->material = unlit(c);
  };
  // A 4 x 4 green board at z = 0; a red cube in front of its centre, a blue one behind
  // its left edge.
  Canvas* board = MakeCanvas(*ui.scene, CanvasMode::World);
  board->worldSize = Vec2(400, 400);
  board->pixelsPerUnit = 100;
  MakeImage(&board->Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, kGreen8);
  cube(Vec3(0, 0, -1), 0.6f, kRed8);
  cube(Vec3(-1.5f, 0, 2), 1.0f, kBlue8);
  const UiFrame f = ui.Draw();
  EXPECT_TRUE(Looks(f.At(100, 100), kRed));   // the cube in front hides the board
  EXPECT_TRUE(Looks(f.At(100, 160), kGreen));  // the board, above the cube
  EXPECT_TRUE(Looks(f.At(45, 100), kGreen));   // the board hides the cube behind it
  EXPECT_EQ(f.Count(0, 0, 200, 200, kBlue), 0);
  EXPECT_TRUE(Looks(f.At(2, 2), kBlack));  // outside the board: the background
}

TEST(UiRender, WorldCanvasTextFacesTheCamera) {
  SetUiFontDirectory(UiTestFontDirectory());
  UiOffscreen ui(200, 200);
  SceneObject* camObj = ui.scene->CreateObject("camera");
  camObj->SetPosition(Vec3(0, 0, -5));
  camObj->AddComponent<Camera>()->background = Rgba8{0, 0, 0, 255};
  Canvas* sign = MakeCanvas(*ui.scene, CanvasMode::World);
  sign->worldSize = Vec2(400, 200);
  sign->pixelsPerUnit = 100;
  auto* text = MakeElement(&sign->Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})->Object().AddComponent<UiText>();
  text->text = "L";
  text->fontSize = 180;
  text->outlineWidth = 0;
  text->align = TextAlign::Left;
  const UiFrame f = ui.Draw();
  // An upright L at the board's left: its stem's column is lit high and low, its foot
  // runs to the right at the bottom, and nothing is lit on the right half.
  const int lit = f.Count(0, 0, 200, 200, kWhite, 40);
  EXPECT_GT(lit, 200) << lit;
  EXPECT_EQ(f.Count(100, 0, 200, 200, kWhite, 40), 0);
  int stemX = -1;
  for (int x = 0; x < 100 && stemX < 0; ++x)
    if (f.Count(x, 60, x + 1, 140, kWhite, 40) > 25) stemX = x;
  ASSERT_GE(stemX, 0);
  int footY = -1;
  for (int y = 0; y < 200 && footY < 0; ++y)
    if (f.Count(stemX, y, stemX + 1, y + 1, kWhite, 40) == 1) footY = y;
  ASSERT_GE(footY, 0);
  // The foot: lit to the right of the stem at the bottom, dark there higher up.
  EXPECT_GT(f.Count(stemX + 8, footY, stemX + 20, footY + 4, kWhite, 40), 20);
  EXPECT_EQ(f.Count(stemX + 12, footY + 40, stemX + 20, footY + 50, kWhite, 40), 0);
  SetUiFontDirectory("");
}

}  // namespace
