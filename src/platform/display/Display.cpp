#include "platform/display/Display.h"

#include <cstdio>
#include <stdexcept>

#include <stb_image_write.h>

#include "platform/display/GlDisplay.h"
#include "platform/display/NullDisplay.h"

namespace platform {

Display::~Display() = default;

std::unique_ptr<Display> Display::Create(const Options& options) {
  if (options.width < 1 || options.height < 1 || options.width > 16384 || options.height > 16384)
    throw std::runtime_error("display size " + std::to_string(options.width) + "x" +
                             std::to_string(options.height) + " is out of range (1..16384)");
  if (!options.render) {
    if (!options.headless) throw std::runtime_error("a window needs rendering; use headless to run without it");
    return std::make_unique<NullDisplay>(options);
  }
  return std::make_unique<GlDisplay>(options);
}

void Display::SetResizeHandler(std::function<void(Vec2i)> handler) {
  onResize_ = std::move(handler);
  lastNotified_ = DrawableSize();
}

void Display::NotifyIfResized() {
  const Vec2i now = DrawableSize();
  if (now == lastNotified_ || notifying_) return;
  lastNotified_ = now;
  if (!onResize_) return;
  // A handler that redraws may pump events again; it hears of that resize afterwards.
  // A handler that throws leaves the flag cleared, so later resizes are still heard.
  {
    struct Clear {
      bool& flag;
      ~Clear() { flag = false; }
    } clear{notifying_};
    notifying_ = true;
    onResize_(now);
  }
  if (DrawableSize() != lastNotified_) NotifyIfResized();
}

bool Display::SaveScreenshot(const std::string& pngPath) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) {
    std::fprintf(stderr, "[error] screenshot %s: no drawn frame to save\n", pngPath.c_str());
    return false;
  }
  // Rows are already top first; another user of stb may have left flipping on.
  stbi_flip_vertically_on_write(0);
  if (!stbi_write_png(pngPath.c_str(), w, h, 4, rgba.data(), w * 4)) {
    std::fprintf(stderr, "[error] screenshot %s: cannot write the file\n", pngPath.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
