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
struct Material;
struct Sprite;
}  // namespace platform

namespace unearth {
using namespace platform;
}  // namespace unearth
