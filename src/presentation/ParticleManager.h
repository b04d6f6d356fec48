// Sets off fireworks at a point and removes them after a while.
#pragma once

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class ParticleManager : public Singleton<ParticleManager> {
 public:
  std::shared_ptr<ObjectTemplate> fireWorkTemplate;

  // Scene field: fireWorkTemplate, required, an object whose root carries a ParticlePlayer.
  void Load(FieldReader& r);

  // Starts one firework at the world point; it removes itself after kFireWorkSeconds.
  void FireWorkParticleOn(Vec3 spawnPoint);

  static constexpr double kFireWorkSeconds = 5.0;

 private:
  Sequence FireWorkParticleCorou(Vec3 spawnPoint);
};

}  // namespace unearth
