/*
 * Counts live contexts and raises the generation at each creation and destruction, so a GL object
 * holding an older number can be recognised as belonging to a context that is gone.
 */
#include "platform/render/GlContext.h"

namespace platform::gl {

namespace {
std::uint64_t generation = 1;
int alive = 0;
unsigned frameFramebuffer = 0;
}  // namespace

std::uint64_t Generation() { return generation; }
bool Available() { return alive > 0; }
void ContextCreated() {
  ++generation;
  frameFramebuffer = 0;
  ++alive;
}
void ContextDestroyed() {
  ++generation;
  frameFramebuffer = 0;
  if (alive > 0) --alive;
}
void SetFrameFramebuffer(unsigned framebuffer) { frameFramebuffer = framebuffer; }
unsigned FrameFramebuffer() { return frameFramebuffer; }

}  // namespace platform::gl
