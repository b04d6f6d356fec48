#include "stages/TrashBox.h"

namespace unearth {

void TrashBox::Load(FieldReader&) {}

void TrashBox::DripInTrashBox(SceneObject* target) {
  if (!target || target->IsDestroyed()) return;
  target->SetParent(&Object(), true);
  target->SetActive(false);
}

void TrashBox::TrashCleaning() {
  // Destroying detaches the child, so take them from the end until none is left.
  while (Object().ChildCount() > 0) GetScene().Destroy(Object().Children().back());
}

}  // namespace unearth
