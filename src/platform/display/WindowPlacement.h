// Where a desktop window opens: the size and place it had when the game last closed, on
// the screen it was on, kept in the save. A screen that is gone, or a place that is no
// longer on its screen, falls back to the middle of a screen that is there.
#pragma once

#include <optional>
#include <vector>

#include "platform/Math.h"

namespace platform {

class PrefsStore;

struct WindowPlacement {
  Vec2i position{0, 0};  // top left, in the desktop's coordinates
  Vec2i size{0, 0};      // logical size (not drawable pixels)
  int screen = 0;        // display index
  bool fullscreen = false;
  bool operator==(const WindowPlacement&) const = default;

  // The placement last saved, or none when the save holds no whole one.
  static std::optional<WindowPlacement> Load(const PrefsStore& prefs);
  // One write: all the keys or none.
  void Save(PrefsStore& prefs) const;

  static constexpr const char* kX = "WindowX";
  static constexpr const char* kY = "WindowY";
  static constexpr const char* kWidth = "WindowWidth";
  static constexpr const char* kHeight = "WindowHeight";
  static constexpr const char* kScreen = "WindowScreen";
  static constexpr const char* kFullscreen = "WindowFullscreen";
};

struct ScreenArea {
  Vec2i position{0, 0};
  Vec2i size{0, 0};
};

// The window to open, given the saved placement (if any), the usable area of each
// screen now present, and the size wanted when nothing is saved (or `sizeWins`, a size
// asked for on the command line). `centred` in the result means "centre it on `screen`"
// and leaves `position` unused. The size never exceeds the screen's usable area, less
// room for a title bar; a too-tall portrait window keeps its shape.
struct WindowOpening {
  WindowPlacement placement;
  bool centred = true;
};
WindowOpening ChooseWindowOpening(const std::optional<WindowPlacement>& saved, const std::vector<ScreenArea>& screens,
                                  Vec2i wantedSize, bool sizeWins);

}  // namespace platform
