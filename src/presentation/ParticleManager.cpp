#include "presentation/ParticleManager.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void ParticleManager::Load(FieldReader& r) {
  // pending: required once the firework is in the content.
  if (r.Has("fireWorkTemplate")) fireWorkTemplate = r.Template("fireWorkTemplate");
}

void ParticleManager::FireWorkParticleOn(Vec3 spawnPoint) { StartSequence(FireWorkParticleCorou(spawnPoint)); }

Sequence ParticleManager::FireWorkParticleCorou(Vec3 spawnPoint) {
  (void)spawnPoint;
  // pending: a firework copy played at the point for 5 s.
  co_return;
}

}  // namespace unearth
