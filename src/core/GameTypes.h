// The platform types every game class uses, brought into the game's namespace once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Sequence.h"

namespace platform {
class FieldReader;
class ObjectTemplate;
class Camera;
class Canvas;
class CanvasScaler;
class RectTransform;
class UiImage;
class UiText;
class UiButton;
class BoxCollider;
class Rigidbody;
class MeshRenderer;
class Light;
class ParticlePlayer;
class PrefsStore;
struct Material;
struct Sprite;
}  // namespace platform

// The engine names the game uses, each brought in by name (not the whole namespace), so
// a new engine name never collides with a game one unasked.
namespace unearth {
using platform::AppServices;
using platform::Bounds;
using platform::BoxCollider;
using platform::Camera;
using platform::Canvas;
using platform::CanvasScaler;
using platform::Component;
using platform::EndOfFrame;
using platform::FieldReader;
using platform::Input;
using platform::Light;
using platform::LogLevel;
using platform::Material;
using platform::MeshRenderer;
using platform::NextFrame;
using platform::ObjectTemplate;
using platform::ParticlePlayer;
using platform::PrefsStore;
using platform::Quat;
using platform::Random;
using platform::Ray;
using platform::RectTransform;
using platform::Ref;
using platform::Requires;
using platform::Rgba8;
using platform::Rigidbody;
using platform::Scene;
using platform::SceneObject;
using platform::Sequence;
using platform::SequenceRef;
using platform::Sprite;
using platform::UiButton;
using platform::UiImage;
using platform::UiText;
using platform::Vec2;
using platform::Vec2i;
using platform::Vec3;
using platform::Vec4;
using platform::WaitSeconds;
namespace math = platform::math;
}  // namespace unearth
