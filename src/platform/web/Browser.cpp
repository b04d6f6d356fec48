#include "platform/web/Browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

// The page's hooks (web/page.js, web/pre.js); each is optional.
EM_JS(int, unearth_in_page, (), { return typeof window !== 'undefined' && typeof document !== 'undefined' ? 1 : 0; });
EM_JS(void, unearth_save_written, (), {
  if (Module['unearthSaveWritten']) Module['unearthSaveWritten']();
});
EM_JS(void, unearth_show_error, (const char* text), {
  if (Module['unearthShowError']) Module['unearthShowError'](UTF8ToString(text));
});
// Browsers let a page make sound only from a user gesture, and count the end of a touch
// (touchend, pointerup), a mouse press or a key as one: a resume from those events lets
// SDL's audio context run. The listeners stay, for a browser that suspends it again (a
// phone call on iOS, say); a hidden page stays quiet.
EM_JS(void, unearth_resume_audio_on_gesture, (), {
  if (Module['unearthResumeAudio']) return;
  var resume = function() {
    var sdl = Module['SDL2'];
    var context = sdl && sdl.audioContext;
    if (!context || context.state === 'running' || context.state === 'closed') return;
    if (document.visibilityState === 'hidden') return;
    context.resume().catch(function() {});
  };
  Module['unearthResumeAudio'] = resume;
  ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function(type) {
    window.addEventListener(type, resume, true);
  });
  document.addEventListener('visibilitychange', resume);
  resume();
});
EM_JS(void, unearth_frame_shown, (), {
  if (Module['unearthFrameShown']) Module['unearthFrameShown']();
});

namespace platform::web {

namespace {

struct Loop {
  std::function<bool()> frame;
  std::function<void()> done;
  bool shown = false;
};

void RunOneFrame(void* arg) {
  auto* loop = static_cast<Loop*>(arg);
  bool more = false;
  try {
    more = loop->frame();
  } catch (const std::exception& e) {
    emscripten_cancel_main_loop();
    ShowError(e.what());
    delete loop;
    return;
  }
  if (!loop->shown) {
    // The first frame is on the canvas: the page takes its loading cover away.
    loop->shown = true;
    unearth_frame_shown();
  }
  if (more) return;
  emscripten_cancel_main_loop();
  std::function<void()> done = std::move(loop->done);
  delete loop;
  if (done) done();
}

}  // namespace

bool InPage() {
  return unearth_in_page() != 0;
}

void RunFrames(std::function<bool()> frame, std::function<void()> done) {
  auto* loop = new Loop{std::move(frame), std::move(done)};
  // 0 frames a second: the browser's animation frame paces the loop. No simulated
  // infinite loop: the caller's stack unwinds normally and the runtime stays alive.
  emscripten_set_main_loop_arg(&RunOneFrame, loop, 0, false);
}

void SaveWritten() {
  unearth_save_written();
}

void ResumeAudioOnGesture() {
  unearth_resume_audio_on_gesture();
}

void ShowError(const std::string& message) {
  std::fprintf(stderr, "unearth: %s\n", message.c_str());
  unearth_show_error(message.c_str());
}

double CappedPixelRatio(double devicePixelRatio, double cssWidth, double cssHeight, int designWidth,
                        int designHeight) {
  const double dpr = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
  if (cssWidth <= 0.0 || cssHeight <= 0.0) return dpr;
  // The ratio at which the canvas holds as many pixels as the design frame; never below
  // one CSS pixel per pixel, never above what the screen has.
  const double fit = std::sqrt(static_cast<double>(designWidth) * designHeight / (cssWidth * cssHeight));
  return std::min(dpr, std::max(1.0, fit));
}

CanvasSize FitCanvas(int designWidth, int designHeight) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  const double ratio =
      CappedPixelRatio(emscripten_get_device_pixel_ratio(), cssW, cssH, designWidth, designHeight);
  CanvasSize size;
  size.cssWidth = std::max(1, static_cast<int>(std::lround(cssW)));
  size.cssHeight = std::max(1, static_cast<int>(std::lround(cssH)));
  const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
  int nowW = 0, nowH = 0;
  emscripten_get_canvas_element_size("#canvas", &nowW, &nowH);
  if (nowW != w || nowH != h) emscripten_set_canvas_element_size("#canvas", w, h);
  size.width = w;
  size.height = h;
  return size;
}

}  // namespace platform::web
