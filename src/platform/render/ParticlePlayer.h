// A particle effect: bursts of particles thrown out from the object, pulled by
// gravity, changing colour and size over their life. Simulated on the CPU each frame
// (so it runs the same headless without drawing) and drawn as camera-facing quads.
// Fireworks: several bursts with a palette; dig dust: one small burst, alpha-blended.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/SceneList.h"
#include "platform/Math.h"
#include "platform/Random.h"

namespace platform {

class Scene;
class FieldReader;

class ParticlePlayer : public Component {
 public:
  struct Particle {
    Vec3 position{0.0f};  // in the object's space, or world space with worldSpace
    Vec3 velocity{0.0f};
    Vec4 startColor{1.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
  };

  // --- settings ---
  int count = 60;              // particles per burst
  int bursts = 1;              // bursts per Play()
  float burstInterval = 0.35f; // seconds between bursts
  float burstRadius = 0.0f;    // each burst starts at a random point within this distance
  float speedMin = 2.0f, speedMax = 5.0f;
  float spread = 180.0f;       // degrees from the object's up; 180 throws in every direction
  float lifetimeMin = 0.9f, lifetimeMax = 1.4f;
  float startSize = 0.35f, endSize = 0.05f;  // world units across
  Rgba8 startColor{255, 230, 120, 255};
  Rgba8 endColor{255, 80, 40, 0};  // alpha 0 fades particles out
  std::vector<Rgba8> palette;  // when set, burst i starts with palette[i % size]
  float gravity = 4.0f;        // world units per second squared, downward
  float drag = 0.8f;           // share of velocity lost per second
  bool worldSpace = false;     // false: particles move with the object
  bool additive = true;        // glowing (fireworks); false blends (dust)
  bool playOnCreate = false;
  bool loop = false;           // start over when the last burst has gone
  std::uint64_t seed = 0x9a271c1eULL;

  // Starts (or restarts) the bursts; the first one comes out in the next frame tick,
  // where the object then is.
  void Play();
  // Stops emitting; with clear also removes live particles.
  void Stop(bool clear = true);
  // True while bursts are due or particles live.
  bool IsPlaying() const;
  // Throws n particles now (with the burst colour of burst `burstIndex`).
  void Emit(int n, int burstIndex = 0);
  // Advances the simulation by dt seconds (Tick does this with the frame time).
  void Simulate(float dt);

  const std::vector<Particle>& Particles() const { return particles_; }
  // Colour and size of a particle now.
  Vec4 ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  // World position of a particle.
  Vec3 WorldPositionOf(const Particle& p) const;

  // Content fields: the settings above by name.
  void Load(FieldReader& r);
  void OnCreate() override;
  void Tick() override;
  void OnDestroyed() override;
  static const std::vector<ParticlePlayer*>& AllIn(const Scene& scene) { return SceneList<ParticlePlayer>::In(scene); }

 private:
  std::vector<Particle> particles_;
  Random rng_;
  bool emitting_ = false;
  int burstsDone_ = 0;
  float sinceBurst_ = 0.0f;
  bool seeded_ = false;
  SceneList<ParticlePlayer> listed_;
};

}  // namespace platform
