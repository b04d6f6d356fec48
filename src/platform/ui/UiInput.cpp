#include "platform/ui/UiInput.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRegistry.h"

namespace platform {

namespace {

bool Inside(const UiPlacement& p, float canvasScale, const Vec2& screenPx) {
  if (!(canvasScale > 0.0f)) return false;
  const glm::mat3 toCanvas = p.toCanvas;
  if (glm::determinant(toCanvas) == 0.0f) return false;  // scaled to nothing
  const Vec2 canvasPt = screenPx / canvasScale;
  const Vec2 local = Vec2(glm::inverse(toCanvas) * Vec3(canvasPt, 1.0f));
  const Vec2 lo = glm::min(p.rectMin, p.rectMax), hi = glm::max(p.rectMin, p.rectMax);
  return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

bool Usable(const UiButton& b) {
  return !b.IsDestroyed() && b.interactable && b.Object().ActiveInHierarchy();
}

// What takes a press at a pixel: a button, or an image that blocks the pointer.
bool TakesPress(const SceneObject& o) {
  if (o.GetComponent<UiButton>()) return true;
  const auto* img = o.GetComponent<UiImage>();
  return img && img->blocksPointer;
}

}  // namespace

UiHit UiHitAt(Scene& scene, const Vec2& screenPx) {
  UiHit hit;
  const UiRegistry* reg = UiRegistry::Find(scene);
  if (!reg) return hit;
  const SceneObject* top = nullptr;
  const Canvas* topCanvas = nullptr;
  for (const Canvas* canvas : reg->CanvasesInDrawOrder(true)) {
    const float scale = canvas->ScaleFactor();
    UiLayout::Walk(*canvas, false, [&](const SceneObject& o, const UiPlacement& p) {
      if (TakesPress(o) && Inside(p, scale, screenPx)) {  // later draws on top
        top = &o;
        topCanvas = canvas;
      }
    });
  }
  if (!top) return hit;
  hit.object = const_cast<SceneObject*>(top);
  // The press goes to the nearest button at or above what was hit, as an icon on a
  // button belongs to the button.
  for (const SceneObject* it = top; it; it = it->Parent()) {
    if (auto* b = it->GetComponent<UiButton>()) {
      hit.button = b;
      break;
    }
    if (it == &topCanvas->Object()) break;
  }
  return hit;
}

UiButton* UiButtonAt(Scene& scene, const Vec2& screenPx) {
  UiButton* b = UiHitAt(scene, screenPx).button;
  return b && Usable(*b) ? b : nullptr;
}

bool UiButtonContains(const UiButton& button, const Vec2& screenPx) {
  const Canvas* canvas = UiLayout::CanvasOf(button.Object());
  if (canvas && !canvas->IsScreenSpace()) return false;
  return Inside(UiLayout::Of(button.Object()), canvas ? canvas->ScaleFactor() : 1.0f, screenPx);
}

void ProcessUiInput(Scene& scene) {
  Input& in = scene.GetInput();
  const Vec2 pos = in.PointerPosition();
  UiRegistry* reg = UiRegistry::Find(scene);
  if (!reg) return;  // no canvas: nothing on screen can take a press

  if (in.PointerDown()) {
    // A new press: whatever an earlier one held is let go without a click.
    if (UiButton* old = reg->pressedButton.get()) old->SetPressed(false);
    reg->pressedButton.reset();
    const UiHit hit = UiHitAt(scene, pos);
    if (!hit.object) return;
    in.ClaimPointerForUi();  // buttons and blocking panels alike keep the game out
    if (hit.button && Usable(*hit.button)) {
      hit.button->SetPressed(true);
      reg->pressedButton = Ref<UiButton>(hit.button);
    }
    return;
  }

  UiButton* b = reg->pressedButton.get();
  if (!b) return;

  if (in.PointerHeld()) {
    // Pressed look only while the finger is still over it, as phones do.
    b->SetPressed(Usable(*b) && UiButtonContains(*b, pos));
    return;
  }

  // Released (or the press ended unseen): click only over the same, still usable button.
  b->SetPressed(false);
  reg->pressedButton.reset();
  if (in.PointerUp() && Usable(*b) && UiButtonContains(*b, pos)) b->Click();
}

}  // namespace platform
