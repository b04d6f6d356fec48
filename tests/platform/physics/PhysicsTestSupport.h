// Small scene builders shared by the physics tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace physics_test {

using namespace platform;

// One 60 Hz frame, so Frames(60) moves the scene on by about one second.
constexpr float kDt = 1.0f / 60.0f;

struct PhysicsFixture : ::testing::Test {
  Scene scene;
  PhysicsWorld& Physics() { return scene.Physics(); }

  // A box collider of the given size on a new object at a world position.
  SceneObject* Box(const std::string& name, const Vec3& worldPos, const Vec3& size = Vec3(1.0f),
                   SceneObject* parent = nullptr, int layer = 0) {
    SceneObject* o = scene.CreateObject(name, parent);
    o->SetPosition(worldPos);
    o->SetLayer(layer);
    o->AddComponent<BoxCollider>()->SetSize(size);
    return o;
  }

  // The direction is normalized here, so (0, 0, 5) works as well as (0, 0, 1), but a zero vector
  // has no direction and turns into NaN. A miss comes back as null.
  SceneObject* HitObject(const Vec3& origin, const Vec3& dir, float maxDistance = -1.0f,
                         LayerMask mask = kDefaultRayMask) {
    auto hit = Physics().Raycast(Ray{origin, glm::normalize(dir)}, maxDistance, mask);
    return hit ? hit->object : nullptr;
  }

  // A miss reads as "-", so tests can compare hits and misses alike as strings; no test object
  // should carry that name.
  std::string HitName(const Vec3& origin, const Vec3& dir, float maxDistance = -1.0f,
                      LayerMask mask = kDefaultRayMask) {
    SceneObject* o = HitObject(origin, dir, maxDistance, mask);
    return o ? o->Name() : std::string("-");
  }

  // Runs whole scene frames, not bare physics steps; with n of zero or less nothing runs.
  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }
};

}  // namespace physics_test
