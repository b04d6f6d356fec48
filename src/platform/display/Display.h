// Where frames go: a window on screen, an offscreen GL target (headless), or nothing
// at all (headless without rendering). The one place that picks the back end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/display/WindowPlacement.h"

union SDL_Event;

namespace platform {

class Display {
 public:
  struct Options {
    int width = 720, height = 1280;
    bool headless = false;
    bool render = true;
    std::string title = "Unearth";
    // Multisampling of the frame target; -1 picks the default (4: smooth cube edges).
    int samples = -1;
    // A window opens where it was last closed (size, place, screen, fullscreen), unless
    // the size was asked for (`sizeAsked`), which then wins over the saved size.
    std::optional<WindowPlacement> savedPlacement;
    bool sizeAsked = false;
  };
  // Throws std::runtime_error with a clear message when the window or GL context
  // cannot be made.
  static std::unique_ptr<Display> Create(const Options&);
  virtual ~Display();

  // Handles window events, hands every SDL event to onEvent; false once the window was closed.
  virtual bool PumpEvents(const std::function<void(const SDL_Event&)>& onEvent) = 0;
  virtual Vec2i DrawableSize() const = 0;  // pixels (high-DPI aware); follows resizes
  virtual Vec2i WindowSize() const = 0;    // logical size (mouse coordinates)
  virtual bool HasGl() const = 0;          // false for headless --no-render
  virtual void BeginFrame() = 0;           // binds the frame's target (FBO when offscreen)
  virtual void Present() = 0;              // swap in a window; nothing offscreen
  // Last drawn frame as RGBA8 rows from the top; false without GL or before any frame.
  virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) = 0;
  // Writes the last drawn frame as a PNG, right way up; false (with a log line on
  // stderr) when there is no frame or the file cannot be written.
  bool SaveScreenshot(const std::string& pngPath);

  // Multisampling from the next frame on (0: none); nothing without GL.
  virtual void SetSamples(int) {}
  // The 3D drawn at a fraction of the drawable's pixels (0.25..1; 1: all of them) and
  // scaled up under the screen UI, which keeps every pixel. Multisampling is the 3D's.
  virtual void SetRenderScale(float) {}
  // The pixels the 3D is drawn at: the drawable size times the render scale.
  virtual Vec2i SceneSize() const { return DrawableSize(); }
  // Between the 3D and the screen UI: the 3D goes up to the drawable's size, and the
  // frame's full-size target is bound for the UI. Nothing at full scale; Present and
  // ReadPixels do it when the caller did not.
  virtual void BeginOverlay() {}

  // Asks for another window size (logical units); headless, the frame size. The resize
  // handler hears of it like of a user's resize.
  virtual void Resize(Vec2i windowSize) = 0;

  // Fullscreen on the window's screen, or back to the window it was. Headless there is
  // no screen to fill: it only remembers the wish.
  virtual void SetFullscreen(bool on) { fullscreen_ = on; }
  virtual bool Fullscreen() const { return fullscreen_; }
  void ToggleFullscreen() { SetFullscreen(!Fullscreen()); }
  // A desktop window's size and place as a window (the one it goes back to when it
  // leaves fullscreen), to keep for the next start; none headless or in a browser.
  virtual std::optional<WindowPlacement> Placement() const { return std::nullopt; }
  // Called with the new drawable size as soon as it changes: from PumpEvents, and in a
  // window also while the user drags its edge (some systems hold the event loop then),
  // so the frame loop can lay out and redraw at once.
  void SetResizeHandler(std::function<void(Vec2i drawableSize)> handler);

 protected:
  // Calls the resize handler when the drawable size differs from the last one it saw.
  void NotifyIfResized();

 private:
  std::function<void(Vec2i)> onResize_;
  bool fullscreen_ = false;
  Vec2i lastNotified_{-1, -1};
  bool notifying_ = false;
};

}  // namespace platform
