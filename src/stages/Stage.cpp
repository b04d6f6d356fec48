#include "stages/Stage.h"

#include "platform/content/FieldReader.h"
#include "platform/physics/BoxCollider.h"

namespace unearth {

void Stage::Load(FieldReader& r) { p_StageData.Load(r.Sub("p_StageData")); }

void Stage::OnCreate() {
  // Copy the list first: adding components never reorders children, but be plain about
  // walking what was there when the hook began.
  const std::vector<SceneObject*> children = Object().Children();
  for (SceneObject* child : children) {
    if (child->IsDestroyed() || child->GetComponent<BoxCollider>()) continue;
    child->AddComponent<BoxCollider>()->SetTrigger(true);
  }
}

}  // namespace unearth
