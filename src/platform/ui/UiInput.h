// The UI's share of the pointer. The frame loop calls ProcessUiInput right after the
// frame's pointer sample is set: a press that begins over an active, interactable button
// of a screen canvas (the topmost in draw order) is claimed for the UI, so game code that
// digs or drags can ignore it; the button looks pressed while the pointer stays over
// it, and is clicked when the press is released over it.
#pragma once

#include "platform/Math.h"

namespace platform {

class Scene;
class UiButton;

void ProcessUiInput(Scene& scene);

// The topmost active, interactable button under a screen pixel, or none.
UiButton* UiButtonAt(Scene& scene, const Vec2& screenPx);
// Whether a screen pixel is inside the button's rect as laid out (its pressed look aside).
bool UiButtonContains(const UiButton& button, const Vec2& screenPx);

}  // namespace platform
