// Lays a UiText out in its rect: decodes UTF-8, breaks lines, aligns them and places a
// quad per drawn glyph, in the element's space (canvas units, y up). No GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace platform {

class UiFont;
class UiGlyphAtlas;
class UiText;

struct UiGlyphQuad {
  Vec2 min, max;      // element space
  Vec2 uvMin, uvMax;  // page coordinates, v from the top (uvMin is the top left)
  int page = 0;
};

struct UiTextLayoutResult {
  std::vector<UiGlyphQuad> quads;
  std::vector<float> lineWidths;  // canvas units, one per line
  float lineHeight = 0.0f;
  float outlineEdge = 0.0f;  // distance value where the outline ends (the fill edge when none)
  UiGlyphAtlas* atlas = nullptr;
};

class UiTextLayout {
 public:
  // `pixelsPerUnit`: screen pixels per canvas unit where the text is drawn, which picks
  // the atlas bucket.
  static UiTextLayoutResult Build(const UiText& text, UiFont& font, const Vec2& rectMin, const Vec2& rectMax,
                                  float pixelsPerUnit);
  // Code points of UTF-8 text; a malformed sequence becomes U+FFFD and decoding goes on.
  static std::vector<std::uint32_t> DecodeUtf8(const std::string& s);
};

}  // namespace platform
