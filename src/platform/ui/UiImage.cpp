/*
 * Works out the geometry and texture coordinates that draw a picture in a rect, and reads the
 * component's settings from content. FilledShape passes a usable sliced picture to SlicedShape,
 * which returns separate triangles; other pictures become a fan, optionally fitted to the
 * picture's proportions first. Both paths crop the texture along with the shape, so a partial fill
 * uncovers the picture instead of squeezing it. NativeSize feeds the slicing, the fitting and
 * SetNativeSize, so a wrong sprite size shows in all three.
 */
#include "platform/ui/UiImage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/UiLayout.h"

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979f;

// Infinity becomes 0 just as NaN does, not 1.
float Clamp01OrZero(float f) { return std::isfinite(f) ? math::Clamp01(f) : 0.0f; }

// Point on the square [-1, 1]^2 boundary at a clockwise angle from straight up.
Vec2 SquareBoundary(float radians) {
  const Vec2 d(std::sin(radians), std::cos(radians));
  // Dividing by the larger part moves the point out to the square's edge: 30 degrees gives (0.5,
  // 0.866), then (0.577, 1). Sine and cosine are never both zero, so neither is m.
  const float m = std::max(std::fabs(d.x), std::fabs(d.y));
  return d / m;
}

}  // namespace

void UiImage::SetFillAmount(float f) { fillAmount = Clamp01OrZero(f); }

Vec2 UiImage::NativeSize() const {
  if (!sprite) return Vec2(0.0f);
  Vec2 size(sprite->pixelWidth, sprite->pixelHeight);
  if ((size.x <= 0.0f || size.y <= 0.0f) && sprite->texture) {
    // Texture pixels back to picture pixels, so 2x art takes the room of its source.
    const float perPixel = sprite->scale > 0.0f && std::isfinite(sprite->scale) ? sprite->scale : 1.0f;
    // Half the width of a 512-pixel texture at scale 2 gives 0.5 * 512 / 2 = 128. Both axes are
    // replaced even if only one was missing.
    size = Vec2(std::fabs(sprite->u1 - sprite->u0) * static_cast<float>(sprite->texture->Width()),
                std::fabs(sprite->v1 - sprite->v0) * static_cast<float>(sprite->texture->Height())) /
           perPixel;
  }
  return size;
}

void UiImage::SetNativeSize() {
  if (!sprite) return;
  auto* rt = Object().GetComponent<RectTransform>();
  if (!rt) rt = Object().AddComponent<RectTransform>();
  // Anchors stay, so the element keeps its place; stretched axes give up their span.
  const Vec2 span = (rt->anchorMax - rt->anchorMin) * UiLayout::ParentOf(Object()).Size();
  // In a parent 400 wide with anchors at 0 and 1, a 100-wide picture gets a sizeDelta of -300. The
  // span is the parent's present one, so a later resize of the parent still changes a stretched
  // element.
  rt->sizeDelta = NativeSize() - span;
}

namespace {

// Nine quads of a sliced picture, cut back to the filled share.
UiImage::Shape SlicedShape(const Sprite& sprite, Vec2 native, Vec4 border, float scale, Vec2 lo, Vec2 hi,
                           FillMethod method, float fill) {
  // The caller has checked that both parts of native are above zero; the texture shares below
  // divide by them.
  UiImage::Shape out;
  out.triangles = true;
  const Vec2 size = hi - lo;
  border = glm::max(border, Vec4(0.0f));
  // Borders that together outgrow the rect shrink to fit it.
  float kx = scale, ky = scale;
  // Borders of 40 and 40 at scale 2 need 160; in a rect 100 wide kx drops to 100 / 80 = 1.25,
  // giving 50 each and an empty middle. The branch is taken only when the borders' sum is above
  // zero, so the division holds. Each axis shrinks on its own.
  if ((border.x + border.z) * kx > std::fabs(size.x)) kx = std::fabs(size.x) / (border.x + border.z);
  if ((border.y + border.w) * ky > std::fabs(size.y)) ky = std::fabs(size.y) / (border.y + border.w);
  const float xs[4] = {lo.x, lo.x + border.x * kx, hi.x - border.z * kx, hi.x};
  const float ys[4] = {lo.y, lo.y + border.y * ky, hi.y - border.w * ky, hi.y};
  const float du = sprite.u1 - sprite.u0, dv = sprite.v0 - sprite.v1;  // v runs from the top
  // Texture cuts use the unscaled border: 15 of 60 picture pixels puts the first cut a quarter of
  // the way across, whatever the border's size on screen.
  const float us[4] = {sprite.u0, sprite.u0 + du * std::min(border.x / native.x, 1.0f),
                       sprite.u1 - du * std::min(border.z / native.x, 1.0f), sprite.u1};
  const float vs[4] = {sprite.v1, sprite.v1 + dv * std::min(border.y / native.y, 1.0f),
                       sprite.v0 - dv * std::min(border.w / native.y, 1.0f), sprite.v0};
  const float xEnd = method == FillMethod::Horizontal ? lo.x + size.x * fill : hi.x;
  const float yEnd = method == FillMethod::Vertical ? lo.y + size.y * fill : hi.y;
  // Ends a strip at the fill limit and moves its texture coordinate in proportion: a strip from 10
  // to 30 with texture 0.2 to 0.6, cut at 15, ends at 0.3.
  auto cut = [](const float* edge, const float* tex, int i, float end, float& e1, float& t1) {
    e1 = edge[i + 1];
    t1 = tex[i + 1];
    if (e1 > end) {
      const float span = edge[i + 1] - edge[i];
      t1 = tex[i] + (tex[i + 1] - tex[i]) * (span > 0.0f ? (end - edge[i]) / span : 0.0f);
      e1 = end;
    }
  };
  for (int j = 0; j < 3; ++j) {
    // Skips strips without height, such as a zero border or a squeezed-out middle, and those
    // wholly beyond the fill.
    if (!(ys[j + 1] > ys[j]) || ys[j] >= yEnd) continue;
    float y1 = 0.0f, v1 = 0.0f;
    cut(ys, vs, j, yEnd, y1, v1);
    for (int i = 0; i < 3; ++i) {
      if (!(xs[i + 1] > xs[i]) || xs[i] >= xEnd) continue;
      float x1 = 0.0f, u1 = 0.0f;
      cut(xs, us, i, xEnd, x1, u1);
      const Vec2 p[4] = {{xs[i], ys[j]}, {x1, ys[j]}, {x1, y1}, {xs[i], y1}};
      const Vec2 t[4] = {{us[i], vs[j]}, {u1, vs[j]}, {u1, v1}, {us[i], v1}};
      // Two triangles sharing the diagonal from corner 0 to corner 2, matching the triangles flag
      // set above.
      for (int k : {0, 1, 2, 0, 2, 3}) {
        out.points.push_back(p[k]);
        out.uvs.push_back(t[k]);
      }
    }
  }
  return out;
}

}  // namespace

UiImage::Shape UiImage::FilledShape(const Vec2& rectMin, const Vec2& rectMax) const {
  const float filled = fillMethod == FillMethod::None ? 1.0f : Clamp01OrZero(fillAmount);
  // Slicing is decided before preserveAspect is looked at, so a sliced picture fills the whole
  // rect. Unusable sizes or borders fall through to the plain stretched picture.
  if (sliced && sprite && fillMethod != FillMethod::Radial360) {
    const Vec2 native = NativeSize();
    if (native.x > 0.0f && native.y > 0.0f && math::IsFinite(Vec3(border)) && std::isfinite(border.w) &&
        std::isfinite(borderScale) && borderScale >= 0.0f) {
      if (filled <= 0.0f) return Shape{};
      return SlicedShape(*sprite, native, border, borderScale, rectMin, rectMax, fillMethod, filled);
    }
  }
  Shape out;
  Vec2 lo = rectMin, hi = rectMax;
  if (preserveAspect && sprite) {
    const Vec2 native = NativeSize();
    const Vec2 size = hi - lo;
    if (native.x > 0.0f && native.y > 0.0f && size.x > 0.0f && size.y > 0.0f) {
      // A 50 by 50 picture in a 200 by 100 rect gets k = min(4, 2) = 2, so it is drawn 100 by 100
      // with 50 free on either side.
      const float k = std::min(size.x / native.x, size.y / native.y);
      const Vec2 fitted = native * k;
      lo = lo + (size - fitted) * 0.5f;
      hi = lo + fitted;
    }
  }
  const Vec2 size = hi - lo;
  const float u0 = sprite ? sprite->u0 : 0.0f, u1 = sprite ? sprite->u1 : 1.0f;
  const float v0 = sprite ? sprite->v0 : 0.0f, v1 = sprite ? sprite->v1 : 1.0f;
  auto add = [&](const Vec2& p) {
    // Shares are taken of the full rect, not the filled part, which is what crops the texture. An
    // axis without size uses 0 to avoid dividing by zero.
    const Vec2 s(size.x != 0.0f ? (p.x - lo.x) / size.x : 0.0f, size.y != 0.0f ? (p.y - lo.y) / size.y : 0.0f);
    out.points.push_back(p);
    out.uvs.push_back(Vec2(u0 + (u1 - u0) * s.x, v1 + (v0 - v1) * s.y));  // v runs from the top
  };
  const float fill = filled;
  if (fill <= 0.0f) return out;

  switch (fillMethod) {
    case FillMethod::None:
    case FillMethod::Horizontal:
    case FillMethod::Vertical: {
      Vec2 top = hi;
      if (fillMethod == FillMethod::Horizontal) top.x = lo.x + size.x * fill;
      if (fillMethod == FillMethod::Vertical) top.y = lo.y + size.y * fill;
      add(lo);
      add(Vec2(top.x, lo.y));
      add(top);
      add(Vec2(lo.x, top.y));
      break;
    }
    case FillMethod::Radial360: {
      const Vec2 centre = (lo + hi) * 0.5f;
      // Angles are measured on a square that is then stretched to the rect, so a fill of 0.125
      // ends exactly at the top right corner even in a wide rect.
      auto onRect = [&](const Vec2& unit) { return centre + unit * size * 0.5f; };
      const float end = fill * 2.0f * kPi;
      add(centre);
      add(onRect(Vec2(0.0f, 1.0f)));
      // Corners of the square lie at 45, 135, 225 and 315 degrees clockwise from up.
      const Vec2 corners[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
      for (int i = 0; i < 4; ++i) {
        const float angle = (45.0f + 90.0f * static_cast<float>(i)) * kPi / 180.0f;
        // A corner lying exactly at the end is left to the closing point below, so it is not added
        // twice. A fill of 0.4 ends at 144 degrees: centre, top, the corners at 45 and 135, then
        // the end point.
        if (angle >= end) break;
        add(onRect(corners[i]));
      }
      add(onRect(SquareBoundary(end)));
      break;
    }
  }
  return out;
}

void UiImage::Load(FieldReader& r) {
  // The rect and the sprite are read first because the sliced and nativeSize steps below depend on
  // them.
  if (auto* rt = Object().GetComponent<RectTransform>()) RectTransform::LoadRectFields(r, *rt);
  if (r.Has("sprite")) sprite = r.SpriteRef("sprite");
  r.Opt("color", color);
  // The names must stay in the order of the FillMethod values, since the result is cast straight
  // to that type.
  if (r.Has("fill"))
    fillMethod = static_cast<FillMethod>(r.Enum("fill", {"none", "horizontal", "vertical", "radial360"}));
  r.Opt("fillAmount", fillAmount);
  // Written as a negated range so that NaN is refused too.
  if (!(fillAmount >= 0.0f && fillAmount <= 1.0f)) r.Fail("fillAmount", "expected a number from 0 to 1");
  r.Opt("preserveAspect", preserveAspect);
  r.Opt("blocksPointer", blocksPointer);
  if (r.Has("sliced")) {
    const auto& node = r.Node().at("sliced");
    const char* expected = "expected false or {\"border\": [left, bottom, right, top], \"scale\": ...}";
    if (node.is_boolean()) {
      if (node.get<bool>()) r.Fail("sliced", expected);
      sliced = false;
    } else if (node.is_object()) {
      FieldReader sub = r.Sub("sliced");
      // Without a border field, b refers to the whole node only so that the reference has a
      // target; the next test reports the missing field.
      const auto& b = sub.Has("border") ? sub.Node().at("border") : node;
      if (!sub.Has("border") || !b.is_array() || b.size() != 4)
        sub.Fail("border", "expected four numbers: left, bottom, right, top (sprite pixels)");
      for (std::size_t i = 0; i < 4; ++i) {
        if (!b[i].is_number() || !std::isfinite(b[i].get<double>()) || b[i].get<double>() < 0.0)
          sub.Fail("border", "expected four numbers of 0 or more: left, bottom, right, top (sprite pixels)");
        // Indices 0 to 3 fill x, y, z and w, which SlicedShape reads as left, bottom, right and
        // top.
        border[static_cast<int>(i)] = b[i].get<float>();
      }
      sub.Opt("scale", borderScale);
      if (!(borderScale > 0.0f && std::isfinite(borderScale))) sub.Fail("scale", "expected a positive number");
      if (!sprite) r.Fail("sliced", "needs a sprite to slice");
      sliced = true;
    } else {
      r.Fail("sliced", expected);
    }
  }
  bool nativeSize = false;
  r.Opt("nativeSize", nativeSize);
  if (nativeSize) {
    if (!sprite) r.Fail("nativeSize", "needs a sprite to take the size from");
    // Comes after the rect fields, so it replaces any size they set, and uses the anchors they
    // gave and the parent's size at this moment.
    SetNativeSize();
  }
}

}  // namespace platform
