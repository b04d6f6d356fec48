// The frame loop: opens the save, the display and the content, builds the scene (the
// game, or the renderer's demo), then runs frames until the window closes or the frame
// budget is spent. One frame per call of RunFrame, so a browser can drive it.
#pragma once

#include "app/Options.h"

namespace unearth {

// Returns the process exit code: 0 done, 1 a start-up failure (message printed).
int RunGame(const Options& options);

}  // namespace unearth
