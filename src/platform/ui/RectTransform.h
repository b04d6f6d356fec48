// Placement of a UI element inside its parent rect: anchors (fractions of the parent
// rect), pivot (fraction of its own rect), anchored position (pivot offset from the
// anchor reference point, in canvas units) and size delta (size beyond the anchor span).
// Same model as the common game-engine UI, so layouts read as designers expect.
//
// The object's local scale (x, y) and rotation about z apply around the pivot, to the
// element and its children; its local position is not used (the anchored position
// places the element). An element with no canvas above it lays out in screen pixels.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class Canvas;
class FieldReader;
class SceneObject;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};

  Vec2 AnchoredPosition() const { return anchoredPosition; }
  void SetAnchoredPosition(const Vec2& p) { anchoredPosition = p; }
  // Width and height of the element's own rect in canvas units.
  Vec2 RectSize() const;
  // The element's rect in canvas units, relative to the canvas's bottom-left corner.
  Bounds CanvasRect() const;  // z unused
  // Its rect in screen pixels from the bottom left (screen-space canvases; a world
  // canvas's element is projected through the main camera, empty without one).
  Bounds ScreenRect() const;
  // Moves the element so its pivot sits on this screen pixel.
  void PlaceAtScreenPoint(const Vec2& screenPx);
  Canvas* GetCanvas() const;  // the nearest Canvas at or above this object

  // Re-parents the element (appended as the last child of `parent`, or top level for
  // nullptr) without moving it on screen: its pivot stays on the same pixel and it
  // keeps its on-screen size (the local scale absorbs a change of canvas scale).
  void SetParentKeepingScreenPlace(SceneObject* parent);

  // Content fields: anchorMin, anchorMax, pivot, anchoredPosition, size.
  void Load(FieldReader& r);
  // The rect fields as other UI components read them from their own content entry,
  // written to the object's RectTransform.
  static void LoadRectFields(FieldReader& r, RectTransform& rt);
};

}  // namespace platform
