// Sets off fireworks at a point and removes them after a while.
#pragma once

#include <vector>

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

  // Removes every firework still playing: a quick press of NEXT leaves the clear behind,
  // and its fireworks must not burn on into the fade and over the next block.
  void ClearFireWorks();

 private:
  Sequence FireWorkParticleCorou(Vec3 spawnPoint);
  std::vector<Ref<SceneObject>> fireworks_;
};

}  // namespace unearth
