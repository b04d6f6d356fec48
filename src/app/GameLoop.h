// The frame loop: opens the save, the display and the content, builds the scene (the
// game, or the renderer's demo), then runs frames until the window closes or the frame
// budget is spent. One frame per call of Frame(), so a browser can drive it per
// animation frame instead of the blocking RunGame.
#pragma once

#include <memory>

#include "app/Options.h"

namespace unearth {

class GameLoop {
 public:
  // Throws (ContentError, PrefsError, TimelineError, std::runtime_error) with a message
  // naming what failed; RunGame turns that into exit code 1.
  explicit GameLoop(const Options& options);
  ~GameLoop();
  GameLoop(const GameLoop&) = delete;
  GameLoop& operator=(const GameLoop&) = delete;

  // Runs one frame; false once the run is over (window closed, frames spent, a
  // screenshot or the recording could not be written).
  bool Frame();
  // Frames a second the caller should hold the loop to (0: as fast as it can). Frame()
  // never waits: the desktop loop sleeps, a browser paces by its animation frames.
  double PaceRate() const;
  // Writes the recording (--record) and returns the exit code: 0 for a run that ended
  // as asked, 1 when something failed on the way.
  int Finish();
  // The process ends with this loop: the content it read (documents, templates, meshes:
  // most of a short run's frees) is left for the system to take back at exit.
  void EndingProcess() { endingProcess_ = true; }

 private:
  // Keeps the window's size and place (and fullscreen) in the save, once.
  void KeepWindowPlacement();

  struct State;
  std::unique_ptr<State> s_;
  bool endingProcess_ = false;
};

// Returns the process exit code: 0 done, 1 a start-up or run failure (message printed).
int RunGame(const Options& options);

}  // namespace unearth
