#include "platform/render/GlContext.h"

namespace platform::gl {

namespace {
std::uint64_t generation = 1;
int alive = 0;
}  // namespace

std::uint64_t Generation() { return generation; }
bool Available() { return alive > 0; }
void ContextCreated() {
  ++generation;
  ++alive;
}
void ContextDestroyed() {
  ++generation;
  if (alive > 0) --alive;
}

}  // namespace platform::gl
