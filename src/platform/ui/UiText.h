// A line (or lines) of text in its element's rect, with an outline so it reads on any
// background.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

enum class TextAlign { Left, Center, Right };

class UiText : public Component {
 public:
  std::string text;
  float fontSize = 48.0f;  // canvas units
  Rgba8 color{255, 255, 255, 255};
  Rgba8 outlineColor{40, 30, 60, 255};
  float outlineWidth = 3.0f;  // canvas units; 0 for none
  TextAlign align = TextAlign::Center;
  std::string font = "display";  // "display" (rounded) or "plain"

  const std::string& Text() const { return text; }
  void SetText(std::string t) { text = std::move(t); }
};

}  // namespace platform
