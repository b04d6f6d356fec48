/*
 * Turns rect transforms into placements: each holds a rect around the element's pivot and an
 * affine map to canvas units. Walk goes down from a canvas, handing each placement to the children
 * it is computed from. Of goes the other way, climbing through ParentOf until it meets a canvas or
 * runs out of parents, then applying Child on the way back. Only Walk can apply the pressed scale,
 * so Of gives an element's place as if no button were held.
 */
#include "platform/ui/UiLayout.h"

#include <cmath>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"

namespace platform {

namespace {

struct RectParams {
  Vec2 anchorMin{0.0f}, anchorMax{1.0f}, pivot{0.5f}, anchoredPosition{0.0f}, sizeDelta{0.0f};
};

RectParams ParamsOf(const SceneObject& o) {
  RectParams p;
  if (const auto* rt = o.GetComponent<RectTransform>()) {
    p.anchorMin = rt->anchorMin;
    p.anchorMax = rt->anchorMax;
    p.pivot = rt->pivot;
    p.anchoredPosition = rt->anchoredPosition;
    p.sizeDelta = rt->sizeDelta;
  }
  return p;
}

Vec2 ScreenSizeOf(const SceneObject& o) {
  auto& app = o.GetScene().App();
  return Vec2(static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight()));
}

void WalkChildren(const SceneObject& o, const UiPlacement& parent, bool pressedLook,
                  const UiLayout::Visitor& visit) {
  for (const SceneObject* child : o.Children()) {
    // Skipping a child skips its whole subtree, because the recursion below is not reached.
    if (child->IsDestroyed() || !child->ActiveSelf()) continue;
    if (child->GetComponent<Canvas>()) continue;
    float extra = 1.0f;
    if (pressedLook)
      if (const auto* b = child->GetComponent<UiButton>(); b && b->IsPressed()) extra = b->pressedScale;
    // The extra scale goes into the map, so descendants inherit it through p without being scaled
    // again.
    const UiPlacement p = UiLayout::Child(parent, *child, extra);
    visit(*child, p);
    WalkChildren(*child, p, pressedLook, visit);
  }
}

}  // namespace

UiPlacement UiLayout::Root(const Vec2& canvasSize) {
  UiPlacement p;
  p.rectMin = Vec2(0.0f);
  p.rectMax = canvasSize;
  return p;
}

Vec2 UiLayout::AnchorReference(const UiPlacement& parent, const SceneObject& child) {
  const RectParams r = ParamsOf(child);
  const Vec2 psize = parent.Size();
  const Vec2 aMin = parent.rectMin + r.anchorMin * psize;
  const Vec2 aMax = parent.rectMin + r.anchorMax * psize;
  return aMin + (aMax - aMin) * r.pivot;
}

UiPlacement UiLayout::Child(const UiPlacement& parent, const SceneObject& child, float extraScale) {
  const RectParams r = ParamsOf(child);
  const Vec2 psize = parent.Size();
  const Vec2 aMin = parent.rectMin + r.anchorMin * psize;
  const Vec2 aMax = parent.rectMin + r.anchorMax * psize;
  const Vec2 size = (aMax - aMin) + r.sizeDelta;
  // With a parent rect from (-50, -20) to (50, 20), both anchors and the pivot at 0.5, sizeDelta
  // (30, 10) and anchoredPosition (5, 0), the pivot lands at (5, 0) and the rect runs from (-15,
  // -5) to (15, 5) around it.
  const Vec2 pivotPos = aMin + (aMax - aMin) * r.pivot + r.anchoredPosition;

  // Rotation about z and scale, from the object's own placement.
  const glm::mat3 rot = glm::mat3_cast(child.LocalRotation());
  const Vec3& s = child.LocalScale();
  glm::mat3 local(1.0f);
  local[0] = Vec3(Vec2(rot[0]) * s.x * extraScale, 0.0f);
  local[1] = Vec3(Vec2(rot[1]) * s.y * extraScale, 0.0f);
  local[2] = Vec3(pivotPos, 1.0f);

  UiPlacement p;
  p.toCanvas = parent.toCanvas * local;
  p.rectMin = -r.pivot * size;
  p.rectMax = p.rectMin + size;
  return p;
}

Canvas* UiLayout::CanvasOf(const SceneObject& o) {
  for (const SceneObject* it = &o; it; it = it->Parent())
    if (auto* c = it->GetComponent<Canvas>()) return c;
  return nullptr;
}

UiPlacement UiLayout::ParentOf(const SceneObject& o) {
  if (const SceneObject* parent = o.Parent()) return Of(*parent);
  return Root(ScreenSizeOf(o));
}

UiPlacement UiLayout::Of(const SceneObject& o) {
  // Tested before the parent, so a nested canvas starts its own space instead of being laid out in
  // the outer one.
  if (const auto* c = o.GetComponent<Canvas>()) return Root(c->Size());
  return Child(ParentOf(o), o);
}

Mat4 UiLayout::CanvasToOutput(const Canvas* c) { return c ? c->CanvasToOutput() : Mat4(1.0f); }

Mat4 UiLayout::ToMat4(const glm::mat3& m) {
  Mat4 out(1.0f);
  out[0] = Vec4(m[0].x, m[0].y, 0.0f, 0.0f);
  out[1] = Vec4(m[1].x, m[1].y, 0.0f, 0.0f);
  // The 2D translation moves to the fourth column; the third stays identity so z passes through.
  out[3] = Vec4(m[2].x, m[2].y, 0.0f, 1.0f);
  return out;
}

Bounds UiLayout::MapRect(const glm::mat3& m, const Vec2& min, const Vec2& max) {
  // All four corners are needed: under rotation, min and max alone no longer span the box.
  const Vec2 corners[4] = {min, Vec2(max.x, min.y), max, Vec2(min.x, max.y)};
  Bounds b;
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = Vec2(m * Vec3(corners[i], 1.0f));
    if (i == 0) {
      b.min = b.max = Vec3(p, 0.0f);
    } else {
      b.min = glm::min(b.min, Vec3(p, 0.0f));
      b.max = glm::max(b.max, Vec3(p, 0.0f));
    }
  }
  return b;
}

void UiLayout::Walk(const Canvas& canvas, bool pressedLook, const Visitor& visit) {
  const SceneObject& root = canvas.Object();
  const UiPlacement p = Root(canvas.Size());
  visit(root, p);
  WalkChildren(root, p, pressedLook, visit);
}

}  // namespace platform
