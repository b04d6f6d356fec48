/*
 * Keeps three on/off settings and a quality index in the prefs store and shows them on the
 * settings panel. The store is the source of truth: a toggle flips the stored value, copies it
 * into the public field, redraws the buttons and plays a cue. SoundManager reads the public sound
 * and music fields, so they must be up to date before it is told of a change.
 */
#include "presentation/SettingManager.h"

#include "core/SoundCue.h"
#include "platform/Input.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/ShopManager.h"
#include "presentation/SoundManager.h"

namespace unearth {

// Both are defined here because the header only forward-declares PrefsStore, and the unique_ptr
// member needs the full type to destroy it.
SettingManager::SettingManager() = default;
SettingManager::~SettingManager() = default;

void SettingManager::Load(FieldReader& r) {
  r.ObjectRef("settingPanel", settingPanel);
  r.ObjectRef("settingButton", settingButton);
  vibrationOk = r.SpriteRef("vibrationOk");
  vibrationNotOk = r.SpriteRef("vibrationNotOk");
  r.ObjectRef("soundButton", soundButton, false);
  r.ObjectRef("musicButton", musicButton, false);
  // The sound and music pictures may be absent; the pointer then stays null and ShowToggle leaves
  // that button as it is.
  if (r.Has("soundOk")) soundOk = r.SpriteRef("soundOk");
  if (r.Has("soundNotOk")) soundNotOk = r.SpriteRef("soundNotOk");
  if (r.Has("musicOk")) musicOk = r.SpriteRef("musicOk");
  if (r.Has("musicNotOk")) musicNotOk = r.SpriteRef("musicNotOk");
  r.ObjectRef("qualityButton", qualityButton, false);
}

void SettingManager::OnCreate() {
  // SoundManager reads soundEnable and musicEnable directly, so the fields must be filled from the
  // store and not keep their defaults.
  vibraiotnEnable = VibrationEnable_Local();
  soundEnable = SoundEnable_Local();
  musicEnable = MusicEnable_Local();
  // The toggle's first look comes from the store too, before the panel is ever opened.
  RefreshSettingUi();
}

PrefsStore& SettingManager::Store() const {
  if (PrefsStore* p = Object().GetScene().App().Prefs()) return *p;
  // Without a store from the driver the setting lasts this run only.
  if (!fallback_) fallback_ = std::make_unique<PrefsStore>(PrefsStore::OpenMemory());
  // The same in-memory store is returned on every later call, so a value set earlier in the run
  // can be read back. The member is mutable because const getters reach this too.
  return *fallback_;
}

bool SettingManager::VibrationEnable_Local() const { return Store().Get(kVibrationEnable, 1) == 1; }

void SettingManager::SetVibrationEnable_Local(bool on) { Store().Set(kVibrationEnable, on ? 1 : 0); }

void SettingManager::Tick() {
  if (!GetScene().GetInput().Requested(platform::InputOperation::ToggleSettings)) return;
  // Escape closes the panel on top first: the shop, opened over the game like this one.
  if (ShopManager* shop = ShopManager::Instance(); shop && shop->ShopUiShown()) {
    shop->ExitShopUI();
    // One press closes one panel: the settings panel stays as it was until the next press.
    return;
  }
  if (SettingUiShown())
    ExitSettingUI();
  else
    EnterSettingUI();
}

bool SettingManager::SettingUiShown() const {
  const SceneObject* panel = settingPanel.get();
  return panel && panel->ActiveSelf();
}

void SettingManager::EnterSettingUI() {
  if (SceneObject* panel = settingPanel.get()) panel->SetActive(true);
  RefreshSettingUi();
  SoundCue::Play("button");
}

void SettingManager::ExitSettingUI() {
  if (SceneObject* panel = settingPanel.get()) panel->SetActive(false);
  SoundCue::Play("button");
}

void SettingManager::VibrationReverse() {
  // Flips what the store holds, not the field, so the two cannot drift apart. SoundManager is not
  // told, as vibration does not concern it.
  SetVibrationEnable_Local(!VibrationEnable_Local());
  vibraiotnEnable = VibrationEnable_Local();
  RefreshSettingUi();
  SoundCue::Play("toggle");
}

namespace {
void ShowToggle(SceneObject* button, const std::shared_ptr<Sprite>& picture) {
  if (!button || !picture) return;
  UiImage* image = button->GetComponent<UiImage>();
  if (!image) return;
  image->SetSprite(picture);
  // Resized after the swap because the on and off pictures may differ in size.
  image->SetNativeSize();
}
}  // namespace

void SettingManager::RefreshSettingUi() {
  SceneObject* button = settingButton.get();
  if (button) {
    if (UiImage* image = button->GetComponent<UiImage>()) {
      image->SetSprite(VibrationEnable_Local() ? vibrationOk : vibrationNotOk);
      image->SetNativeSize();
    }
  }
  ShowToggle(soundButton.get(), SoundEnable_Local() ? soundOk : soundNotOk);
  ShowToggle(musicButton.get(), MusicEnable_Local() ? musicOk : musicNotOk);
  if (SceneObject* quality = qualityButton.get())
    if (UiText* label = quality->GetComponentInChildren<UiText>()) {
      std::string name = QualityChoice_Local();
      // Plain ASCII arithmetic, valid only for the letters a to z, which is all kQualityChoices
      // contains: "low" becomes "LOW". A choice with a digit, space or capital would come out
      // garbled.
      for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
      label->SetText(name);
    }
}

bool SettingManager::SoundEnable_Local() const { return Store().Get(kSoundEnable, 1) == 1; }
void SettingManager::SetSoundEnable_Local(bool on) { Store().Set(kSoundEnable, on ? 1 : 0); }
bool SettingManager::MusicEnable_Local() const { return Store().Get(kMusicEnable, 1) == 1; }
void SettingManager::SetMusicEnable_Local(bool on) { Store().Set(kMusicEnable, on ? 1 : 0); }

void SettingManager::SoundReverse() {
  SetSoundEnable_Local(!SoundEnable_Local());
  soundEnable = SoundEnable_Local();
  RefreshSettingUi();
  // Must follow the update of soundEnable, which SettingsChanged checks to decide whether to stop
  // the effects now playing. The cue comes last: it is heard when sound was just switched on and
  // stays silent when it was just switched off.
  SoundManager::SettingsChanged();
  SoundCue::Play("toggle");
}

void SettingManager::MusicReverse() {
  SetMusicEnable_Local(!MusicEnable_Local());
  musicEnable = MusicEnable_Local();
  RefreshSettingUi();
  // Starts or fades out the music according to musicEnable, set above. The cue after it depends on
  // the sound setting, so it can still be heard with music off.
  SoundManager::SettingsChanged();
  SoundCue::Play("toggle");
}

const char* const SettingManager::kQualityChoices[4] = {"auto", "low", "medium", "high"};

const char* SettingManager::QualityChoice(const PrefsStore& store) {
  // Static and given the store, so the choice can be read without a SettingManager. The range
  // check keeps a damaged number from indexing outside the array.
  const int i = store.Get(kRenderQuality, 0);
  return i >= 0 && i < 4 ? kQualityChoices[i] : kQualityChoices[0];
}

const char* SettingManager::QualityChoice_Local() const { return QualityChoice(Store()); }

void SettingManager::QualityNext() {
  const int stored = Store().Get(kRenderQuality, 0);
  const int i = stored >= 0 && stored < 4 ? stored : 0;  // a damaged value reads as auto
  // Steps round the list: high (3) goes to (3 + 1) % 4 = 0, auto. A stored 9 counts as 0 and so
  // moves on to low.
  Store().Set(kRenderQuality, (i + 1) % 4);
  // Raised after the write, so whoever notices the new count reads the new choice from the store.
  ++qualityChanges_;
  RefreshSettingUi();
  SoundCue::Play("toggle");
}

}  // namespace unearth
