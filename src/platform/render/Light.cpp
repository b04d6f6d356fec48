/*
 * Derives a light's direction and radiance from its object and fields, and keeps it in the scene's
 * list from creation to destruction.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace platform {

Vec3 Light::Direction() const { return Object().Forward(); }

Vec3 Light::Radiance() const { return Vec3(color.ToVec4()) * intensity; }

void Light::OnCreate() { listed_.Join(GetScene(), this); }

void Light::OnDestroyed() { listed_.Leave(); }

}  // namespace platform
