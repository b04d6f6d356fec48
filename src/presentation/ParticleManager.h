// Sets off fireworks at a point and removes them after a while.
#pragma once

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class ParticleManager : public Singleton<ParticleManager> {
 public:
  std::shared_ptr<ObjectTemplate> fireWorkTemplate;

  void Load(FieldReader& r);

  void FireWorkParticleOn(Vec3 spawnPoint);

 private:
  Sequence FireWorkParticleCorou(Vec3 spawnPoint);
};

}  // namespace unearth
