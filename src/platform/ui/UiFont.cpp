#include "platform/ui/UiFont.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

#include "platform/ui/UiGlyphAtlas.h"

namespace platform {

std::unique_ptr<UiFont> UiFont::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the font file";
    return nullptr;
  }
  std::unique_ptr<UiFont> f(new UiFont());
  f->path_ = path;
  f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  f->info_ = std::make_unique<stbtt_fontinfo>();
  const int offset = f->data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(f->info_.get(), f->data_.data(), offset)) {
    error = path + ": not a TrueType font";
    return nullptr;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(f->info_.get(), &ascent, &descent, &gap);
  if (ascent - descent <= 0) {
    error = path + ": the font has no height";
    return nullptr;
  }
  f->ascent_ = static_cast<float>(ascent);
  f->descent_ = static_cast<float>(descent);
  f->lineGap_ = static_cast<float>(gap);
  return f;
}

UiFont::~UiFont() = default;

int UiFont::GlyphIndex(std::uint32_t codepoint) {
  auto it = glyphOf_.find(codepoint);
  if (it != glyphOf_.end()) return it->second;
  const int g = codepoint > 0x10FFFF ? 0 : stbtt_FindGlyphIndex(info_.get(), static_cast<int>(codepoint));
  glyphOf_.emplace(codepoint, g);
  return g;
}

float UiFont::Advance(int glyph) const {
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(info_.get(), glyph, &advance, &bearing);
  return static_cast<float>(advance);
}

float UiFont::Kerning(int left, int right) const {
  return static_cast<float>(stbtt_GetGlyphKernAdvance(info_.get(), left, right));
}

int UiFont::BucketFor(float pixelHeight) {
  // A distance field stays sharp well past twice its size, so two buckets do.
  return pixelHeight <= 40.0f ? 32 : 64;
}

UiGlyphAtlas& UiFont::Atlas(float pixelHeight) {
  const int bucket = BucketFor(pixelHeight);
  auto& slot = atlases_[bucket];
  if (!slot) slot = std::make_unique<UiGlyphAtlas>(*this, bucket);
  return *slot;
}

}  // namespace platform
