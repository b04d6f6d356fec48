/*
 * Turns SDL key presses into queued operations, which wait in pending_ until TakeOperations hands
 * them over.
 */
#include "platform/input/SdlKeyboard.h"

#include <SDL.h>

#include <utility>

namespace platform {

bool SdlKeyboard::HandleEvent(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
  const SDL_Keycode key = e.key.keysym.sym;
  const Uint16 mod = e.key.keysym.mod;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool ctrl = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  InputOperation op;
  // Escape with Alt, Ctrl or the GUI key matches no branch and is reported as not handled.
  if (key == SDLK_ESCAPE && !alt && !ctrl)
    op = InputOperation::ToggleSettings;
  else if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
    op = InputOperation::ToggleFullscreen;
  else if (ctrl && key == SDLK_q)
    op = InputOperation::Quit;
  else
    return false;
  pending_.push_back(op);
  return true;
}

// The exchange leaves an empty queue behind, so no operation is delivered twice.
std::vector<InputOperation> SdlKeyboard::TakeOperations() { return std::exchange(pending_, {}); }

}  // namespace platform
