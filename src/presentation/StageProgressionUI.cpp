/*
 * Reads the stage strip's scene references into the struct and checks that both mark lists are
 * long enough. UiManager loads it as part of its own fields and later shows or hides what it
 * names.
 */
#include "presentation/StageProgressionUI.h"

#include <nlohmann/json.hpp>

#include <string>

#include "platform/content/FieldReader.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace unearth {

void StageProgressionUI::Load(FieldReader r) {
  r.ObjectRef("stageStackParent", stageStackParent);
  r.ComponentRef<UiImage>("backgroundUi", backgroundUi, false);
  r.ComponentRefArray<UiImage>("nowStageCheckUi", nowStageCheckUi);
  r.ComponentRefArray<UiImage>("clearStageCheckUi", clearStageCheckUi);
  // One mark per digging stage of a big stage: fewer would leave a stage unmarked.
  for (const char* key : {"nowStageCheckUi", "clearStageCheckUi"}) {
    // Counts the entries in the scene node itself; each list is checked separately, so 4 now marks
    // with 3 clear marks still fails.
    const std::size_t n = r.Node()[key].size();
    if (n < 4)
      r.Fail(key, "expected at least 4 marks (one per small stage 0 to 3), found " + std::to_string(n));
  }
  r.ComponentRef<UiImage>("bossStageUi", bossStageUi);
  r.ComponentRef<UiImage>("bossAlarm", bossAlarm);
  r.ComponentRef<UiText>("StageText", StageText);
}

}  // namespace unearth
