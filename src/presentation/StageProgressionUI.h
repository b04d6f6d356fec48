// The stage progress strip: title, a mark per small stage, the boss mark and alarm.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct StageProgressionUI {
  Ref<SceneObject> stageStackParent;
  Ref<UiImage> backgroundUi;
  std::vector<Ref<UiImage>> nowStageCheckUi;    // small stages 0..3
  std::vector<Ref<UiImage>> clearStageCheckUi;  // small stages 0..3
  Ref<UiImage> bossStageUi;
  Ref<UiImage> bossAlarm;
  Ref<UiText> StageText;

  void Load(FieldReader r);
};

}  // namespace unearth
