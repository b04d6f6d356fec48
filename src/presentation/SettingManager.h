// The player's settings, kept in the save store, and their panel: vibration on dig,
// sound effects, music and the drawing quality.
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
  static constexpr const char* kSoundEnable = "SoundEnable";
  static constexpr const char* kMusicEnable = "MusicEnable";
  static constexpr const char* kRenderQuality = "RenderQuality";

  Ref<SceneObject> settingPanel;
  Ref<SceneObject> settingButton;
  std::shared_ptr<Sprite> vibrationOk;
  std::shared_ptr<Sprite> vibrationNotOk;
  bool vibraiotnEnable = false;
  // The sound toggles, like vibration: a button with an on and an off picture each.
  Ref<SceneObject> soundButton;
  Ref<SceneObject> musicButton;
  std::shared_ptr<Sprite> soundOk, soundNotOk, musicOk, musicNotOk;
  bool soundEnable = true;
  bool musicEnable = true;
  // The quality choice: a button whose label (a UiText among its children) names it.
  Ref<SceneObject> qualityButton;

  // Scene fields: settingPanel, settingButton, vibrationOk, vibrationNotOk; optional:
  // soundButton, musicButton, soundOk, soundNotOk, musicOk, musicNotOk, qualityButton.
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

  // 1 or absent: on; anything else off, as for vibration.
  bool SoundEnable_Local() const;
  void SetSoundEnable_Local(bool on);
  bool MusicEnable_Local() const;
  void SetMusicEnable_Local(bool on);
  void SoundReverse();
  void MusicReverse();

  // The drawing quality the player chose: auto, low, medium or high, in the order the
  // button steps through them. Stored as its place in that order; anything else (a
  // damaged save) reads as auto.
  static const char* const kQualityChoices[4];
  static const char* QualityChoice(const PrefsStore& store);
  const char* QualityChoice_Local() const;
  // The button: the next choice, saved; the frame loop applies it from the next frame.
  void QualityNext();
  // Bumped by every change the player makes, so the frame loop can tell a new choice.
  int QualityChanges() const { return qualityChanges_; }

 private:
  // The app's store, or one in memory when the driver opened none.
  PrefsStore& Store() const;
  mutable std::unique_ptr<PrefsStore> fallback_;
  int qualityChanges_ = 0;
};

}  // namespace unearth
