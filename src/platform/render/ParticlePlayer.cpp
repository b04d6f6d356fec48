/*
 * Runs a particle effect from burst timing to the colour, size and place of each particle. Play
 * arms the bursts, and Tick passes the frame time to Simulate, which ages and moves the live
 * particles before calling Emit for the bursts now due. Particles stay in the object's space
 * unless worldSpace is set, so WorldPositionOf has to be used to place them in the world.
 */
#include "platform/render/ParticlePlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {
constexpr std::size_t kMaxParticles = 20000;  // per player; a runaway setting cannot eat memory
}  // namespace

void ParticlePlayer::OnCreate() {
  listed_.Join(GetScene(), this);
  if (playOnCreate) Play();
}

void ParticlePlayer::OnDestroyed() { listed_.Leave(); }

void ParticlePlayer::Play() {
  // Seeding happens once per player, here or in Emit, so a replay continues the random sequence
  // instead of repeating it.
  if (!seeded_) {
    rng_.Seed(seed);
    seeded_ = true;
  }
  emitting_ = bursts > 0;
  burstsDone_ = 0;
  // The first burst is due at once.
  sinceBurst_ = burstInterval;
}

void ParticlePlayer::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

bool ParticlePlayer::IsPlaying() const { return emitting_ || !particles_.empty(); }

void ParticlePlayer::Emit(int n, int burstIndex) {
  if (!seeded_) {
    rng_.Seed(seed);
    seeded_ = true;
  }
  if (n <= 0) return;
  // The inner min keeps the unsigned subtraction from wrapping. With 19990 particles live, a burst
  // of 60 is cut to 10.
  const std::size_t room = kMaxParticles - std::min(kMaxParticles, particles_.size());
  n = static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(n)));
  Vec4 c0 = startColor.ToVec4();
  if (!palette.empty()) c0 = palette[static_cast<std::size_t>(burstIndex) % palette.size()].ToVec4();

  // Where and which way, in the space particles live in.
  Vec3 origin(0.0f);
  Quat frame(1, 0, 0, 0);
  if (worldSpace) {
    origin = Object().Position();
    frame = Object().Rotation();
  }
  // One random start point is shared by the whole burst. The cube root spreads these points evenly
  // through the ball's volume; a plain random radius would crowd them at the centre.
  if (burstRadius > 0.0f) {
    const float a = rng_.Range(0.0f, 6.2831853f);
    const float z = rng_.Range(-1.0f, 1.0f);
    const float r = burstRadius * std::cbrt(rng_.Range(0.0f, 1.0f));
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    origin += frame * (Vec3(s * std::cos(a), z, s * std::sin(a)) * r);
  }
  // A spread of 180 gives -1, the full sphere; 0 gives 1, straight up.
  const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
  for (int i = 0; i < n; ++i) {
    // Uniform direction in the cone around up: cos(theta) uniform in [cosSpread, 1].
    const float ct = rng_.Range(cosSpread, 1.0f);
    const float st = std::sqrt(std::max(0.0f, 1.0f - ct * ct));
    const float phi = rng_.Range(0.0f, 6.2831853f);
    const Vec3 dir(st * std::cos(phi), ct, st * std::sin(phi));
    Particle p;
    p.position = origin;
    p.velocity = frame * dir * rng_.Range(std::min(speedMin, speedMax), std::max(speedMin, speedMax));
    p.startColor = c0;
    // The floor of 0.01 keeps ColorOf and SizeOf from dividing by zero.
    p.lifetime = std::max(0.01f, rng_.Range(std::min(lifetimeMin, lifetimeMax), std::max(lifetimeMin, lifetimeMax)));
    particles_.push_back(p);
  }
}

void ParticlePlayer::Simulate(float dt) {
  if (dt <= 0.0f) return;
  // Gravity is world-down; particles that move with the object feel it in its space.
  Vec3 g(0.0f, -gravity, 0.0f);
  if (!worldSpace) {
    const Vec3 s = Object().LossyScale();
    g = glm::inverse(Object().Rotation()) * g;
    // Dividing by the scale cancels the one LocalToWorld applies later: gravity 4 on an unrotated
    // object scaled by 2 becomes 2 here. An axis of zero scale gets no pull.
    g = Vec3(s.x != 0 ? g.x / s.x : 0.0f, s.y != 0 ? g.y / s.y : 0.0f, s.z != 0 ? g.z / s.z : 0.0f);
  }
  // Drag 0.8 over a 0.1 s step keeps 0.92 of the velocity. The clamp stops a long step from
  // reversing it.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  // Survivors are packed to the front in their old order; w never passes r, so no unread particle
  // is overwritten.
  std::size_t w = 0;
  for (std::size_t r = 0; r < particles_.size(); ++r) {
    Particle p = particles_[r];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
    particles_[w++] = p;
  }
  particles_.resize(w);
  // Bursts due now come out after the others moved: a new particle is first seen where
  // it was thrown from.
  if (emitting_) {
    sinceBurst_ += dt;
    // A long step can release several bursts. With interval 0.35, a first step of 0.1 raises the
    // clock to 0.45, releases one burst and carries 0.1 over. The minimum subtraction lets the
    // clock run down even when the interval is 0.
    while (emitting_ && sinceBurst_ >= burstInterval) {
      sinceBurst_ -= std::max(burstInterval, 1e-4f);
      Emit(count, burstsDone_);
      if (++burstsDone_ >= bursts) emitting_ = false;
    }
  }
  if (!emitting_ && particles_.empty() && loop && bursts > 0) Play();
}

void ParticlePlayer::Tick() { Simulate(GetScene().DeltaTime()); }

// The start colour was fixed at emission but endColor is read now, so changing endColor also
// affects live particles.
Vec4 ParticlePlayer::ColorOf(const Particle& p) const {
  const float t = math::Clamp01(p.age / p.lifetime);
  const Vec4 end = endColor.ToVec4();
  return p.startColor + (end - p.startColor) * t;
}

float ParticlePlayer::SizeOf(const Particle& p) const {
  return math::Lerp(startSize, endSize, p.age / p.lifetime);
}

Vec3 ParticlePlayer::WorldPositionOf(const Particle& p) const {
  if (worldSpace) return p.position;
  return Vec3(Object().LocalToWorld() * Vec4(p.position, 1.0f));
}

}  // namespace platform
