// A button: fires its action when a press that began on it is released over it, as
// phone UIs do; shows a pressed look meanwhile. Its action is a parameterless game
// operation bound by name from content.
#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"

namespace platform {

class UiButton : public Component {
 public:
  std::function<void()> onClick;
  std::string operationName;  // for messages and traces
  bool interactable = true;
  float pressedScale = 0.92f;

  bool IsPressed() const { return pressed_; }
  // Used by the UI input pass.
  void SetPressed(bool p) { pressed_ = p; }
  void Click() {
    if (onClick) onClick();
  }

 private:
  bool pressed_ = false;
};

}  // namespace platform
