/*
 * Registers the game's component classes and button operations by name, then loads the game scene
 * and refuses one that fails its checks. The table behind Managers() drives both halves: its
 * entries register their own types, and after the load the same entries count their components in
 * the scene. The first failed check throws a ContentError, so a second problem shows up only once
 * the first is gone.
 */
#include "game/GameSetup.h"

#include <string>
#include <vector>

#include "core/GameProgressionManager.h"
#include "game/Managers.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/Camera.h"
#include "presentation/CompliementManager.h"
#include "presentation/EffectManager.h"
#include "presentation/MySlider.h"
#include "presentation/PopScale.h"
#include "presentation/SettingManager.h"
#include "presentation/ShopManager.h"
#include "soil/MyPhysics.h"
#include "stages/Resizing.h"
#include "stages/Rotate.h"
#include "stages/SoilsParent.h"
#include "stages/Stage.h"

namespace unearth {

void RegisterGameComponents(platform::ComponentRegistry& r) {
  for (const ManagerEntry& m : Managers()) m.registerType(r, m.name);
  // These types are not in the manager table, so LoadGameScene does not check how many of them the
  // scene holds.
  r.Register<MySlider>("MySlider");
  r.Register<Rotate>("Rotate");
  r.Register<Resizing>("Resizing");
  r.Register<Stage>("Stage");
  r.Register<SoilsParent>("SoilsParent");
  r.Register<MyPhysics>("MyPhysics");
  r.Register<PopScale>("PopScale");

  // Editor-side helpers that resources may carry; the game ignores them.
  r.RegisterMarker("StageDataMaker");
  r.RegisterMarker("SoilEditor");

  // Each operation below belongs to a manager class that the loop above has registered under the
  // same string. The operation's name and the member pointer are separate arguments, so renaming a
  // method does not change the name buttons call it by.
  r.RegisterOperation<GameProgressionManager>("GameProgressionManager", "OnClickedGoInGameButton",
                                              &GameProgressionManager::OnClickedGoInGameButton);
  r.RegisterOperation<GameProgressionManager>("GameProgressionManager", "OnClickedGoInitializeButton",
                                              &GameProgressionManager::OnClickedGoInitializeButton);
  r.RegisterOperation<SettingManager>("SettingManager", "EnterSettingUI", &SettingManager::EnterSettingUI);
  r.RegisterOperation<SettingManager>("SettingManager", "ExitSettingUI", &SettingManager::ExitSettingUI);
  r.RegisterOperation<SettingManager>("SettingManager", "VibrationReverse", &SettingManager::VibrationReverse);
  r.RegisterOperation<ShopManager>("ShopManager", "EnterShopUI", &ShopManager::EnterShopUI);
  r.RegisterOperation<ShopManager>("ShopManager", "ExitShopUI", &ShopManager::ExitShopUI);
  r.RegisterOperation<SettingManager>("SettingManager", "SoundReverse", &SettingManager::SoundReverse);
  r.RegisterOperation<SettingManager>("SettingManager", "MusicReverse", &SettingManager::MusicReverse);
  r.RegisterOperation<SettingManager>("SettingManager", "QualityNext", &SettingManager::QualityNext);
  r.RegisterOperation<EffectManager>("EffectManager", "BlackIn", &EffectManager::BlackIn);
  r.RegisterOperation<EffectManager>("EffectManager", "BlackOut", &EffectManager::BlackOut);
  r.RegisterOperation<EffectManager>("EffectManager", "SpawnBackLight", &EffectManager::SpawnBackLight);
  r.RegisterOperation<CompliementManager>("CompliementManager", "TextPopUp", &CompliementManager::TextPopUp);
}

namespace {

// Exactly one of each manager must be in the scene.
void RequireOne(platform::Scene& scene, const ManagerEntry& m, const std::string& file) {
  const int count = m.count(scene);
  const std::string name = m.name;
  // The article is "an " only when an uppercase vowel stands at position 0: Option gives "an
  // Option", while StageManager has no uppercase vowel and gives "a StageManager".
  const std::string article = name.find_first_of("AEIOU") == 0 ? "an " : "a ";
  if (count == 0)
    throw platform::ContentError(file, "/objects",
                                 "no object carries " + article + name + " (the game needs exactly one)");
  // The count includes components on inactive objects, so a switched-off duplicate is refused as
  // well.
  if (count > 1)
    throw platform::ContentError(file, "/objects",
                                 std::to_string(count) + " objects carry " + article + name + " (the game needs exactly one)");
  // Exactly one exists by now, so this asks about that one: a manager on an inactive object passes
  // the count and is stopped only here.
  if (!m.anyActive(scene))
    throw platform::ContentError(file, "/objects", "the " + name + " is on an inactive object");
}

}  // namespace

void LoadGameScene(platform::Scene& scene, platform::Content& content) {
  const std::string file = kGameSceneFile;
  platform::ObjectTemplate::LoadScene(scene, content, file);

  // This has to follow the load, because it counts components in the filled scene. Failures
  // surface in table order.
  for (const ManagerEntry& m : Managers()) RequireOne(scene, m, file);
  if (!scene.MainCamera())
    throw platform::ContentError(file, "/objects", "no active Camera marked main (the game needs one)");
}

}  // namespace unearth
