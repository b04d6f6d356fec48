/*
 * Converts between an element's rect, its canvas and the screen, and moves elements by screen
 * position. UiLayout computes the placements afresh from the anchors and parents; the methods here
 * carry the results on to pixels, through the canvas scale for screen canvases and through the
 * main camera for world ones. Re-parenting measures the element first, changes the parent, then
 * solves scale, size and position backwards so that the measurements still hold.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <utility>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/FieldReader.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiLayout.h"

namespace platform {

namespace {

// No canvas counts as screen space, with a factor of 1.
bool IsScreenMapped(const Canvas* c) { return !c || c->IsScreenSpace(); }

// Screen point of a canvas-space point; false when it cannot be seen.
bool CanvasToScreen(const SceneObject& o, const Canvas* c, const Vec2& canvasPt, Vec2& out) {
  const Vec4 p = UiLayout::CanvasToOutput(c) * Vec4(canvasPt, 0.0f, 1.0f);
  if (IsScreenMapped(c)) {
    out = Vec2(p);
    return true;
  }
  const Camera* cam = o.GetScene().MainCamera();
  if (!cam) return false;
  const Vec3 s = cam->WorldToScreenPoint(Vec3(p));
  // A depth of zero or less is not in front of the camera, and its x and y would mislead.
  if (s.z <= 0.0f) return false;
  out = Vec2(s);
  return true;
}

// Canvas-space point under a screen pixel; false when the canvas plane is not hit.
bool ScreenToCanvas(const SceneObject& o, const Canvas* c, const Vec2& screenPx, Vec2& out) {
  const Mat4 toOutput = UiLayout::CanvasToOutput(c);
  const Mat4 inv = glm::inverse(toOutput);
  if (IsScreenMapped(c)) {
    out = Vec2(inv * Vec4(screenPx, 0.0f, 1.0f));
    return true;
  }
  const Camera* cam = o.GetScene().MainCamera();
  if (!cam) return false;
  const Ray ray = cam->ScreenPointToRay(Vec3(screenPx, 0.0f));
  // In canvas space the canvas is the plane z = 0, so the hit needs one division. The direction
  // takes w = 0 so that the translation leaves it alone. With origin.z = 5 and dir.z = -2, t is
  // 2.5.
  const Vec3 origin = Vec3(inv * Vec4(ray.origin, 1.0f));
  const Vec3 dir = Vec3(inv * Vec4(ray.direction, 0.0f));
  // A ray parallel to the plane would divide by almost zero; a negative t below means the plane
  // lies behind the ray's start.
  if (std::fabs(dir.z) < 1e-9f) return false;
  const float t = -origin.z / dir.z;
  if (t < 0.0f) return false;
  out = Vec2(origin + dir * t);
  return true;
}

// Length of each axis of the element's space in screen pixels (screen canvases).
Vec2 ScreenAxisLengths(const UiPlacement& p, const Canvas* c) {
  // The first two columns of toCanvas are the element's axes, so their lengths give the
  // accumulated scale whatever the rotation.
  const float f = c ? c->ScaleFactor() : 1.0f;
  return Vec2(glm::length(Vec2(p.toCanvas[0])), glm::length(Vec2(p.toCanvas[1]))) * f;
}

}  // namespace

Vec2 RectTransform::RectSize() const { return UiLayout::Of(Object()).Size(); }

Bounds RectTransform::CanvasRect() const {
  const UiPlacement p = UiLayout::Of(Object());
  return UiLayout::MapRect(p.toCanvas, p.rectMin, p.rectMax);
}

Bounds RectTransform::ScreenRect() const {
  const UiPlacement p = UiLayout::Of(Object());
  const Canvas* c = GetCanvas();
  if (IsScreenMapped(c)) {
    const float f = c ? c->ScaleFactor() : 1.0f;
    glm::mat3 toScreen = p.toCanvas;
    // Scaling both axes and the translation by f equals applying the canvas scale after toCanvas.
    toScreen[0] *= f;
    toScreen[1] *= f;
    toScreen[2] = Vec3(Vec2(toScreen[2]) * f, 1.0f);
    return UiLayout::MapRect(toScreen, p.rectMin, p.rectMax);
  }
  const Vec2 corners[4] = {p.rectMin, Vec2(p.rectMax.x, p.rectMin.y), p.rectMax, Vec2(p.rectMin.x, p.rectMax.y)};
  Bounds b;
  for (int i = 0; i < 4; ++i) {
    Vec2 s;
    // One corner that cannot be seen empties the whole result, rather than giving a rect around
    // the remaining corners.
    if (!CanvasToScreen(Object(), c, p.ToCanvas(corners[i]), s)) return Bounds{};
    const Vec3 s3(s, 0.0f);
    if (i == 0) {
      b.min = b.max = s3;
    } else {
      b.min = glm::min(b.min, s3);
      b.max = glm::max(b.max, s3);
    }
  }
  return b;
}

void RectTransform::PlaceAtScreenPoint(const Vec2& screenPx) {
  const SceneObject& o = Object();
  if (o.GetComponent<Canvas>()) return;  // a canvas covers its screen; nothing to move
  Vec2 canvasPt;
  if (!ScreenToCanvas(o, GetCanvas(), screenPx, canvasPt)) return;
  const UiPlacement parent = UiLayout::ParentOf(o);
  // Undoes the parent's placement, since anchoredPosition is measured in the parent's space from
  // the anchor reference point.
  const Vec2 inParent = Vec2(glm::inverse(parent.toCanvas) * Vec3(canvasPt, 1.0f));
  anchoredPosition = inParent - UiLayout::AnchorReference(parent, o);
}

Canvas* RectTransform::GetCanvas() const { return UiLayout::CanvasOf(Object()); }

void RectTransform::SetParentKeepingScreenPlace(SceneObject* parent) {
  SceneObject& o = Object();
  // Parenting an element to itself or to its own descendant would close a loop in the tree.
  if (parent == &o || (parent && o.IsAncestorOf(parent))) return;
  const Canvas* before = GetCanvas();
  // Everything measured from here to sizeBefore must come before SetParent, which changes what
  // UiLayout reports.
  const UiPlacement was = UiLayout::Of(o);
  Vec2 pivotScreen;
  // The pivot is the origin of the element's own space, hence the zero vector.
  const bool seen = CanvasToScreen(o, before, was.ToCanvas(Vec2(0.0f)), pivotScreen);
  const Vec2 axesBefore = ScreenAxisLengths(was, before);
  const Vec2 sizeBefore = was.Size();

  o.SetParent(parent, false);
  // Without a known pixel to return to, the element keeps its new parent and its fields as they
  // are.
  if (!seen) return;

  const Canvas* after = GetCanvas();
  const UiPlacement newParent = UiLayout::ParentOf(o);
  if (IsScreenMapped(before) && IsScreenMapped(after)) {
    // Keep the on-screen size: the local scale takes up the change of scale above it.
    const Vec2 parentAxes = ScreenAxisLengths(newParent, after);
    Vec3 s = o.LocalScale();
    // An axis 2 pixels long per unit under a parent of 4 gets a local scale of 0.5. A parent axis
    // of zero length is skipped to avoid dividing by zero.
    if (parentAxes.x > 0.0f) s.x = axesBefore.x / parentAxes.x;
    if (parentAxes.y > 0.0f) s.y = axesBefore.y / parentAxes.y;
    o.SetLocalScale(s);
  }
  // Stretched axes follow the new parent's size; keep the rect's own size instead.
  const Vec2 span = (anchorMax - anchorMin) * newParent.Size();
  // A rect's size is its anchor span plus sizeDelta: a width of 300 over a span of 400 gives -100.
  // Axes whose anchors coincide have no span, so their sizeDelta already is the size.
  for (int i = 0; i < 2; ++i)
    if (anchorMin[i] != anchorMax[i]) sizeDelta[i] = sizeBefore[i] - span[i];
  // Comes last, because the anchored position is worked out against the new parent.
  PlaceAtScreenPoint(pivotScreen);
}

void RectTransform::LoadRectFields(FieldReader& r, RectTransform& rt) {
  const std::pair<const char*, Vec2*> fields[] = {{"anchorMin", &rt.anchorMin},
                                                  {"anchorMax", &rt.anchorMax},
                                                  {"pivot", &rt.pivot},
                                                  {"anchoredPosition", &rt.anchoredPosition},
                                                  {"size", &rt.sizeDelta}};
  for (const auto& [key, value] : fields) {
    r.Opt(key, *value);
    if (!math::IsFinite(Vec3(*value, 0.0f))) r.Fail(key, "expected two finite numbers");
  }
}

void RectTransform::Load(FieldReader& r) {
  // Another UI component on this object may have added the rect first; the fields then
  // belong to that one, and this duplicate goes.
  RectTransform* first = Object().GetComponent<RectTransform>();
  // GetComponent may return another rect than this one; filling that one before destroying this
  // keeps the values from content.
  LoadRectFields(r, first ? *first : *this);
  if (first && first != this) GetScene().Destroy(this);
}

}  // namespace platform
