/*
 * Fills a layout's view type and cube coordinates from the content fields of the same names.
 */
#include "stages/SoilsParent.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void SoilsParent::Load(FieldReader& r) {
  stageViewType = static_cast<StageViewType>(r.Enum("stageViewType", StageViewTypeNames()));
  stageCoordList = r.Vector3Array("stageCoordList");
}

}  // namespace unearth
