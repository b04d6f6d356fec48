// References to the thirteen managers most others call, and the main camera. Holders
// fill their own copy once, on creation; the record owns nothing.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

class GameProgressionManager;
class StageManager;
class DigToolManager;
class IngameControllManager;
class DataController;
class UiManager;
class LightManager;
class Option;
class TrashBox;
class CompliementManager;
class EffectManager;
class VibrationManager;
class SettingManager;

struct AllSingleTone {
  Ref<GameProgressionManager> gameProgressionManager;
  Ref<StageManager> stageManager;
  Ref<DigToolManager> digToolManager;
  Ref<IngameControllManager> ingameControllManager;
  Ref<DataController> dataController;
  Ref<UiManager> uiManager;
  Ref<LightManager> lightManager;
  Ref<Camera> camera;
  Ref<Option> option;
  Ref<TrashBox> trashBox;
  Ref<CompliementManager> compliementManager;
  Ref<EffectManager> effectManager;
  Ref<VibrationManager> vabrationManager;
  Ref<SettingManager> settingManager;
};

}  // namespace unearth
