// The framebuffer a frame is drawn into: colour + depth at the drawable size, with
// optional multisampling resolved into a plain colour buffer that can be read back or
// blitted to the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace platform {

class FrameTarget {
 public:
  explicit FrameTarget(int samples) : asked_(samples), samples_(samples) {}
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  // Makes or resizes the buffers and binds the drawing framebuffer. Multisampling falls
  // back to none where the driver refuses it; throws std::runtime_error when not even a
  // plain target can be made.
  void Bind(Vec2i size);
  // Resolves multisampling; afterwards the resolved colour is the read framebuffer.
  void Resolve();
  // Copies the resolved frame to the default framebuffer (a window's back buffer). ES 3.0
  // cannot blit into a multisampled one: a browser context must be made without antialias.
  void BlitToDefault(Vec2i windowPixels);
  // Scales the resolved frame up (or down) into another target's drawing buffer, filtered,
  // and leaves that one bound.
  void ScaleInto(const FrameTarget& into);
  // RGBA8 rows from the top of the last resolved frame.
  bool Read(std::vector<std::uint8_t>& rgba, int& w, int& h);
  Vec2i Size() const { return size_; }
  // Another multisample count (0: none); the buffers are made again at the next Bind.
  void SetSamples(int samples);
  bool HasFrame() const { return resolved_; }

 private:
  void Release();
  void Create(Vec2i size);

  int asked_ = 0;
  int samples_ = 0;  // asked for, then what the driver gives
  Vec2i size_{0, 0};
  unsigned drawFbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  unsigned resolveFbo_ = 0, resolveRb_ = 0;
  bool resolved_ = false;
};

}  // namespace platform
