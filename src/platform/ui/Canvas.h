// A UI canvas: the root of a tree of RectTransform elements.
//  - ScreenScaled: screen-space, scaled from a reference size by its CanvasScaler;
//  - ScreenPixels: screen-space, one canvas unit per screen pixel (anchored positions
//    are screen pixels from the bottom left when anchored at the bottom left);
//  - World: a quad in the 3D scene (the object's placement), `worldSize` canvas units
//    across `worldSize / pixelsPerUnit` world units, drawn with the scene's depth.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

enum class CanvasMode { ScreenScaled, ScreenPixels, World };

class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{720.0f, 1280.0f};
  float matchWidthOrHeight = 0.0f;  // 0: scale by width, 1: by height
  float MatchWidthOrHeight() const { return matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float w) { matchWidthOrHeight = w; }
  // Canvas units to screen pixels for the given screen size (log-space blend).
  float ScaleFactor(const Vec2& screen) const;
};

class Canvas : public Component {
 public:
  CanvasMode mode = CanvasMode::ScreenScaled;
  int sortOrder = 0;              // higher draws later (on top)
  Vec2 worldSize{720.0f, 1280.0f};  // World mode: canvas units
  float pixelsPerUnit = 100.0f;     // World mode
  // Size of the canvas rect in canvas units and the units-to-pixels factor.
  Vec2 Size() const;
  float ScaleFactor() const;
};

}  // namespace platform
