// The GL entry points and a context generation. This is the one file that names the GL
// header: core profile prototypes on the desktop, used within what OpenGL ES 3.0 offers,
// and the ES 3.0 header in the browser (WebGL 2). GL objects made lazily by meshes,
// textures and renderers remember the generation they were made in and are remade after
// the display that owned the context went away (tests make a new display per case).
#pragma once

#include <cstdint>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

namespace platform::gl {

// Bumped whenever a context is made or destroyed.
std::uint64_t Generation();
// Whether a display's GL context exists now (and is current on this thread).
bool Available();
// Display side: a context was made current / is about to be destroyed.
void ContextCreated();
void ContextDestroyed();

// The framebuffer this frame's 3D is drawn into, as the display bound it: a pass that
// draws elsewhere (the shadow map) goes back to it without asking GL, since a query of GL
// state waits for the driver (and in a browser, for the GPU process). 0 after a context
// change.
void SetFrameFramebuffer(unsigned framebuffer);
unsigned FrameFramebuffer();

}  // namespace platform::gl
