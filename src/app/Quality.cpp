#include "app/Quality.h"

#include <algorithm>

namespace unearth {

namespace {
// Frames a decision looks at (a second at the target rate), and how many roomy windows in
// a row (median under half the budget; under the budget at `lowest`) raise the level: up
// slowly, down at once.
constexpr std::size_t kWindowFrames = 60;
constexpr int kRoomyWindowsToRaise = 3;
}  // namespace

const std::vector<QualityLevel>& Quality::Levels() {
  // Measured on llvmpipe once covered cubes and faces are left out: the pixels are the
  // cost (a quarter of them draws in about half the time), 4x multisampling makes a frame
  // about 2x dearer, shadows 1.3x.
  // `lowest` is auto's last resort only: the 3D at three eighths of the pixels a side (a
  // ninth of the pixels low draws cost about half of low's frame on llvmpipe, the rest
  // being the full-size UI and the scaling up).
  static const std::vector<QualityLevel> levels = {
      {"lowest", 0.375f, 0, false, 512},
      {"low", 0.5f, 0, false, 512},
      {"medium", 0.75f, 0, true, 1024},
      {"high", 1.0f, 4, true, 1024},
  };
  return levels;
}

Quality::Quality(const std::string& name, double targetFps)
    : level_(Levels().size() - 1), budget_(1.0 / std::max(1.0, targetFps)) {
  auto_ = name == "auto";
  for (std::size_t i = 0; i < Levels().size(); ++i)
    if (name == Levels()[i].name) level_ = i;
  window_.reserve(kWindowFrames);
}

bool Quality::Feed(double frameSeconds) {
  if (!auto_) return false;
  window_.push_back(frameSeconds);
  if (window_.size() < kWindowFrames) return false;
  std::nth_element(window_.begin(), window_.begin() + kWindowFrames / 2, window_.end());
  const double median = window_[kWindowFrames / 2];
  window_.clear();
  // Below low the picture blurs: auto goes there only when low cannot hold half the
  // target rate, and comes back as soon as the frames fit the budget again.
  const double slow = level_ == 1 ? 2.0 * budget_ : budget_;
  const double roomy = level_ == 0 ? budget_ : 0.5 * budget_;
  if (median > slow && level_ > 0) {
    --level_;
    roomyWindows_ = 0;
    lastMedian_ = median;
    return true;
  }
  roomyWindows_ = median < roomy ? roomyWindows_ + 1 : 0;
  if (roomyWindows_ >= kRoomyWindowsToRaise && level_ + 1 < Levels().size()) {
    ++level_;
    roomyWindows_ = 0;
    lastMedian_ = median;
    return true;
  }
  return false;
}

}  // namespace unearth
