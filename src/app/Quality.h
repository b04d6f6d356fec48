// How finely frames are drawn: the render scale (the 3D at a fraction of the pixels, the
// UI at all of them), multisampling and the shadow map, in three steps, chosen by
// --quality or the settings or, with `auto`, adjusted to hold a frame rate: a second of
// frames slower than the target lowers it a step, three seconds well under it raise it.
// Below low there is one more step, which auto takes only when low is under half the rate.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace unearth {

struct QualityLevel {
  const char* name;
  float renderScale;  // the 3D's share of the drawable's pixels, a side
  int samples;    // multisampling of the 3D (0: none)
  bool shadows;   // the sun's shadow map
  int shadowMap;  // its texels a side
};

class Quality {
 public:
  // lowest (auto's alone: not a choice of --quality or the settings), low, medium, high
  static const std::vector<QualityLevel>& Levels();
  // `name` is low, medium, high or auto (auto starts high).
  explicit Quality(const std::string& name, double targetFps = 60.0);

  const QualityLevel& Current() const { return Levels()[level_]; }
  bool Auto() const { return auto_; }
  // One drawn frame's wall time; true when the level changed (auto only).
  bool Feed(double frameSeconds);
  // What moved the last change: the median frame time of the second that decided it.
  double LastMedianSeconds() const { return lastMedian_; }

 private:
  std::size_t level_;
  bool auto_ = false;
  double budget_;
  std::vector<double> window_;
  int roomyWindows_ = 0;
  double lastMedian_ = 0.0;
};

}  // namespace unearth
