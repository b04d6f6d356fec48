// A button: fires its action when a press that began on it is released over it, as
// phone UIs do; shows a pressed look meanwhile. Its action is a parameterless game
// operation bound by name from content.
#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class FieldReader;
class SceneObject;

class UiButton : public Component {
 public:
  using RequiredComponents = Requires<RectTransform>;

  std::function<void()> onClick;
  std::string operationName;  // for messages and traces
  bool interactable = true;
  float pressedScale = 0.92f;
  // Multiplies the colour of the button's own image while pressed.
  Rgba8 pressedTint{205, 205, 205, 255};

  bool IsPressed() const { return pressed_; }
  // Used by the UI input pass.
  void SetPressed(bool p) { pressed_ = p; }
  void Click() {
    if (onClick) onClick();
  }

  // Content fields: onClick {"object": path, "component": TypeName, "operation": Name}
  // (the operation must be registered for that type), interactable, pressedScale,
  // pressedTint, and the rect fields.
  void Load(FieldReader& r);
  // Binds the content's onClick to the component once the tree exists; a target object
  // without a component of that type is a content error.
  void OnCreate() override;

 private:
  // Finds the bound component; false (with a message) when it is not there.
  bool ResolveBinding(std::string& error);
  void InvokeBinding();

  bool pressed_ = false;
  Ref<SceneObject> clickTarget_;
  Ref<Component> clickComponent_;
  std::string clickType_;
  std::function<void(Component*)> clickOperation_;
  std::string contentFile_, contentPath_;
};

}  // namespace platform
