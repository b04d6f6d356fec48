#include "presentation/ParticleManager.h"

#include "core/SoundCue.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/ParticlePlayer.h"

namespace unearth {

void ParticleManager::Load(FieldReader& r) {
  fireWorkTemplate = r.Template("fireWorkTemplate");
  if (!fireWorkTemplate->HasRootComponent("ParticlePlayer"))
    r.FailTemplate("fireWorkTemplate", fireWorkTemplate->File(), "has no ParticlePlayer on its root object (expected a firework)");
}

void ParticleManager::FireWorkParticleOn(Vec3 spawnPoint) { StartSequence(FireWorkParticleCorou(spawnPoint)); }

Sequence ParticleManager::FireWorkParticleCorou(Vec3 spawnPoint) {
  SoundCue::Play("firework");
  Ref<SceneObject> firework;
  if (fireWorkTemplate) firework = fireWorkTemplate->Instantiate(GetScene());
  if (SceneObject* o = firework.get()) {
    // Every player of the copy: a firework may layer a glow over its sparks.
    for (ParticlePlayer* player : o->GetComponentsInChildren<ParticlePlayer>()) player->Play();
    o->SetPosition(spawnPoint);
    // Gone ones are dropped here, so the list holds only what may still play.
    std::erase_if(fireworks_, [](const Ref<SceneObject>& f) { return !f; });
    fireworks_.push_back(firework);
  }
  co_await WaitSeconds(kFireWorkSeconds);
  if (SceneObject* o = firework.get()) GetScene().Destroy(o);
}

void ParticleManager::ClearFireWorks() {
  for (const Ref<SceneObject>& f : fireworks_)
    if (SceneObject* o = f.get()) GetScene().Destroy(o);
  fireworks_.clear();
}

}  // namespace unearth
