/*
 * Ties the game's classes to the names that content uses, and loads the game scene.
 * RegisterGameComponents fills the registry with component types, ignored markers and named
 * operations. LoadGameScene builds the scene from its file, then checks that the managers the game
 * relies on are each there once and active, and that there is a main camera. A scene that breaks
 * one of these rules ends the load with a ContentError naming the file, instead of failing later
 * during play.
 */
#include "core/GameSetup.h"

#include <string>
#include <vector>

#include "core/DataController.h"
#include "core/GameProgressionManager.h"
#include "core/LightManager.h"
#include "core/Option.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/Camera.h"
#include "play/DigToolManager.h"
#include "play/IngameControllManager.h"
#include "presentation/CameraManager.h"
#include "presentation/CompliementManager.h"
#include "presentation/EffectManager.h"
#include "presentation/MySlider.h"
#include "presentation/ParticleManager.h"
#include "presentation/PopScale.h"
#include "presentation/ResolutionManager.h"
#include "presentation/SettingManager.h"
#include "presentation/UiManager.h"
#include "presentation/VibrationManager.h"
#include "soil/MyPhysics.h"
#include "soil/SoilsManager.h"
#include "stages/Resizing.h"
#include "stages/Rotate.h"
#include "stages/SoilsParent.h"
#include "stages/Stage.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace unearth {

// The strings are separate from the C++ identifiers: renaming a class or method here leaves its
// content name unchanged, while changing a string breaks content that still uses the old one.
void RegisterGameComponents(platform::ComponentRegistry& r) {
  r.Register<GameProgressionManager>("GameProgressionManager");
  r.Register<StageManager>("StageManager");
  r.Register<DigToolManager>("DigToolManager");
  r.Register<IngameControllManager>("IngameControllManager");
  r.Register<DataController>("DataController");
  r.Register<UiManager>("UiManager");
  r.Register<LightManager>("LightManager");
  r.Register<Option>("Option");
  r.Register<TrashBox>("TrashBox");
  r.Register<CompliementManager>("CompliementManager");
  r.Register<EffectManager>("EffectManager");
  r.Register<VibrationManager>("VibrationManager");
  r.Register<SettingManager>("SettingManager");
  r.Register<SoilsManager>("SoilsManager");
  r.Register<ParticleManager>("ParticleManager");
  r.Register<ResolutionManager>("ResolutionManager");

  r.Register<CameraManager>("CameraManager");
  // LoadGameScene does not check the components from here to PopScale, so a scene may hold none or
  // several of them.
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

  // Each operation pairs a component name with a method name and binds them to a member function.
  // The component name repeats the one registered above, so the two must change together.
  r.RegisterOperation<GameProgressionManager>("GameProgressionManager", "OnClickedGoInGameButton",
                                              &GameProgressionManager::OnClickedGoInGameButton);
  r.RegisterOperation<GameProgressionManager>("GameProgressionManager", "OnClickedGoInitializeButton",
                                              &GameProgressionManager::OnClickedGoInitializeButton);
  r.RegisterOperation<SettingManager>("SettingManager", "EnterSettingUI", &SettingManager::EnterSettingUI);
  r.RegisterOperation<SettingManager>("SettingManager", "ExitSettingUI", &SettingManager::ExitSettingUI);
  r.RegisterOperation<SettingManager>("SettingManager", "VibrationReverse", &SettingManager::VibrationReverse);
  r.RegisterOperation<EffectManager>("EffectManager", "BlackIn", &EffectManager::BlackIn);
  r.RegisterOperation<EffectManager>("EffectManager", "BlackOut", &EffectManager::BlackOut);
  r.RegisterOperation<EffectManager>("EffectManager", "SpawnBackLight", &EffectManager::SpawnBackLight);
  r.RegisterOperation<CompliementManager>("CompliementManager", "TextPopUp", &CompliementManager::TextPopUp);
}

namespace {

// Exactly one of T must be in the scene; inactive ones count, since the accessor could
// not find them and the flow would stall.
template <class T>
void RequireOne(platform::Scene& scene, const char* name, const std::string& file) {
  // Counts components, not objects: two T on one object make 2 and are refused. The dynamic_cast
  // also counts classes derived from T. Destroyed objects and components are skipped.
  int count = 0;
  for (const auto& o : scene.Objects())
    if (!o->IsDestroyed())
      for (const auto& c : o->Components())
        if (!c->IsDestroyed() && dynamic_cast<T*>(c.get())) ++count;
  // Looks at the first letter alone: "EffectManager" gives "an ", "StageManager" gives "a ".
  const std::string article = std::string(name).find_first_of("AEIOU") == 0 ? "an " : "a ";
  if (count == 0)
    throw platform::ContentError(file, "/objects",
                                 "no object carries " + article + name + " (the game needs exactly one)");
  if (count > 1)
    throw platform::ContentError(file, "/objects",
                                 std::to_string(count) + " objects carry " + article + name + " (the game needs exactly one)");
  // Exactly one T exists by now, so if the active search misses it, it must be inactive. Testing
  // this before the counts would report a missing or doubled manager with the wrong message.
  if (!scene.FindFirstActive<T>())
    throw platform::ContentError(file, "/objects", std::string("the ") + name + " is on an inactive object");
}

}  // namespace

// Loading comes first because the checks read the objects it creates. They run in the order
// written and the first failure throws, so a scene with several faults reports one per load. The
// scene is not emptied on failure here. A manager that becomes required needs its own RequireOne
// line as well as its registration.
void LoadGameScene(platform::Scene& scene, platform::Content& content) {
  const std::string file = kGameSceneFile;
  platform::ObjectTemplate::LoadScene(scene, content, file);

  RequireOne<GameProgressionManager>(scene, "GameProgressionManager", file);
  RequireOne<StageManager>(scene, "StageManager", file);
  RequireOne<DigToolManager>(scene, "DigToolManager", file);
  RequireOne<IngameControllManager>(scene, "IngameControllManager", file);
  RequireOne<DataController>(scene, "DataController", file);
  RequireOne<UiManager>(scene, "UiManager", file);
  RequireOne<LightManager>(scene, "LightManager", file);
  RequireOne<Option>(scene, "Option", file);
  RequireOne<TrashBox>(scene, "TrashBox", file);
  RequireOne<CompliementManager>(scene, "CompliementManager", file);
  RequireOne<EffectManager>(scene, "EffectManager", file);
  RequireOne<VibrationManager>(scene, "VibrationManager", file);
  RequireOne<SettingManager>(scene, "SettingManager", file);
  RequireOne<SoilsManager>(scene, "SoilsManager", file);
  RequireOne<ParticleManager>(scene, "ParticleManager", file);
  RequireOne<ResolutionManager>(scene, "ResolutionManager", file);
  RequireOne<CameraManager>(scene, "CameraManager", file);
  // The camera is looked up through the scene rather than RequireOne, so further cameras are
  // allowed beside the main one.
  if (!scene.MainCamera())
    throw platform::ContentError(file, "/objects", "no active Camera marked main (the game needs one)");
}

}  // namespace unearth
