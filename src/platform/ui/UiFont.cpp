#include "platform/ui/UiFont.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

#include "platform/ui/UiGlyphAtlas.h"

namespace platform {

namespace {

std::uint32_t Be32(const std::vector<unsigned char>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// The font parser trusts the file's table directory; a cut-short or damaged file must
// not send it past the end of the data. Checks that the directory and every table it
// lists lie inside the file (a plain TrueType/OpenType file, not a collection).
bool TablesInsideFile(const std::vector<unsigned char>& d) {
  if (d.size() < 12) return false;
  const std::uint32_t tag = Be32(d, 0);
  if (tag != 0x00010000u && tag != 0x4F54544Fu && tag != 0x74727565u) return false;  // 1.0, "OTTO", "true"
  const std::size_t tables = (std::size_t{d[4]} << 8) | d[5];
  if (tables == 0 || 12 + 16 * tables > d.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + 16 * i;
    const std::uint64_t offset = Be32(d, entry + 8), length = Be32(d, entry + 12);
    if (offset + length > d.size()) return false;
  }
  return true;
}

}  // namespace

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
  if (!TablesInsideFile(f->data_)) {
    error = path + ": not a TrueType font, or cut short";
    return nullptr;
  }
  if (!stbtt_InitFont(f->info_.get(), f->data_.data(), 0)) {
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
