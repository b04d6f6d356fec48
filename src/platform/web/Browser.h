// What the engine needs from the page when it runs in a browser: the animation-frame
// loop, the save folder kept in IndexedDB, and a place to show a fatal error. The page
// side is web/pre.js.
#pragma once

#include <functional>
#include <string>

namespace platform::web {

// True in a browser page; false under Node (a headless run: no page, no animation frames).
bool InPage();

// Calls frame() once per animation frame until it returns false, then done(). Returns at
// once: the browser drives the frames from then on. An exception out of frame() stops
// the loop and is shown in the page.
void RunFrames(std::function<bool()> frame, std::function<void()> done);

// The save file changed: the page copies the save folder to IndexedDB soon after.
void SaveWritten();

// The page's audio (SDL's Web Audio context) resumes on the player's next touch, click or
// key press when the browser holds it suspended, now and whenever it is suspended again.
void ResumeAudioOnGesture();

// Shows a fatal error over the canvas (and on the console).
void ShowError(const std::string& message);

// The page's canvas: its size in CSS pixels, and its drawing buffer size, which
// FitCanvas sets from the CSS size and the device pixel ratio, capped so a dense phone
// screen draws about as many pixels as a design-sized frame and no more.
struct CanvasSize {
  int cssWidth = 0, cssHeight = 0;
  int width = 0, height = 0;
};
CanvasSize FitCanvas(int designWidth, int designHeight);
// The pixel ratio FitCanvas uses for a canvas of that CSS size on that device.
double CappedPixelRatio(double devicePixelRatio, double cssWidth, double cssHeight, int designWidth,
                        int designHeight);

}  // namespace platform::web
