/*
 * Reads one preset: its state, its images and, where given, a separate boss list.
 */
#include "presentation/UiPreset.h"

#include "platform/content/FieldReader.h"
#include "platform/ui/UiImage.h"

namespace unearth {

void UiPreset::Load(FieldReader r) {
  gp = static_cast<GP>(r.Enum("gp", GpNames()));
  r.ComponentRefArray<UiImage>("uiImages", uiImages);
  // Presence is kept apart from the list, so an empty boss list still counts.
  hasBossStageUiImages = r.Has("bossStageUiImages");
  if (hasBossStageUiImages) r.ComponentRefArray<UiImage>("bossStageUiImages", bossStageUiImages);
}

}  // namespace unearth
