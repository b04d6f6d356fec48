#include "platform/ui/UiImage.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/UiLayout.h"

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01OrZero(float f) { return std::isfinite(f) ? math::Clamp01(f) : 0.0f; }

// Point on the square [-1, 1]^2 boundary at a clockwise angle from straight up.
Vec2 SquareBoundary(float radians) {
  const Vec2 d(std::sin(radians), std::cos(radians));
  const float m = std::max(std::fabs(d.x), std::fabs(d.y));
  return d / m;
}

}  // namespace

void UiImage::SetFillAmount(float f) { fillAmount = Clamp01OrZero(f); }

Vec2 UiImage::NativeSize() const {
  if (!sprite) return Vec2(0.0f);
  Vec2 size(sprite->pixelWidth, sprite->pixelHeight);
  if ((size.x <= 0.0f || size.y <= 0.0f) && sprite->texture)
    size = Vec2(std::fabs(sprite->u1 - sprite->u0) * static_cast<float>(sprite->texture->Width()),
                std::fabs(sprite->v1 - sprite->v0) * static_cast<float>(sprite->texture->Height()));
  return size;
}

void UiImage::SetNativeSize() {
  if (!sprite) return;
  auto* rt = Object().GetComponent<RectTransform>();
  if (!rt) rt = Object().AddComponent<RectTransform>();
  // Anchors stay, so the element keeps its place; stretched axes give up their span.
  const Vec2 span = (rt->anchorMax - rt->anchorMin) * UiLayout::ParentOf(Object()).Size();
  rt->sizeDelta = NativeSize() - span;
}

UiImage::Shape UiImage::FilledShape(const Vec2& rectMin, const Vec2& rectMax) const {
  Shape out;
  Vec2 lo = rectMin, hi = rectMax;
  if (preserveAspect && sprite) {
    const Vec2 native = NativeSize();
    const Vec2 size = hi - lo;
    if (native.x > 0.0f && native.y > 0.0f && size.x > 0.0f && size.y > 0.0f) {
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
    const Vec2 s(size.x != 0.0f ? (p.x - lo.x) / size.x : 0.0f, size.y != 0.0f ? (p.y - lo.y) / size.y : 0.0f);
    out.points.push_back(p);
    out.uvs.push_back(Vec2(u0 + (u1 - u0) * s.x, v1 + (v0 - v1) * s.y));  // v runs from the top
  };
  const float fill = fillMethod == FillMethod::None ? 1.0f : Clamp01OrZero(fillAmount);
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
      auto onRect = [&](const Vec2& unit) { return centre + unit * size * 0.5f; };
      const float end = fill * 2.0f * kPi;
      add(centre);
      add(onRect(Vec2(0.0f, 1.0f)));
      // Corners of the square lie at 45, 135, 225 and 315 degrees clockwise from up.
      const Vec2 corners[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
      for (int i = 0; i < 4; ++i) {
        const float angle = (45.0f + 90.0f * static_cast<float>(i)) * kPi / 180.0f;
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
  if (auto* rt = Object().GetComponent<RectTransform>()) RectTransform::LoadRectFields(r, *rt);
  if (r.Has("sprite")) sprite = r.SpriteRef("sprite");
  r.Opt("color", color);
  if (r.Has("fill"))
    fillMethod = static_cast<FillMethod>(r.Enum("fill", {"none", "horizontal", "vertical", "radial360"}));
  r.Opt("fillAmount", fillAmount);
  if (!(fillAmount >= 0.0f && fillAmount <= 1.0f)) r.Fail("fillAmount", "expected a number from 0 to 1");
  r.Opt("preserveAspect", preserveAspect);
  r.Opt("blocksPointer", blocksPointer);
  bool nativeSize = false;
  r.Opt("nativeSize", nativeSize);
  if (nativeSize) {
    if (!sprite) r.Fail("nativeSize", "needs a sprite to take the size from");
    SetNativeSize();
  }
}

}  // namespace platform
