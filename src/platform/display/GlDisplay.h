// An SDL window with a GL 3.3 core context. On screen it is a resizable high-DPI
// window; headless it is SDL's offscreen driver (EGL, no display server needed) and
// frames go only into the framebuffer object, at the requested size. In a browser it is
// the page's canvas with an OpenGL ES 3.0 (WebGL 2) context, sized by the page.
#pragma once

#include <exception>
#include <memory>

#include "platform/display/Display.h"
#include "platform/display/FrameTarget.h"

struct SDL_Window;

namespace platform {

class GlDisplay : public Display {
 public:
  explicit GlDisplay(const Options& options);
  ~GlDisplay() override;

  bool PumpEvents(const std::function<void(const SDL_Event&)>& onEvent) override;
  Vec2i DrawableSize() const override;
  Vec2i WindowSize() const override;
  bool HasGl() const override { return true; }
  void BeginFrame() override;
  void Present() override;
  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) override;
  void Resize(Vec2i windowSize) override;
  void SetSamples(int samples) override;
  void SetRenderScale(float scale) override;
  Vec2i SceneSize() const override;
  void BeginOverlay() override;
  void SetFullscreen(bool on) override;
  bool Fullscreen() const override;
  std::optional<WindowPlacement> Placement() const override;

 private:
  void MakeCurrent();
  // The window's rect while it is a window: kept so leaving fullscreen, or quitting
  // from it, knows the window to go back to.
  void NoteWindowedRect();
  static int WatchEvent(void* self, SDL_Event* e);
  void RethrowPending();
#ifdef __EMSCRIPTEN__
  Vec2i FitCanvas() const;
#endif

  Options options_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<FrameTarget> target_;
  // Below full render scale: the 3D's own target (multisampled if asked); the full-size
  // one above then takes the scaled-up 3D and the UI, without multisampling.
  std::unique_ptr<FrameTarget> scene_;
  int samples_ = 0;
  float renderScale_ = 1.0f;
  bool overlayBegun_ = true;
  bool closed_ = false;
  bool videoInit_ = false;
  bool watching_ = false;
  Vec2i headlessSize_;
  std::exception_ptr pending_;  // thrown by the resize handler inside the event watch
  WindowPlacement windowed_;
#ifdef __EMSCRIPTEN__
  Vec2i canvasSize_;  // the browser canvas's drawing buffer
#endif
};

}  // namespace platform
