// A UI canvas: the root of a tree of RectTransform elements.
//  - ScreenScaled: screen-space, scaled from a reference size by its CanvasScaler;
//  - ScreenPixels: screen-space, one canvas unit per screen pixel (anchored positions
//    are screen pixels from the bottom left when anchored at the bottom left);
//  - World: a quad in the 3D scene (the object's placement), `worldSize` canvas units
//    across `worldSize / pixelsPerUnit` world units, drawn with the scene's depth.
// Canvases draw by `sortOrder` (equal orders in the order they were created); a canvas
// nested under another draws on its own, not as part of its parent's tree.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/ui/CanvasScaler.h"

namespace platform {

class FieldReader;

enum class CanvasMode { ScreenScaled, ScreenPixels, World };

class Canvas : public Component {
 public:
  CanvasMode mode = CanvasMode::ScreenScaled;
  int sortOrder = 0;                // higher draws later (on top)
  Vec2 worldSize{720.0f, 1280.0f};  // World mode: canvas units
  float pixelsPerUnit = 100.0f;     // World mode

  bool IsScreenSpace() const { return mode != CanvasMode::World; }
  // Size of the canvas rect in canvas units and the units-to-pixels factor (screen
  // modes). For a world canvas the factor is world units per canvas unit.
  Vec2 Size() const;
  float ScaleFactor() const;
  // Canvas units to the space the canvas is drawn in: screen pixels from the bottom
  // left for screen modes, world space for a world canvas (centred on its object, in
  // the object's x-y plane).
  Mat4 CanvasToOutput() const;

  // Content fields: mode ("screenScaled", "screenPixels", "world"), sortOrder,
  // worldSize, pixelsPerUnit.
  void Load(FieldReader& r);
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace platform
