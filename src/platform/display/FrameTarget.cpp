/*
 * Builds an offscreen framebuffer on demand and moves its finished colour to the screen, another
 * target or memory. A frame goes through Bind, drawing and Resolve, and then through
 * BlitToDefault, ScaleInto or Read, which do nothing until a Resolve has set resolved_. Bind makes
 * the buffers again when the size changed or Release dropped them, so a new sample count takes
 * effect there. GL calls run in all of these steps, so the owning context must be current.
 */
#include "platform/display/FrameTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/render/GlContext.h"

namespace platform {

FrameTarget::~FrameTarget() { Release(); }

void FrameTarget::Release() {
  // Without multisampling both names are the same framebuffer, which is then deleted once, through
  // drawFbo_.
  if (resolveFbo_ && resolveFbo_ != drawFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  if (drawFbo_) glDeleteFramebuffers(1, &drawFbo_);
  const unsigned rbs[] = {colorRb_, depthRb_, resolveRb_};
  for (unsigned rb : rbs)
    if (rb) glDeleteRenderbuffers(1, &rb);
  drawFbo_ = colorRb_ = depthRb_ = resolveFbo_ = resolveRb_ = 0;
  size_ = Vec2i(0, 0);
  resolved_ = false;
}

void FrameTarget::Create(Vec2i size) {
  Release();
  size_ = size;
  if (samples_ > 0) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // The driver's limit caps the count: 16 asked with a limit of 8 gives 8. asked_ keeps the 16.
    samples_ = std::min(samples_, static_cast<int>(most));
  }
  glGenFramebuffers(1, &drawFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glGenRenderbuffers(1, &colorRb_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
  if (samples_ > 0)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, size.x, size.y);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
  glGenRenderbuffers(1, &depthRb_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  if (samples_ > 0)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, size.x, size.y);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  if (samples_ > 0) {
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glGenRenderbuffers(1, &resolveRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
  } else {
    resolveFbo_ = drawFbo_;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return;
  // Some drivers refuse multisampled buffers of some sizes: draw without rather than black.
  if (samples_ > 0) {
    // Zero samples makes the retry a plain target, so a second failure goes on to the throw
    // instead of recursing again.
    samples_ = 0;
    Create(size);
    return;
  }
  // Drops the half-made buffers before throwing, so a later Bind starts from nothing.
  Release();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(status));
  throw std::runtime_error("cannot make a " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                           " frame buffer (status " + hex + ")");
}

void FrameTarget::SetSamples(int samples) {
  samples = std::clamp(samples, 0, 16);
  // Compares with the request, not with samples_, which Create may have lowered; otherwise
  // repeating a request the driver cut down would rebuild the buffers each time.
  if (samples == asked_) return;
  asked_ = samples;
  samples_ = samples;
  Release();
}

void FrameTarget::Bind(Vec2i size) {
  // A window can report a zero size; storage of at least 1x1 keeps the framebuffer complete.
  if (size.x < 1) size.x = 1;
  if (size.y < 1) size.y = 1;
  if (size != size_ || !drawFbo_) Create(size);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  gl::SetFrameFramebuffer(drawFbo_);
  glViewport(0, 0, size_.x, size_.y);
}

void FrameTarget::Resolve() {
  if (!drawFbo_) return;
  if (resolveFbo_ != drawFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // A multisampled source needs equal rectangles, so scaling is left to the later blits from the
    // resolved buffer.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  resolved_ = true;
}

void FrameTarget::BlitToDefault(Vec2i windowPixels) {
  if (!resolved_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, windowPixels.x, windowPixels.y, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The other target must have been bound once, so that its buffers exist, and must have no
// multisampling, since a scaling blit cannot write to such a buffer. Only colour is copied, not
// depth.
void FrameTarget::ScaleInto(const FrameTarget& into) {
  if (!resolved_ || !into.drawFbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into.drawFbo_);
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, into.size_.x, into.size_.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, into.drawFbo_);
}

bool FrameTarget::Read(std::vector<std::uint8_t>& rgba, int& w, int& h) {
  if (!resolved_) return false;
  w = size_.x;
  h = size_.y;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  rgba.resize(row * static_cast<std::size_t>(h));
  // The resolved frame stays the read framebuffer (Resolve left it so; blits bind their own).
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  // Rows must be packed tightly to fit rgba: at width 3 a row is 12 bytes, but an alignment of 8
  // would pad it to 16 and write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // A game frame is opaque whatever blending left in the alpha channel.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  // GL rows start at the bottom; callers want them from the top.
  std::vector<std::uint8_t> tmp(row);
  // Swaps rows from the outside in; with height 5, rows 0 and 4, then 1 and 3, and row 2 stays.
  for (int y = 0; y < h / 2; ++y) {
    std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = rgba.data() + static_cast<std::size_t>(h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return true;
}

}  // namespace platform
