#include "platform/ui/UiInput.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRegistry.h"

namespace platform {

namespace {

bool Inside(const UiPlacement& p, float canvasScale, const Vec2& screenPx) {
  const Vec2 canvasPt = screenPx / canvasScale;
  const Vec2 local = Vec2(glm::inverse(p.toCanvas) * Vec3(canvasPt, 1.0f));
  const Vec2 lo = glm::min(p.rectMin, p.rectMax), hi = glm::max(p.rectMin, p.rectMax);
  return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

bool Usable(const UiButton& b) {
  return !b.IsDestroyed() && b.interactable && b.Object().ActiveInHierarchy();
}

}  // namespace

UiButton* UiButtonAt(Scene& scene, const Vec2& screenPx) {
  const UiRegistry* reg = UiRegistry::Find(scene);
  if (!reg) return nullptr;
  UiButton* top = nullptr;
  for (const Canvas* canvas : reg->CanvasesInDrawOrder(true)) {
    UiLayout::Walk(*canvas, false, [&](const SceneObject& o, const UiPlacement& p) {
      auto* b = o.GetComponent<UiButton>();
      if (b && b->interactable && Inside(p, canvas->ScaleFactor(), screenPx)) top = b;  // later draws on top
    });
  }
  return top;
}

bool UiButtonContains(const UiButton& button, const Vec2& screenPx) {
  const Canvas* canvas = UiLayout::CanvasOf(button.Object());
  if (canvas && !canvas->IsScreenSpace()) return false;
  return Inside(UiLayout::Of(button.Object()), canvas ? canvas->ScaleFactor() : 1.0f, screenPx);
}

void ProcessUiInput(Scene& scene) {
  Input& in = scene.GetInput();
  const Vec2 pos = in.PointerPosition();

  if (in.PointerDown()) {
    // A new press: whatever an earlier one held is let go without a click.
    if (UiRegistry* reg = UiRegistry::Find(scene))
      if (UiButton* old = reg->pressedButton.get()) old->SetPressed(false);
    UiButton* hit = UiButtonAt(scene, pos);
    if (!hit) {
      if (UiRegistry* reg = UiRegistry::Find(scene)) reg->pressedButton.reset();
      return;
    }
    in.ClaimPointerForUi();
    hit->SetPressed(true);
    UiRegistry::Of(scene).pressedButton = Ref<UiButton>(hit);
    return;
  }

  UiRegistry* reg = UiRegistry::Find(scene);
  if (!reg) return;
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

