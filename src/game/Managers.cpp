/*
 * Builds a compile-time table that pairs each manager's name with plain functions for registering,
 * counting and finding it and, for some, storing it in an AllSingleTone record. Entry turns a
 * class and an optional record field into one row by instantiating the templates above it. Callers
 * loop over Managers() and work through the function pointers, so the loop itself needs no
 * manager's type.
 */
#include "game/Managers.h"

#include "core/DataController.h"
#include "core/GameProgressionManager.h"
#include "core/LightManager.h"
#include "core/Option.h"
#include "platform/content/ComponentRegistry.h"
#include "play/DigToolManager.h"
#include "play/HintManager.h"
#include "play/IngameControllManager.h"
#include "presentation/CameraManager.h"
#include "presentation/CompliementManager.h"
#include "presentation/EffectManager.h"
#include "presentation/ParticleManager.h"
#include "presentation/ResolutionManager.h"
#include "presentation/SettingManager.h"
#include "presentation/ShopManager.h"
#include "presentation/SoundManager.h"
#include "presentation/UiManager.h"
#include "presentation/VibrationManager.h"
#include "soil/SoilsManager.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace unearth {

namespace {

template <class T>
void RegisterType(platform::ComponentRegistry& registry, const char* name) {
  registry.Register<T>(name);
}

// Inactive ones count: the accessor could not find them and the flow would stall.
template <class T>
int Count(platform::Scene& scene) {
  // Objects and components already marked destroyed are skipped, so only live ones count. The
  // dynamic_cast also matches classes derived from T.
  int count = 0;
  for (const auto& o : scene.Objects())
    if (!o->IsDestroyed())
      for (const auto& c : o->Components())
        if (!c->IsDestroyed() && dynamic_cast<T*>(c.get())) ++count;
  return count;
}

template <class T>
bool AnyActive(platform::Scene& scene) {
  return scene.FindFirstActive<T>() != nullptr;
}

// The field is a template argument rather than a parameter, so each instantiation is an ordinary
// function that fits the fill pointer.
template <class T, Ref<T> AllSingleTone::*Field>
void Fill(AllSingleTone& record) {
  record.*Field = T::Instance();
}

template <class T, Ref<T> AllSingleTone::*Field = nullptr>
constexpr ManagerEntry Entry(const char* name) {
  ManagerEntry e{name, &RegisterType<T>, &Count<T>, &AnyActive<T>, nullptr};
  // Without a field, fill stays null and Fill is not instantiated with a null member pointer.
  // GetAllSingleTone_ tests fill before calling it.
  if constexpr (Field != nullptr) e.fill = &Fill<T, Field>;
  return e;
}

// Row order is the order of registration and of the scene checks. The rows without a field
// pointer, from SoilsManager down, are registered and checked like the rest but leave the record
// alone.
constexpr ManagerEntry kManagers[] = {
    Entry<GameProgressionManager, &AllSingleTone::gameProgressionManager>("GameProgressionManager"),
    Entry<StageManager, &AllSingleTone::stageManager>("StageManager"),
    Entry<DigToolManager, &AllSingleTone::digToolManager>("DigToolManager"),
    Entry<IngameControllManager, &AllSingleTone::ingameControllManager>("IngameControllManager"),
    Entry<DataController, &AllSingleTone::dataController>("DataController"),
    Entry<UiManager, &AllSingleTone::uiManager>("UiManager"),
    Entry<LightManager, &AllSingleTone::lightManager>("LightManager"),
    Entry<Option, &AllSingleTone::option>("Option"),
    Entry<TrashBox, &AllSingleTone::trashBox>("TrashBox"),
    Entry<CompliementManager, &AllSingleTone::compliementManager>("CompliementManager"),
    Entry<EffectManager, &AllSingleTone::effectManager>("EffectManager"),
    Entry<VibrationManager, &AllSingleTone::vabrationManager>("VibrationManager"),
    Entry<SettingManager, &AllSingleTone::settingManager>("SettingManager"),
    Entry<SoilsManager>("SoilsManager"),
    Entry<ParticleManager>("ParticleManager"),
    Entry<ResolutionManager>("ResolutionManager"),
    Entry<CameraManager>("CameraManager"),
    Entry<HintManager>("HintManager"),
    Entry<ShopManager>("ShopManager"),
    Entry<SoundManager>("SoundManager"),
};

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const ManagerEntry> Managers() { return kManagers; }

}  // namespace unearth
