/*
 * Gathers the manager references and the main camera into one record, returned by value. The
 * result is a snapshot: a manager or camera that appears or is replaced afterwards does not show
 * up in records already filled, so callers should ask once the managers exist.
 */
#include "core/GetAllSingleTone.h"

#include "core/DataController.h"
#include "core/GameProgressionManager.h"
#include "core/LightManager.h"
#include "core/Option.h"
#include "play/DigToolManager.h"
#include "play/IngameControllManager.h"
#include "platform/render/Camera.h"
#include "presentation/CompliementManager.h"
#include "presentation/EffectManager.h"
#include "presentation/SettingManager.h"
#include "presentation/UiManager.h"
#include "presentation/VibrationManager.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace unearth {

AllSingleTone GetAllSingleTone::GetAllSingleTone_() {
  AllSingleTone a;
  a.gameProgressionManager = GameProgressionManager::Instance();
  a.stageManager = StageManager::Instance();
  a.digToolManager = DigToolManager::Instance();
  a.ingameControllManager = IngameControllManager::Instance();
  a.dataController = DataController::Instance();
  a.uiManager = UiManager::Instance();
  // The camera comes from the current scene, not from an Instance accessor; with no current scene
  // the field keeps its empty default.
  if (Scene* scene = Scene::Current()) a.camera = scene->MainCamera();
  a.option = Option::Instance();
  a.trashBox = TrashBox::Instance();
  a.lightManager = LightManager::Instance();
  a.compliementManager = CompliementManager::Instance();
  a.effectManager = EffectManager::Instance();
  a.vabrationManager = VibrationManager::Instance();
  a.settingManager = SettingManager::Instance();
  return a;
}

}  // namespace unearth
