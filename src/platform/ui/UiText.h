// A line (or lines) of text in its element's rect, with an outline or a drop shadow
// (or both) so it reads on any background. Lines break at "\n" and, when wrapping, at spaces where a line would be
// wider than the rect. Glyphs the font lacks are skipped.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class FieldReader;

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

class UiText : public Component {
 public:
  using RequiredComponents = Requires<RectTransform>;

  std::string text;
  float fontSize = 48.0f;  // canvas units: the height from the lowest descender to the highest ascender
  Rgba8 color{255, 255, 255, 255};
  Rgba8 outlineColor{40, 30, 60, 255};
  float outlineWidth = 3.0f;  // canvas units; 0 for none
  // A copy of the text drawn behind it, moved by this offset (canvas units, y up);
  // (0, 0) for none.
  Vec2 shadowOffset{0.0f};
  Rgba8 shadowColor{0, 0, 0, 140};
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  bool wrap = true;
  std::string font = "display";  // "display" (rounded) or "plain"

  bool HasShadow() const { return shadowOffset != Vec2(0.0f) && shadowColor.a > 0; }
  const std::string& Text() const { return text; }
  void SetText(std::string t) { text = std::move(t); }

  // Content fields: text, fontSize, color, outline (a width, false for none, or
  // {"width", "color"}), outlineColor, align ("left", "center", "right"), valign ("top",
  // "middle", "bottom"), wrap, font ("display" or "plain"), and the rect fields.
  void Load(FieldReader& r);
};

}  // namespace platform
