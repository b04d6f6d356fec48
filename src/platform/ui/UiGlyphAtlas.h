// Signed-distance glyph images of one font at one size bucket, packed in fixed-size
// pages, each made the first time a text needs it (an exact distance field costs about
// 2 ms a glyph at 64 pixels, so a whole character set up front would stall the start). A distance field scales well and gives the outline for free: the shader cuts
// the fill at one distance and the outline at a larger one.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

namespace platform {

class UiFont;
class Texture;

struct UiGlyph {
  bool drawn = false;  // false: nothing to draw (a space, or no room)
  int page = 0;
  int x = 0, y = 0, width = 0, height = 0;  // in the page, pixels, y from the top
  float offsetX = 0, offsetY = 0;           // image's top left from the pen, bucket pixels, y down
};

class UiGlyphAtlas {
 public:
  UiGlyphAtlas(UiFont& font, int bucketPx);
  UiGlyphAtlas(const UiGlyphAtlas&) = delete;
  UiGlyphAtlas& operator=(const UiGlyphAtlas&) = delete;
  ~UiGlyphAtlas();

  int BucketPx() const { return bucket_; }
  int Padding() const { return padding_; }
  int PageSize() const { return pageSize_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Distance-field value at the glyph's edge and its change per bucket pixel outward.
  static constexpr float kEdgeValue = 128.0f / 255.0f;
  float ValuePerPixel() const { return (128.0f / static_cast<float>(padding_)) / 255.0f; }

  // Renders the glyph into a page on first use.
  const UiGlyph& Get(int glyphIndex);
  // The page as a texture; a new one after glyphs were added (earlier ones stay valid
  // for the glyphs they hold).
  std::shared_ptr<Texture> PageTexture(int page);
  // Whether a texture is a glyph page, and the texture coordinate of its solid white
  // corner (alpha 255), which draws a plain colour as well as a white texture does.
  static bool IsPage(const Texture& t);
  static Vec2 SolidUv(const Texture& page);

  // Distance value at a page pixel (tests).
  std::uint8_t ValueAt(int page, int x, int y) const;

 private:
  static constexpr int kSolidSize = 4;
  static constexpr const char* kPageName = "ui-glyphs";
  struct Page {
    std::vector<std::uint8_t> values;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool dirty = true;
    std::shared_ptr<Texture> texture;
  };
  bool Place(int w, int h, int& page, int& x, int& y);

  UiFont& font_;
  int bucket_;
  int padding_;
  int pageSize_;
  float scale_;
  std::vector<Page> pages_;
  std::unordered_map<int, UiGlyph> glyphs_;
};

}  // namespace platform
