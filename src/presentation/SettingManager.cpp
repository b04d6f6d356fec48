#include "presentation/SettingManager.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void SettingManager::Load(FieldReader& r) {
  // pending: required once the settings panel is in the content.
  r.ObjectRef("settingPanel", settingPanel, false);
  r.ObjectRef("settingButton", settingButton, false);
  if (r.Has("vibrationOk")) vibrationOk = r.SpriteRef("vibrationOk");
  if (r.Has("vibrationNotOk")) vibrationNotOk = r.SpriteRef("vibrationNotOk");
}

void SettingManager::OnCreate() {
  // pending: vibraiotnEnable from the store.
}

bool SettingManager::VibrationEnable_Local() const {
  // pending: the stored "VibrationEnable" (1 when absent) equals 1.
  return false;
}

void SettingManager::SetVibrationEnable_Local(bool on) {
  (void)on;
  // pending: stores 1 or 0.
}

void SettingManager::EnterSettingUI() {
  // pending: shows the panel and redraws the toggle.
}

void SettingManager::ExitSettingUI() {
  // pending: hides the panel.
}

void SettingManager::VibrationReverse() {
  // pending: toggles the stored setting.
}

void SettingManager::RefreshSettingUi() {
  // pending: the toggle's picture from the store.
}

}  // namespace unearth
