/*
 * Turns a string into glyph quads placed in a rect. DecodeUtf8 yields code points, Build shapes
 * them into paragraphs, Wrap cuts those into lines, and Build then places each line and looks up
 * its glyphs in the atlas. Three units meet here: shaping and wrapping work in font units, the
 * result is in canvas units, and glyph bitmaps are in atlas pixels; unit and k convert the first
 * and last to canvas units.
 */
#include "platform/ui/UiTextLayout.h"

#include <algorithm>

#include "platform/ui/UiFont.h"
#include "platform/ui/UiGlyphAtlas.h"
#include "platform/ui/UiText.h"

namespace platform {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

struct Shaped {
  int glyph;
  float kern;     // font units, against the glyph before it
  float advance;  // font units
  bool space;
};

using Line = std::vector<Shaped>;

// Kerning against a glyph before `from` belongs to the line that glyph is on.
float Width(const Line& line, std::size_t from, std::size_t to) {
  float w = 0.0f;
  for (std::size_t i = from; i < to; ++i) w += line[i].advance + (i > from ? line[i].kern : 0.0f);
  return w;
}

// Greedy breaking at spaces; a word wider than the rect stays whole on its own line.
std::vector<Line> Wrap(const Line& para, float maxWidth) {
  std::vector<Line> out;
  std::size_t start = 0;
  while (start < para.size()) {
    std::size_t end = start, lastBreak = start;
    bool broke = false;
    float width = 0.0f;  // of para[start, i], grown glyph by glyph
    for (std::size_t i = start; i < para.size(); ++i) {
      width += para[i].advance + (i > start ? para[i].kern : 0.0f);
      if (para[i].space) lastBreak = i;
      // Spaces may hang over the edge; only a visible glyph forces a break. With advances of 10,
      // no kerning and a width of 45, "ab cd ef" reaches 50 at "d", goes back to the space after
      // "b", and ends as three lines.
      if (!para[i].space && width > maxWidth && lastBreak > start) {
        end = lastBreak;
        broke = true;
        break;
      }
    }
    if (!broke) end = para.size();
    std::size_t trimmed = end;
    while (trimmed > start && para[trimmed - 1].space) --trimmed;
    out.emplace_back(para.begin() + static_cast<std::ptrdiff_t>(start),
                     para.begin() + static_cast<std::ptrdiff_t>(trimmed));
    start = end;
    while (start < para.size() && para[start].space) ++start;  // the break eats its spaces
  }
  // An empty paragraph still gives one line, so blank lines keep their height.
  if (out.empty()) out.emplace_back();
  return out;
}

}  // namespace

std::vector<std::uint32_t> UiTextLayout::DecodeUtf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The length is checked before any following byte is read, so a sequence cut off at the end of
    // the string is not read past.
    bool ok = i + static_cast<std::size_t>(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point allowed for each length, which refuses overlong forms. C0 80 decodes
    // to 0, below 0x80, so C0 becomes a replacement, and the stray 80 then becomes another.
    static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

UiTextLayoutResult UiTextLayout::Build(const UiText& text, UiFont& font, const Vec2& rectMin, const Vec2& rectMax,
                                       float pixelsPerUnit) {
  UiTextLayoutResult out;
  // Zero, negative and NaN sizes give an empty result with no quads.
  if (!(text.fontSize > 0.0f)) return out;
  const float unit = text.fontSize / font.Height();  // canvas units per font unit
  UiGlyphAtlas& atlas = font.Atlas(text.fontSize * std::max(pixelsPerUnit, 0.0f));
  out.atlas = &atlas;
  // Glyphs are stored at the bucket's size, not the exact size asked for: font size 48 in a bucket
  // of 64 gives 0.75 canvas units per atlas pixel, so an outline of 3 units is 4 atlas pixels
  // wide.
  const float k = text.fontSize / static_cast<float>(atlas.BucketPx());  // canvas units per atlas pixel
  out.lineHeight = (font.Height() + font.LineGap()) * unit;
  // Held one pixel inside the glyph's padding, so very wide outlines come out thinner than asked.
  const float outlinePx = std::min(text.outlineWidth / k, static_cast<float>(atlas.Padding() - 1));
  out.outlineEdge = UiGlyphAtlas::kEdgeValue - std::max(outlinePx, 0.0f) * atlas.ValuePerPixel();

  // Shape paragraphs; glyphs the face lacks take no room.
  const int space = font.GlyphIndex(' ');
  std::vector<Line> paragraphs(1);
  int prev = 0;
  for (std::uint32_t cp : DecodeUtf8(text.text)) {
    if (cp == '\n') {
      paragraphs.emplace_back();
      // No kerning across a line break.
      prev = 0;
      continue;
    }
    if (cp == '\r') continue;
    const bool isSpace = cp == ' ' || cp == '\t';
    const int g = isSpace ? space : font.GlyphIndex(cp);
    // prev is left alone, so the glyphs on either side of a skipped one are kerned against each
    // other.
    if (g == 0) continue;
    const float adv = font.Advance(g) * (cp == '\t' ? 4.0f : 1.0f);
    paragraphs.back().push_back({g, prev ? font.Kerning(prev, g) : 0.0f, adv, isSpace});
    prev = g;
  }

  // The rect's width in font units, so that Wrap can compare advances unscaled. A rect with no
  // width turns wrapping off.
  const float maxWidth = (rectMax.x - rectMin.x) / unit;
  std::vector<Line> lines;
  for (const Line& para : paragraphs) {
    if (text.wrap && maxWidth > 0.0f) {
      for (Line& l : Wrap(para, maxWidth)) lines.push_back(std::move(l));
    } else {
      lines.push_back(para);
    }
  }

  // There is at least one line, even for empty text, so the subtraction cannot wrap around. The
  // last line adds no line gap.
  const float blockHeight = out.lineHeight * static_cast<float>(lines.size() - 1) + font.Height() * unit;
  float top = rectMax.y;
  // In a rect from 0 to 100, a block 40 high gets its top at 70 and its bottom at 30.
  if (text.verticalAlign == TextVerticalAlign::Middle) top = (rectMin.y + rectMax.y + blockHeight) * 0.5f;
  if (text.verticalAlign == TextVerticalAlign::Bottom) top = rectMin.y + blockHeight;
  const float page = static_cast<float>(atlas.PageSize());

  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    const float width = Width(line, 0, line.size()) * unit;
    out.lineWidths.push_back(width);
    float x = rectMin.x;
    if (text.align == TextAlign::Center) x = (rectMin.x + rectMax.x - width) * 0.5f;
    if (text.align == TextAlign::Right) x = rectMax.x - width;
    const float baseline = top - font.Ascent() * unit - out.lineHeight * static_cast<float>(li);
    float pen = x;
    for (std::size_t gi = 0; gi < line.size(); ++gi) {
      const Shaped& s = line[gi];
      if (gi > 0) pen += s.kern * unit;
      const UiGlyph& g = atlas.Get(s.glyph);
      // Glyphs with nothing to draw still move the pen below.
      if (g.drawn) {
        UiGlyphQuad q;
        // offsetY counts downward from the baseline while canvas y goes up, hence the subtraction.
        // With baseline 100, k 0.5, offsetY -20 and height 24, the quad spans 98 to 110.
        q.min = Vec2(pen + g.offsetX * k, baseline - (g.offsetY + static_cast<float>(g.height)) * k);
        q.max = Vec2(pen + (g.offsetX + static_cast<float>(g.width)) * k, baseline - g.offsetY * k);
        q.uvMin = Vec2(static_cast<float>(g.x), static_cast<float>(g.y)) / page;
        q.uvMax = Vec2(static_cast<float>(g.x + g.width), static_cast<float>(g.y + g.height)) / page;
        q.page = g.page;
        out.quads.push_back(q);
      }
      pen += s.advance * unit;
    }
  }
  return out;
}

}  // namespace platform
