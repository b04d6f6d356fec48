#include "presentation/StageProgressionUI.h"

#include "platform/content/FieldReader.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace unearth {

void StageProgressionUI::Load(FieldReader r) {
  r.ObjectRef("stageStackParent", stageStackParent);
  r.ComponentRef<UiImage>("backgroundUi", backgroundUi, false);
  if (r.Has("nowStageCheckUi")) r.ComponentRefArray<UiImage>("nowStageCheckUi", nowStageCheckUi);
  if (r.Has("clearStageCheckUi")) r.ComponentRefArray<UiImage>("clearStageCheckUi", clearStageCheckUi);
  r.ComponentRef<UiImage>("bossStageUi", bossStageUi, false);
  r.ComponentRef<UiImage>("bossAlarm", bossAlarm, false);
  r.ComponentRef<UiText>("StageText", StageText, false);
}

}  // namespace unearth
