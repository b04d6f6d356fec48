/*
 * Builds the demo scene in one pass: camera, lights, ground, hills, cube block, fireworks, then a
 * world canvas and a screen canvas. Pictures come from the content or are painted pixel by pixel:
 * each shape is a signed distance function that Fill turns into edge coverage and Blend lays over
 * what is already there, so painting order is depth order. Small builder functions create an
 * object, attach its component and hand the component back for the caller to adjust. The last step
 * gives DemoMotion references to the block and the bar's fill, which it then animates each tick.
 */
#include "demo/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoMotion.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/Content.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticlePlayer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace unearth {

using namespace platform;

namespace {

// --- pictures painted in code (RGBA8, rows from the top), antialiased by coverage ---

class Canvas2D {
 public:
  // Four bytes per pixel, all zero, so a picture starts fully transparent and unpainted corners
  // stay that way.
  Canvas2D(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}

  // Blends `c` over the pixel with coverage `a` (0..1).
  void Blend(int x, int y, Vec4 c, float a) {
    // Pixels outside the picture are dropped, so a shape may overhang the edges. Zero coverage
    // leaves the pixel untouched.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0.0f) return;
    a = std::min(1.0f, a) * c.a;
    std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)) * 4];
    const float da = p[3] / 255.0f;
    // Source-over blending with straight alpha. Half coverage of an opaque colour on an empty
    // pixel gives oa = 0.5.
    const float oa = a + da * (1.0f - a);
    for (int i = 0; i < 3; ++i) {
      const float dst = p[i] / 255.0f;
      // Dividing by the combined alpha keeps the stored colour unpremultiplied: on an empty pixel
      // the result is exactly c, not a darkened c. The test on oa avoids dividing by zero.
      const float out = oa > 0.0f ? (c[i] * a + dst * da * (1.0f - a)) / oa : 0.0f;
      p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0f, 1.0f) * 255.0f));
    }
    p[3] = static_cast<std::uint8_t>(std::lround(oa * 255.0f));
  }

  // Fills where `dist(x, y)` (signed distance in pixels, negative inside) is below 0,
  // coloured by `color(x, y)`.
  template <class Dist, class Color>
  void Fill(Dist dist, Color color) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        // Distances are measured from pixel centres, hence the half.
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        // The edge is a ramp one pixel wide: a centre 0.5 or more inside is fully covered, one on
        // the edge gets 0.5, and one 0.5 or more outside gets nothing.
        const float cover = std::clamp(0.5f - dist(fx, fy), 0.0f, 1.0f);
        if (cover > 0.0f) Blend(x, y, color(fx, fy), cover);
      }
  }

  std::shared_ptr<Sprite> ToSprite(const std::string& name) {
    return Sprite::Whole(Texture::FromRgba8(w_, h_, px_, true, name));
  }
  int W() const { return w_; }
  int H() const { return h_; }

 private:
  int w_, h_;
  std::vector<std::uint8_t> px_;
};

// Signed distance to a box centred at (cx, cy) with half sizes hw and hh and corner radius r,
// which must not exceed either half size. The box is shrunk by r, measured, then grown back, which
// rounds the corners. At the centre of a box with half sizes 10 and 5 and radius 2, q is (-8, -3)
// and the result is -3 - 2 = -5, the distance to the nearest side.
float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Clamping t lets callers pass ramps that start below 0 or run past 1.
Vec4 Mix(Vec4 a, Vec4 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
Vec4 Hex(std::uint32_t rgb, float a = 1.0f) {
  return Vec4(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a);
}

// White rounded rectangle: the UI tints it (bars, buttons).
std::shared_ptr<Sprite> PaintRounded(int w, int h, float radius, const std::string& name) {
  Canvas2D c(w, h);
  const float hw = static_cast<float>(w) * 0.5f, hh = static_cast<float>(h) * 0.5f;
  // The shape is inset by one pixel so its soft edge fits inside the picture. The shade stays pure
  // white for the top 35 percent, where the ramp is negative, and then moves up to 0.65 of the way
  // to the grey at the bottom.
  c.Fill([&](float x, float y) { return RoundedBox(x, y, hw, hh, hw - 1.0f, hh - 1.0f, radius); },
         [&](float, float y) { return Mix(Vec4(1.0f), Hex(0xd8d8e0), y / static_cast<float>(h) - 0.35f); });
  return c.ToSprite(name);
}

// A crystal: a cut gem with light and dark facets.
std::shared_ptr<Sprite> PaintGem(int size) {
  Canvas2D c(size, size);
  const float s = static_cast<float>(size);
  // Corners are fractions of the picture size, with y pointing down. The left, right and inner
  // corners share one height, so the upper facets meet the lower ones along a straight line.
  const Vec2 top(0.5f * s, 0.08f * s), left(0.08f * s, 0.38f * s), right(0.92f * s, 0.38f * s),
      bottom(0.5f * s, 0.94f * s), innerL(0.32f * s, 0.38f * s), innerR(0.68f * s, 0.38f * s);
  // Makes a distance function from three corners. They must be distinct, since an edge of zero
  // length cannot be normalized.
  auto triangle = [](Vec2 a, Vec2 b, Vec2 d) {
    return [a, b, d](float x, float y) {
      const Vec2 p(x, y);
      auto edge = [&](Vec2 u, Vec2 v) {
        const Vec2 e = v - u;
        const Vec2 n = glm::normalize(Vec2(e.y, -e.x));
        return glm::dot(p - u, n);
      };
      // Winding of the corners decides the inside; take the larger distance either way.
      const float d1 = std::max({edge(a, b), edge(b, d), edge(d, a)});
      // The same test for the opposite winding. Inside the triangle one of the two maxima is
      // negative; outside both are positive, so the smaller one is negative only inside.
      const float d2 = std::max({-edge(a, b), -edge(b, d), -edge(d, a)});
      return std::min(d1, d2);
    };
  };
  auto flat = [](Vec4 col) { return [col](float, float) { return col; }; };
  // Outline first, slightly larger, then the facets.
  const Vec2 mid(0.5f * s, 0.5f * s);
  // Scales a corner by 8 percent about the picture's middle. The top corner moves from 0.08 to 0.5
  // - 0.42 * 1.08 = 0.046 of the size, which still lies within the picture.
  auto grow = [&](Vec2 p) { return mid + (p - mid) * 1.08f; };
  const Vec4 outline = Hex(0x2a1d4a);
  // Two dark triangles sharing the centre line cover the whole gem. The facets go on top, leaving
  // a dark rim; where two facets meet, each covers the pixel only partly, so a little of the dark
  // shows through as a fine line.
  c.Fill(triangle(grow(top), grow(left), grow(bottom)), flat(outline));
  c.Fill(triangle(grow(top), grow(right), grow(bottom)), flat(outline));
  c.Fill(triangle(top, left, innerL), flat(Hex(0x9ff3ff)));
  c.Fill(triangle(top, innerL, innerR), flat(Hex(0xe8fdff)));
  c.Fill(triangle(top, innerR, right), flat(Hex(0x6fd8f2)));
  c.Fill(triangle(left, innerL, bottom), flat(Hex(0x36a9d6)));
  c.Fill(triangle(innerL, innerR, bottom), flat(Hex(0x58c6ea)));
  c.Fill(triangle(innerR, right, bottom), flat(Hex(0x2283bb)));
  return c.ToSprite("demo:gem");
}

// A framed little landscape for the world-space canvas (a film frame of the scene).
std::shared_ptr<Sprite> PaintPicture(int w, int h) {
  Canvas2D c(w, h);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float r = 0.08f * fh;
  auto frame = [&](float x, float y) { return RoundedBox(x, y, fw * 0.5f, fh * 0.5f, fw * 0.5f - 1, fh * 0.5f - 1, r); };
  c.Fill(frame, [](float, float) { return Hex(0xfff6e0); });
  // The cream border is 6 percent of the height: 14.4 pixels less the frame's own one-pixel margin
  // at a height of 240.
  const float inset = 0.06f * fh;
  auto inner = [&](float x, float y) {
    return RoundedBox(x, y, fw * 0.5f, fh * 0.5f, fw * 0.5f - inset, fh * 0.5f - inset, r * 0.6f);
  };
  c.Fill(inner, [&](float, float y) { return Mix(Hex(0x5ab8f0), Hex(0xffd9a8), y / fh); });
  // Sun, then two hills clipped to the inner frame.
  c.Fill([&](float x, float y) { return std::max(glm::length(Vec2(x - fw * 0.72f, y - fh * 0.36f)) - fh * 0.14f, inner(x, y)); },
         [](float, float) { return Hex(0xfff2a0); });
  // Taking the larger of two distances intersects the shapes. The circle's centre lies below the
  // picture and its top reaches 1.25 - 0.62 = 0.63 of the height, so just its cap shows as a hill.
  c.Fill([&](float x, float y) { return std::max(glm::length(Vec2(x - fw * 0.28f, y - fh * 1.25f)) - fh * 0.62f, inner(x, y)); },
         [](float, float) { return Hex(0x7cc35a); });
  // This crest is lower, at 1.45 - 0.72 = 0.73 of the height, and it covers the first hill where
  // they overlap because it is painted later.
  c.Fill([&](float x, float y) { return std::max(glm::length(Vec2(x - fw * 0.78f, y - fh * 1.45f)) - fh * 0.72f, inner(x, y)); },
         [](float, float) { return Hex(0x4f9e45); });
  return c.ToSprite("demo:picture");
}

// The content's picture when it has one; a picture it has but cannot load is reported.
std::shared_ptr<Sprite> SpriteFrom(Content* content, const std::string& file, Scene& scene) {
  // Null tells the caller to paint its own picture. Having no content or no such file is an
  // ordinary case and is not logged.
  if (!content || !std::filesystem::exists(content->Root() / file)) return nullptr;
  try {
    return content->GetSprite(file);
  } catch (const std::exception& e) {
    scene.App().Log(LogLevel::Warning, std::string("demo scene: painting its own picture instead: ") + e.what());
    return nullptr;
  }
}

// The result is shared by the boxes that receive it, so changing it later changes all of them.
// Per-box differences belong in the renderer's tint, as BuildBlock does.
std::shared_ptr<Material> MakeMaterial(const std::string& name, std::uint32_t rgb, Shading shading) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = Hex(rgb);
  m->shading = shading;
  m->useVertexColor = false;
  return m;
}

// Returns the renderer so the caller can still set the tint, the shadows or, through Object(), the
// rotation. With a null parent the local position serves as the world position.
MeshRenderer* AddBox(Scene& scene, SceneObject* parent, const std::string& name, const Vec3& localPos,
                     const Vec3& scale, std::shared_ptr<Material> m) {
  SceneObject* o = scene.CreateObject(name, parent);
  o->SetLocalPosition(localPos);
  o->SetLocalScale(scale);
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Cube();
  r->material = std::move(m);
  return r;
}

RectTransform* AddElement(Scene& scene, SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 pivot,
                          Vec2 position, Vec2 size) {
  SceneObject* o = scene.CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  // Both anchors sit on one point, so sizeDelta is the element's plain size. Callers that want it
  // to stretch with its parent set the anchors apart afterwards.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = pivot;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return rt;
}

UiText* AddText(Scene& scene, SceneObject* parent, const std::string& name, const std::string& text, float fontSize,
                Vec2 anchor, Vec2 position, Vec2 size) {
  // The pivot is the centre, so `position` places the middle of the text box, not its corner.
  auto* rt = AddElement(scene, parent, name, anchor, Vec2(0.5f), position, size);
  auto* t = rt->Object().AddComponent<UiText>();
  t->text = text;
  t->fontSize = fontSize;
  // The outline grows with the type: 6.72 at size 96, 3.92 at size 56.
  t->outlineWidth = fontSize * 0.07f;
  return t;
}

void BuildBlock(Scene& scene, SceneObject* block) {
  // 18 x 14 x 18 cubes of 0.3: grass on the top three layers, soil below.
  constexpr int kW = 18, kH = 14, kD = 18;
  // Cubes are slightly smaller than their spacing, leaving a gap of 0.015 that makes each one
  // readable.
  constexpr float kStep = 0.3f, kSize = 0.285f;
  auto soil = MakeMaterial("demo:soil", 0xb07a4a, Shading::Toon);
  auto grass = MakeMaterial("demo:grass", 0x7ccf5a, Shading::Toon);
  Random rng(0xc0ffeeULL);  // the same speckle on every run
  // Centres the grid on the block's own origin, so it spins about its middle: cube centres run
  // from -2.55 to 2.55 in x and z, and from -1.95 to 1.95 in y.
  const Vec3 origin(-(kW - 1) * 0.5f * kStep, -(kH - 1) * 0.5f * kStep, -(kD - 1) * 0.5f * kStep);
  // One random value is drawn per cube in this loop order. Reordering the loops, or drawing more
  // values, changes the pattern even with the fixed seed.
  for (int y = 0; y < kH; ++y)
    for (int z = 0; z < kD; ++z)
      for (int x = 0; x < kW; ++x) {
        const bool top = y >= kH - 3;
        auto* r = AddBox(scene, block, "cube", origin + Vec3(x, y, z) * kStep, Vec3(kSize), top ? grass : soil);
        // A little per-cube variation; tints do not split batches.
        const float v = rng.Range(0.88f, 1.06f);
        r->tint = Vec4(v, v, v, 1.0f);
      }
}

}  // namespace

void BuildDemoScene(Scene& scene, Content* content) {
  // --- camera and sky ---
  SceneObject* camObj = scene.CreateObject("Main Camera");
  camObj->SetPosition(Vec3(0.0f, 5.4f, -13.5f));
  // The direction is computed from the position just set, so the two calls must stay in this
  // order. The view aims at a point 1.5 above the origin.
  camObj->SetRotation(math::LookRotation(Vec3(0.0f, 1.5f, 0.0f) - camObj->Position()));
  auto* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 60.0f;
  cam->background = Rgba8{120, 190, 245, 255};
  cam->gradientBackground = true;
  cam->backgroundBottom = Rgba8{255, 214, 170, 255};

  // --- lights ---
  SceneObject* sunObj = scene.CreateObject("Sun");
  // The direction has a positive z, the way the camera looks, so the sun lights the faces turned
  // towards the viewer.
  sunObj->SetRotation(math::LookRotation(Vec3(0.45f, -1.0f, 0.55f)));
  auto* sun = sunObj->AddComponent<Light>();
  sun->type = LightType::Directional;
  sun->color = Rgba8{255, 244, 226, 255};
  sun->intensity = 0.85f;
  sun->shadows = true;

  SceneObject* skyObj = scene.CreateObject("Sky Light");
  auto* sky = skyObj->AddComponent<Light>();
  sky->type = LightType::Ambient;
  sky->color = Rgba8{170, 190, 235, 255};
  sky->groundColor = Rgba8{150, 120, 110, 255};
  sky->intensity = 0.55f;

  SceneObject* spotObj = scene.CreateObject("Spot Light");
  spotObj->SetPosition(Vec3(-3.2f, 4.5f, -3.5f));
  // Aims at a point near the front of the block, about 4.8 units from the lamp and so well within
  // its range of 9.
  spotObj->SetRotation(math::LookRotation(Vec3(-0.8f, 1.0f, -1.2f) - spotObj->Position()));
  auto* spot = spotObj->AddComponent<Light>();
  spot->type = LightType::Spot;
  spot->color = Rgba8{255, 150, 70, 255};
  spot->intensity = 1.6f;
  spot->range = 9.0f;
  spot->spotAngle = 42.0f;

  // --- ground and background objects ---
  auto ground = MakeMaterial("demo:ground", 0xf1d7a6, Shading::Toon);
  AddBox(scene, nullptr, "Ground", Vec3(0.0f, -2.25f, 0.0f), Vec3(40.0f, 0.2f, 40.0f), ground)->castShadows = false;
  auto hills = MakeMaterial("demo:hill", 0x93c47d, Shading::Toon);
  // Far hills are flat haze between sky and ground: depth without detail.
  auto farHill = MakeMaterial("demo:far-hill", 0xb4d2ee, Shading::Unlit);
  // The first two hills stand on the ground. The last two are centred at z 26 and 28, past its far
  // edge at 20, and take the flat haze material.
  const struct {
    Vec3 at, size;
    float yaw;
    bool nearOne;
  } props[] = {
      {{-9.0f, -1.0f, 14.0f}, {6.0f, 4.0f, 6.0f}, 35.0f, true},
      {{8.5f, -0.5f, 16.0f}, {7.0f, 5.0f, 7.0f}, 20.0f, true},
      {{-3.0f, 0.5f, 26.0f}, {12.0f, 8.0f, 8.0f}, 45.0f, false},
      {{13.0f, 1.0f, 28.0f}, {10.0f, 9.0f, 10.0f}, 10.0f, false},
  };
  for (const auto& p : props) {
    auto* r = AddBox(scene, nullptr, "Hill", p.at, p.size, p.nearOne ? hills : farHill);
    r->Object().SetLocalRotation(math::Euler(0.0f, p.yaw, 0.0f));
    r->castShadows = false;
  }

  // --- the block ---
  SceneObject* block = scene.CreateObject("Block");
  // The lowest cubes end at -0.05 - 1.95 - 0.1425 = -2.1425, just above the ground's top at -2.25
  // + 0.1 = -2.15. Changing the cube size, the layer count or the ground means recomputing this
  // height.
  block->SetPosition(Vec3(0.0f, -0.05f, 0.0f));
  BuildBlock(scene, block);

  // --- fireworks over the block ---
  SceneObject* fwObj = scene.CreateObject("Fireworks");
  fwObj->SetPosition(Vec3(0.0f, 3.6f, -1.5f));
  auto* fw = fwObj->AddComponent<ParticlePlayer>();
  fw->count = 120;
  // A long show, so any frame has bursts in flight (looping waits for the last to fade).
  fw->bursts = 100;
  // A hundred bursts 0.45 apart make a show of about 45 seconds. Particles live two to about three
  // intervals, so several bursts overlap.
  fw->burstInterval = 0.45f;
  fw->burstRadius = 2.6f;
  fw->speedMin = 3.0f;
  fw->speedMax = 5.0f;
  fw->drag = 1.6f;
  fw->lifetimeMin = 0.9f;
  fw->lifetimeMax = 1.4f;
  fw->startSize = 0.3f;
  fw->endSize = 0.08f;
  fw->gravity = 2.5f;
  fw->worldSpace = true;
  // Blended, not added: a bright sky would wash added colours out to white.
  fw->additive = false;
  fw->loop = true;
  fw->palette = {Rgba8{255, 90, 120, 255}, Rgba8{255, 220, 90, 255}, Rgba8{120, 230, 255, 255},
                 Rgba8{190, 120, 255, 255}};
  // Alpha 0 at the end makes the particles fade out instead of vanishing at once.
  fw->endColor = Rgba8{255, 140, 60, 0};
  fw->Play();

  // --- world-space canvas: a picture standing behind the block ---
  SceneObject* film = scene.CreateObject("Film Canvas");
  // While spinning, the block's corners sweep a radius of about 2.69 * 1.41 = 3.8, so at z 4.5 the
  // picture stays clear of them.
  film->SetPosition(Vec3(0.0f, 3.85f, 4.5f));
  auto* filmCanvas = film->AddComponent<Canvas>();
  filmCanvas->mode = CanvasMode::World;
  // At 100 pixels per unit this is 4.8 by 3 world units.
  filmCanvas->worldSize = Vec2(480.0f, 300.0f);
  filmCanvas->pixelsPerUnit = 100.0f;
  std::shared_ptr<Sprite> picture = SpriteFrom(content, "demo/picture.svg", scene);
  // 384 by 240 has the same 8:5 shape as the canvas, so the painted picture is not distorted.
  if (!picture) picture = PaintPicture(384, 240);
  auto* filmRect = AddElement(scene, film, "Picture", Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(480.0f, 300.0f));
  // Anchors at opposite corners make the rect follow its parent, and a zero sizeDelta then means
  // the same size as the parent. This replaces the fixed size passed above.
  filmRect->anchorMin = Vec2(0.0f);
  filmRect->anchorMax = Vec2(1.0f);
  filmRect->sizeDelta = Vec2(0.0f);
  filmRect->Object().AddComponent<UiImage>()->sprite = picture;

  // --- screen canvas: counter, bar, title, button ---
  SceneObject* ui = scene.CreateObject("Canvas");
  auto* canvas = ui->AddComponent<Canvas>();
  canvas->mode = CanvasMode::ScreenScaled;
  canvas->sortOrder = 10;
  auto* scaler = ui->AddComponent<CanvasScaler>();
  // The offsets and sizes below are laid out in this 720 by 1280 space.
  scaler->referenceResolution = Vec2(720.0f, 1280.0f);
  scaler->SetMatchWidthOrHeight(0.5f);

  std::shared_ptr<Sprite> gem = SpriteFrom(content, "demo/gem.svg", scene);
  if (!gem) gem = PaintGem(96);
  // Anchor and pivot are both the top left corner, so the offset is the margin from there, with y
  // negative going down.
  auto* gemRect = AddElement(scene, ui, "Crystal Icon", Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(28.0f, -36.0f),
                             Vec2(84.0f, 84.0f));
  gemRect->Object().AddComponent<UiImage>()->sprite = gem;
  // The text box is placed by its centre: -78 is the icon's middle (-36 - 84 / 2), and 190 - 160 /
  // 2 = 110 puts the left edge by the icon's right side at 112.
  auto* count = AddText(scene, ui, "Crystal Count", "128", 56.0f, Vec2(0.0f, 1.0f), Vec2(190.0f, -78.0f),
                        Vec2(160.0f, 70.0f));
  count->align = TextAlign::Left;

  // Radius 15 is the inset half height, 32 / 2 - 1, which gives fully round ends. Track and fill
  // share the sprite and differ by tint.
  auto barShape = PaintRounded(256, 32, 15.0f, "demo:bar");
  auto* barBack = AddElement(scene, ui, "Progress", Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, -150.0f),
                             Vec2(560.0f, 46.0f));
  auto* backImg = barBack->Object().AddComponent<UiImage>();
  backImg->sprite = barShape;
  backImg->color = Rgba8{50, 40, 80, 190};
  auto* fillRect = AddElement(scene, &barBack->Object(), "Fill", Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(0.0f));
  fillRect->anchorMin = Vec2(0.0f);
  fillRect->anchorMax = Vec2(1.0f);
  // With stretched anchors, -10 makes the fill 10 smaller than the track, a border of 5 on each
  // side.
  fillRect->sizeDelta = Vec2(-10.0f, -10.0f);
  auto* fill = fillRect->Object().AddComponent<UiImage>();
  fill->sprite = barShape;
  fill->color = Rgba8{255, 206, 64, 255};
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount = 0.0f;

  AddText(scene, ui, "Title", "UNEARTH", 96.0f, Vec2(0.5f, 1.0f), Vec2(0.0f, -265.0f), Vec2(640.0f, 120.0f));

  auto* button = AddElement(scene, ui, "Dig Button", Vec2(0.5f, 0.0f), Vec2(0.5f), Vec2(0.0f, 190.0f),
                            Vec2(360.0f, 124.0f));
  auto* buttonImg = button->Object().AddComponent<UiImage>();
  buttonImg->sprite = PaintRounded(240, 84, 38.0f, "demo:button");
  buttonImg->color = Rgba8{92, 196, 92, 255};
  auto* buttonCmp = button->Object().AddComponent<UiButton>();
  buttonCmp->operationName = "DemoDig";
  AppServices* app = &scene.App();
  // The handler runs long after this function has returned, so it holds a copy of the pointer and
  // no reference to a local. The services must outlive the button.
  buttonCmp->onClick = [app] { app->Log(LogLevel::Info, "demo scene: the button was pressed"); };
  AddText(scene, &button->Object(), "Label", "DIG!", 64.0f, Vec2(0.5f), Vec2(0.0f, 4.0f), Vec2(340.0f, 110.0f));

  // --- motion ---
  auto* motion = scene.CreateObject("Demo Motion")->AddComponent<DemoMotion>();
  motion->spinning = block;
  motion->bar = fill;
}

}  // namespace unearth
