// The desktop keys every game answers, read from SDL key events and handed to Input as
// operations, so the game never sees a key code: Escape opens or closes the settings,
// F11 and Alt+Enter switch fullscreen, Ctrl+Q (Cmd+Q on a Mac) quits.
#pragma once

#include <vector>

#include "platform/Input.h"

union SDL_Event;

namespace platform {

class SdlKeyboard {
 public:
  // Feeds one SDL event; true when it asked for an operation. Held keys that repeat
  // ask only once.
  bool HandleEvent(const SDL_Event& e);
  // The operations asked for since the last call, in order.
  std::vector<InputOperation> TakeOperations();

 private:
  std::vector<InputOperation> pending_;
};

}  // namespace platform
