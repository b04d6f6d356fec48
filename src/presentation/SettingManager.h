// The one player setting, vibration on dig, kept in the save store, and its panel.
#pragma once

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace platform {
class PrefsStore;
}

namespace unearth {

class SettingManager : public Singleton<SettingManager> {
 public:
  SettingManager();
  ~SettingManager() override;
  static constexpr const char* kVibrationEnable = "VibrationEnable";

  Ref<SceneObject> settingPanel;
  Ref<SceneObject> settingButton;
  std::shared_ptr<Sprite> vibrationOk;
  std::shared_ptr<Sprite> vibrationNotOk;
  bool vibraiotnEnable = false;

  // Scene fields: settingPanel, settingButton, vibrationOk, vibrationNotOk.
  void Load(FieldReader& r);
  // Reads the setting from the store.
  void OnCreate() override;
  // Escape (an operation of the input) opens or closes the panel, as the gear and the
  // close button do.
  void Tick() override;

  bool VibrationEnable_Local() const;
  void SetVibrationEnable_Local(bool on);

  void EnterSettingUI();
  void ExitSettingUI();
  void VibrationReverse();
  bool SettingUiShown() const;
  void RefreshSettingUi();

 private:
  // The app's store, or one in memory when the driver opened none.
  PrefsStore& Store() const;
  mutable std::unique_ptr<PrefsStore> fallback_;
};

}  // namespace unearth
