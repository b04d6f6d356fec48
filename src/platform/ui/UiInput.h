// The UI's share of the pointer. The frame loop calls ProcessUiInput right after the
// frame's pointer sample is set. A press that begins over a button of a screen canvas
// (the topmost in draw order), or over an image that blocks the pointer, is claimed for
// the UI, so game code that digs or drags ignores it. A usable button looks pressed
// while the pointer stays over it, and is clicked when the press is released over it.
#pragma once

#include "platform/Math.h"

namespace platform {

class Scene;
class SceneObject;
class UiButton;

void ProcessUiInput(Scene& scene);

// The topmost element under a screen pixel that takes presses (a button, or an image
// that blocks the pointer), and the button the press goes to: that element or its
// nearest button ancestor on the same canvas.
struct UiHit {
  SceneObject* object = nullptr;
  UiButton* button = nullptr;
};
UiHit UiHitAt(Scene& scene, const Vec2& screenPx);
// The active, interactable button a press at this pixel would press, or none.
UiButton* UiButtonAt(Scene& scene, const Vec2& screenPx);
// Whether a screen pixel is inside the button's rect as laid out (its pressed look aside).
bool UiButtonContains(const UiButton& button, const Vec2& screenPx);

}  // namespace platform
