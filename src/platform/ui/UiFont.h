// One TrueType face (through stb_truetype): metrics, glyph lookup and its glyph atlases,
// one per size bucket. Knows nothing of GL: atlases hand out Textures that upload
// themselves when drawn.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct stbtt_fontinfo;

namespace platform {

class UiGlyphAtlas;

class UiFont {
 public:
  // Reads and checks a font file; null with `error` naming the file when it cannot.
  static std::unique_ptr<UiFont> Load(const std::string& path, std::string& error);
  ~UiFont();
  UiFont(const UiFont&) = delete;
  UiFont& operator=(const UiFont&) = delete;

  const std::string& Path() const { return path_; }
  // 0 when the face has no glyph for the code point.
  int GlyphIndex(std::uint32_t codepoint);
  // Metrics in font units; ascent - descent is the face's full height.
  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }
  float LineGap() const { return lineGap_; }
  float Height() const { return ascent_ - descent_; }
  float Advance(int glyph) const;
  float Kerning(int left, int right) const;

  // The atlas for glyphs drawn about this many pixels tall.
  UiGlyphAtlas& Atlas(float pixelHeight);
  static int BucketFor(float pixelHeight);

  const stbtt_fontinfo& Info() const { return *info_; }

 private:
  UiFont() = default;
  std::string path_;
  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::unordered_map<std::uint32_t, int> glyphOf_;
  std::map<int, std::unique_ptr<UiGlyphAtlas>> atlases_;
};

}  // namespace platform
