#include "stages/Stage.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void Stage::Load(FieldReader& r) { p_StageData.Load(r.Sub("p_StageData")); }

void Stage::OnCreate() {
  // pending: a trigger BoxCollider for every direct child that has none.
}

}  // namespace unearth
