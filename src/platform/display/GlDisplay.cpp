#include "platform/display/GlDisplay.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/render/GlContext.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/Browser.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define UNEARTH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNEARTH_ASAN 1
#endif
#endif
#if defined(UNEARTH_ASAN) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace platform {

namespace {

// Under AddressSanitizer: the GL driver frees what it made only when unloaded, and the
// leak check runs after that, when its code is gone, so the reports name no library and
// no suppression by name can match them. Pinning every library loaded now (the driver
// is, once a context exists) keeps their names for the check; the game's own leaks are
// still reported.
void KeepLoadedLibrariesForTheLeakCheck() {
#if defined(UNEARTH_ASAN) && defined(__linux__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0') dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

// Multisampling of the frame target: smooth cube edges in a window; headless frames
// are for checks and screenshots, where llvmpipe pays for every sample.
constexpr int kDefaultSamples = 4;
}  // namespace

GlDisplay::GlDisplay(const Options& options) : options_(options), headlessSize_(options.width, options.height) {
  if (options.headless) {
    // Must be chosen before the video subsystem starts; needs no display server.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else {
#ifdef SDL_HINT_WINDOWS_DPI_AWARENESS
    // Windows scales unaware windows up blurrily; ask for real pixels (a no-op elsewhere).
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot start SDL video") +
                             (options.headless ? " (offscreen driver)" : "") + ": " + SDL_GetError());
  videoInit_ = true;

  SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  const char* const contextName = "an OpenGL ES 3.0 (WebGL 2) context";
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  const char* const contextName = "an OpenGL 3.3 core context";
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // frames are drawn into our own target
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.headless)
    flags |= SDL_WINDOW_HIDDEN;
  else
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas by CSS; the pixel ratio is ours (FitCanvas), not SDL's,
    // which would draw a 3x phone at three times the design's pixels.
    flags |= SDL_WINDOW_RESIZABLE;
#else
    flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  int w = options.width, h = options.height;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  bool startFullscreen = false;
  if (!options.headless) {
    std::vector<ScreenArea> screens;
#ifndef __EMSCRIPTEN__
    // A browser canvas has no place on a desktop; elsewhere the window opens where it was.
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(i, &usable) != 0) break;
      screens.push_back({Vec2i(usable.x, usable.y), Vec2i(usable.w, usable.h)});
    }
#endif
    const WindowOpening opening =
        ChooseWindowOpening(options.savedPlacement, screens, Vec2i(w, h), options.sizeAsked);
    w = opening.placement.size.x;
    h = opening.placement.size.y;
    if (!screens.empty()) {
      x = opening.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(opening.placement.screen))
                          : opening.placement.position.x;
      y = opening.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(opening.placement.screen))
                          : opening.placement.position.y;
    }
    startFullscreen = opening.placement.fullscreen;
  }
  window_ = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
  if (!window_) {
    const std::string err = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot create the " + std::string(options.headless ? "offscreen " : "") +
                             "window: " + err);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    const std::string err = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error(std::string("cannot create ") + contextName + ": " + err);
  }
  SDL_GL_MakeCurrent(window_, context_);
  KeepLoadedLibrariesForTheLeakCheck();
#ifdef __EMSCRIPTEN__
  // (No swap interval here: in a browser it would retime the animation-frame loop.)
  if (!options.headless) canvasSize_ = FitCanvas();
#else
  SDL_GL_SetSwapInterval(0);  // the frame loop limits the rate
#endif
  gl::ContextCreated();
  samples_ = options.samples < 0 ? kDefaultSamples : std::min(options.samples, 16);
  target_ = std::make_unique<FrameTarget>(samples_);
  if (!options.headless) {
    SDL_AddEventWatch(&GlDisplay::WatchEvent, this);
    watching_ = true;
    NoteWindowedRect();
    if (startFullscreen) SetFullscreen(true);
  }
}

void GlDisplay::NoteWindowedRect() {
  if (options_.headless || !window_) return;
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) return;
  SDL_GetWindowPosition(window_, &windowed_.position.x, &windowed_.position.y);
  SDL_GetWindowSize(window_, &windowed_.size.x, &windowed_.size.y);
  windowed_.screen = std::max(0, SDL_GetWindowDisplayIndex(window_));
}

void GlDisplay::SetFullscreen(bool on) {
  if (options_.headless) {
    Display::SetFullscreen(on);
    return;
  }
  if (on == Fullscreen()) return;
  if (on) NoteWindowedRect();
  // The desktop's own mode: no mode switch, the frame target follows the drawable size.
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  RethrowPending();
  NotifyIfResized();
}

bool GlDisplay::Fullscreen() const {
  if (options_.headless) return Display::Fullscreen();
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

std::optional<WindowPlacement> GlDisplay::Placement() const {
#ifdef __EMSCRIPTEN__
  return std::nullopt;
#else
  if (options_.headless || !window_) return std::nullopt;
  WindowPlacement p = windowed_;
  p.fullscreen = Fullscreen();
  if (p.size.x <= 0 || p.size.y <= 0) return std::nullopt;
  return p;
#endif
}

// SDL calls this from C: an exception from the redraw must not unwind through it. It is
// kept and thrown again once SDL has returned (RethrowPending).
int GlDisplay::WatchEvent(void* self, SDL_Event* e) {
  auto* d = static_cast<GlDisplay*>(self);
  if (d->pending_) return 1;  // one failure is enough; no more redraws until it is thrown
  if (e->type == SDL_WINDOWEVENT && e->window.windowID == SDL_GetWindowID(d->window_) &&
      (e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e->window.event == SDL_WINDOWEVENT_RESIZED)) {
    try {
      d->NotifyIfResized();
    } catch (...) {
      d->pending_ = std::current_exception();
    }
  }
  return 1;
}

void GlDisplay::RethrowPending() {
  if (!pending_) return;
  std::exception_ptr e = pending_;
  pending_ = nullptr;
  std::rethrow_exception(e);
}

void GlDisplay::Resize(Vec2i size) {
  size = glm::clamp(size, Vec2i(1, 1), Vec2i(16384, 16384));
  if (options_.headless)
    headlessSize_ = size;
  else
    SDL_SetWindowSize(window_, size.x, size.y);
  RethrowPending();  // the window's resize event may already have been watched
}

GlDisplay::~GlDisplay() {
  if (watching_) SDL_DelEventWatch(&GlDisplay::WatchEvent, this);
  if (context_) {
    MakeCurrent();
    scene_.reset();
    target_.reset();
    gl::ContextDestroyed();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlDisplay::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

bool GlDisplay::PumpEvents(const std::function<void(const SDL_Event&)>& onEvent) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) closed_ = true;
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      NoteWindowedRect();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
    if (onEvent) onEvent(e);
  }
  RethrowPending();
#ifdef __EMSCRIPTEN__
  // The page lays the canvas out (resize, rotation); its buffer follows here.
  if (!options_.headless) canvasSize_ = FitCanvas();
#endif
  NotifyIfResized();
  return !closed_;
}

#ifdef __EMSCRIPTEN__
Vec2i GlDisplay::FitCanvas() const {
  const web::CanvasSize size = web::FitCanvas(options_.width, options_.height);
  return Vec2i(size.width, size.height);
}
#endif

Vec2i GlDisplay::DrawableSize() const {
  if (options_.headless) return headlessSize_;
#ifdef __EMSCRIPTEN__
  return canvasSize_;
#else
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return Vec2i(w, h);
#endif
}

Vec2i GlDisplay::WindowSize() const {
  if (options_.headless) return headlessSize_;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return Vec2i(w, h);
}

void GlDisplay::SetSamples(int samples) {
  samples_ = samples;
  if (scene_) {
    scene_->SetSamples(samples);
  } else {
    target_->SetSamples(samples);
  }
}

void GlDisplay::SetRenderScale(float scale) {
  scale = std::clamp(scale, 0.25f, 1.0f);
  if (scale == renderScale_) return;
  renderScale_ = scale;
  MakeCurrent();
  if (scale < 1.0f && !scene_) {
    scene_ = std::make_unique<FrameTarget>(samples_);
    target_->SetSamples(0);
  } else if (scale >= 1.0f && scene_) {
    scene_.reset();
    target_->SetSamples(samples_);
  }
}

Vec2i GlDisplay::SceneSize() const {
  const Vec2i full = DrawableSize();
  if (!scene_) return full;
  const Vec2 scaled = glm::round(Vec2(full) * renderScale_);
  return glm::max(Vec2i(scaled), Vec2i(1, 1));
}

void GlDisplay::BeginFrame() {
  MakeCurrent();
  if (scene_) {
    scene_->Bind(SceneSize());
    overlayBegun_ = false;
  } else {
    target_->Bind(DrawableSize());
  }
}

void GlDisplay::BeginOverlay() {
  if (overlayBegun_) return;
  overlayBegun_ = true;
  MakeCurrent();
  scene_->Resolve();
  target_->Bind(DrawableSize());
  scene_->ScaleInto(*target_);
}

void GlDisplay::Present() {
  MakeCurrent();
  BeginOverlay();
  target_->Resolve();
  if (options_.headless) return;
  target_->BlitToDefault(DrawableSize());
  SDL_GL_SwapWindow(window_);
}

bool GlDisplay::ReadPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) {
  MakeCurrent();
  // A frame drawn but not yet presented is resolved here, so tests need no Present.
  BeginOverlay();
  if (target_->Size().x > 0) target_->Resolve();
  if (!target_->Read(rgba, w, h)) {
    rgba.clear();
    w = h = 0;
    return false;
  }
  return true;
}

}  // namespace platform
