/*
 * Builds glyph distance images on demand and packs them into square pages. Get renders a glyph
 * once, asks Place for room, copies the bytes into the page and marks it dirty; PageTexture then
 * turns a dirty page into a new texture. A caller that wants one texture to hold a whole text must
 * Get its glyphs before asking for the page.
 */
#include "platform/ui/UiGlyphAtlas.h"

#include <stb_truetype.h>

#include <algorithm>

#include "platform/render/Texture.h"
#include "platform/ui/UiFont.h"

namespace platform {

namespace {
constexpr int kGap = 1;  // empty pixels between glyph images, so filtering never bleeds
}

// A bucket of 32 gives a padding of 5, and one of 64 gives 10. The scale turns font units into
// bucket pixels; UiFont::Load refuses a face without height, so the divisor is above zero.
UiGlyphAtlas::UiGlyphAtlas(UiFont& font, int bucketPx)
    : font_(font),
      bucket_(bucketPx),
      padding_(std::max(3, bucketPx / 6)),
      pageSize_(512),  // small pages: a page is re-sent whole when a glyph joins it
      scale_(static_cast<float>(bucketPx) / font.Height()) {}

UiGlyphAtlas::~UiGlyphAtlas() = default;

bool UiGlyphAtlas::Place(int w, int h, int& page, int& x, int& y) {
  if (w + kGap > pageSize_ || h + kGap > pageSize_) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Only the last page is tried, then one fresh page; room left on earlier pages is not
    // revisited.
    if (pages_.empty() || attempt == 1) {
      pages_.emplace_back();
      Page& fresh = pages_.back();
      fresh.values.assign(static_cast<std::size_t>(pageSize_) * pageSize_, 0);
      // A solid corner, so plain colour rects can be drawn from the page and join
      // the text's draw call; glyphs start beside it.
      for (int row = 0; row < kSolidSize; ++row)
        for (int col = 0; col < kSolidSize; ++col) fresh.values[static_cast<std::size_t>(row * pageSize_ + col)] = 255;
      fresh.shelfX = kSolidSize;
      fresh.shelfHeight = kSolidSize;
    }
    Page& p = pages_.back();
    if (p.shelfX + w + kGap > pageSize_) {  // next shelf
      p.shelfY += p.shelfHeight;
      p.shelfX = 0;
      p.shelfHeight = 0;
    }
    if (p.shelfY + h + kGap <= pageSize_) {
      page = static_cast<int>(pages_.size()) - 1;
      // As the first glyph on a fresh page, a 20 by 30 image lands at (5, 1), moves shelfX from 4
      // to 25 and raises shelfHeight to 31.
      x = p.shelfX + kGap;
      y = p.shelfY + kGap;
      p.shelfX += w + kGap;
      p.shelfHeight = std::max(p.shelfHeight, h + kGap);
      return true;
    }
  }
  return false;
}

const UiGlyph& UiGlyphAtlas::Get(int glyphIndex) {
  auto it = glyphs_.find(glyphIndex);
  if (it != glyphs_.end()) return it->second;
  UiGlyph g;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The edge is 128 and the value falls to 0 at padding_ pixels outside it, where the image ends.
  unsigned char* sdf = stbtt_GetGlyphSDF(&font_.Info(), scale_, glyphIndex, padding_, 128,
                                         128.0f / static_cast<float>(padding_), &w, &h, &xoff, &yoff);
  if (sdf && w > 0 && h > 0 && Place(w, h, g.page, g.x, g.y)) {
    // Taken after Place, which may grow pages_ and so move its elements.
    Page& p = pages_[static_cast<std::size_t>(g.page)];
    for (int row = 0; row < h; ++row)
      std::copy_n(sdf + static_cast<std::size_t>(row) * w, w,
                  p.values.begin() + static_cast<std::ptrdiff_t>((g.y + row) * pageSize_ + g.x));
    p.dirty = true;
    g.drawn = true;
    g.width = w;
    g.height = h;
    g.offsetX = static_cast<float>(xoff);
    g.offsetY = static_cast<float>(yoff);
  }
  if (sdf) stbtt_FreeSDF(sdf, nullptr);
  // Glyphs with nothing to draw are stored too, so they are not rendered again. References into
  // the map survive later insertions.
  return glyphs_.emplace(glyphIndex, g).first->second;
}

std::shared_ptr<Texture> UiGlyphAtlas::PageTexture(int page) {
  if (page < 0 || page >= PageCount()) return nullptr;
  Page& p = pages_[static_cast<std::size_t>(page)];
  if (p.dirty || !p.texture) {
    std::vector<std::uint8_t> rgba(p.values.size() * 4);
    for (std::size_t i = 0; i < p.values.size(); ++i) {
      rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
      rgba[i * 4 + 3] = p.values[i];
    }
    p.texture = Texture::FromRgba8(pageSize_, pageSize_, std::move(rgba), true, kPageName);
    p.dirty = false;
  }
  return p.texture;
}

bool UiGlyphAtlas::IsPage(const Texture& t) { return t.Name() == kPageName; }

Vec2 UiGlyphAtlas::SolidUv(const Texture& page) {
  // The middle of the corner, 2 / 512 on a 512-pixel page, keeps the neighbours of a filtered
  // sample solid as well.
  const float c = static_cast<float>(kSolidSize) * 0.5f;
  return Vec2(c / static_cast<float>(page.Width()), c / static_cast<float>(page.Height()));
}

std::uint8_t UiGlyphAtlas::ValueAt(int page, int x, int y) const {
  if (page < 0 || page >= PageCount() || x < 0 || y < 0 || x >= pageSize_ || y >= pageSize_) return 0;
  return pages_[static_cast<std::size_t>(page)].values[static_cast<std::size_t>(y * pageSize_ + x)];
}

}  // namespace platform
