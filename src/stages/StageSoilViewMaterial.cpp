/*
 * Fills one stage look's two cube material references from the content fields named alike.
 */
#include "stages/StageSoilViewMaterial.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void StageSoilViewMaterial::Load(const FieldReader& r) {
  InsideMaterial = r.MaterialRef("InsideMaterial");
  OutMaterial = r.MaterialRef("OutMaterial");
}

}  // namespace unearth
