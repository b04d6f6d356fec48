// The layout math of UI elements: where an element's rect is, given its parent's, and
// the walk over a canvas tree in draw order (parents before children, depth first).
// Pure math over the scene graph; no GL.
#pragma once

#include <functional>

#include "platform/Math.h"

namespace platform {

class Canvas;
class SceneObject;

// An element's rect and how its space maps to its canvas. Element space has its origin
// at the pivot, x right, y up, in canvas units before the element's own scale.
struct UiPlacement {
  glm::mat3 toCanvas{1.0f};  // 2D affine: element space to canvas units
  Vec2 rectMin{0.0f};
  Vec2 rectMax{0.0f};
  Vec2 Size() const { return rectMax - rectMin; }
  Vec2 ToCanvas(const Vec2& p) const { return Vec2(toCanvas * Vec3(p, 1.0f)); }
};

class UiLayout {
 public:
  // The canvas object's own placement: its whole rect, from (0, 0) to its size.
  static UiPlacement Root(const Vec2& canvasSize);
  // A child's placement inside its parent's; `extraScale` scales it about its pivot
  // (the pressed look of a button). An object without RectTransform fills its parent.
  static UiPlacement Child(const UiPlacement& parent, const SceneObject& child, float extraScale = 1.0f);
  // Where the child's pivot sits for anchored position (0, 0), in parent element space.
  static Vec2 AnchorReference(const UiPlacement& parent, const SceneObject& child);
  // Placement of any object, walking up to its canvas; without a canvas the root is the
  // screen in pixels.
  static UiPlacement Of(const SceneObject& o);
  static UiPlacement ParentOf(const SceneObject& o);
  // The nearest live Canvas at or above the object.
  static Canvas* CanvasOf(const SceneObject& o);
  // Canvas units to output space (screen pixels, or world space for a world canvas);
  // screen pixels one to one when there is no canvas.
  static Mat4 CanvasToOutput(const Canvas* c);
  static Mat4 ToMat4(const glm::mat3& affine2d);
  // Axis-aligned bounds of a rect after a 2D affine map (z = 0).
  static Bounds MapRect(const glm::mat3& m, const Vec2& min, const Vec2& max);

  // Visits the canvas object and every active element under it in draw order. Nested
  // canvases are skipped (they draw on their own). With pressedLook, pressed buttons
  // and their children are scaled by the button's pressedScale.
  using Visitor = std::function<void(const SceneObject&, const UiPlacement&)>;
  static void Walk(const Canvas& canvas, bool pressedLook, const Visitor& visit);
};

}  // namespace platform
