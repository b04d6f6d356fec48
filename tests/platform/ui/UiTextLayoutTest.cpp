// Text layout measured with the real fonts: line breaking, alignment, sizes, and the
// UTF-8 the content writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/UiFont.h"
#include "platform/ui/UiFontLibrary.h"
#include "platform/ui/UiGlyphAtlas.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/UiTextLayout.h"

namespace {

using namespace platform;
using namespace uitest;

class UiTextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUiFontDirectory(UiTestFontDirectory());
    for (const char* name : {"display", "plain"}) {
      UiFont* f = fonts.Get(name);
      ASSERT_NE(f, nullptr) << fonts.Error(name);
    }
    text = scene.CreateObject("text")->AddComponent<UiText>();
    text->fontSize = 40.0f;
    text->font = "plain";
  }
  void TearDown() override { SetUiFontDirectory(""); }

  UiTextLayoutResult Lay(const std::string& s, Vec2 size = Vec2(1000, 400)) {
    text->text = s;
    return UiTextLayout::Build(*text, *fonts.Get(text->font), Vec2(0, 0), size, 1.0f);
  }
  float Width(const std::string& s) {
    const bool wrap = text->wrap;
    text->wrap = false;
    const UiTextLayoutResult r = Lay(s, Vec2(100000, 400));
    text->wrap = wrap;
    return r.lineWidths.at(0);
  }
  // The glyphs' ink: their quads less the distance field's padding.
  Bounds Extent(const UiTextLayoutResult& r) const {
    const float pad = static_cast<float>(r.atlas->Padding()) * text->fontSize / static_cast<float>(r.atlas->BucketPx());
    Bounds b{Vec3(1e9f), Vec3(-1e9f)};
    for (const UiGlyphQuad& q : r.quads) b.Encapsulate(Bounds{Vec3(q.min + pad, 0), Vec3(q.max - pad, 0)});
    return b;
  }

  Scene scene;
  UiFontLibrary fonts;
  UiText* text = nullptr;
};

TEST_F(UiTextLayoutTest, BothFacesLoadFromTheirFiles) {
  // Each name reads its own face: the rounded display face is not the plain one.
  EXPECT_NE(fonts.Get("display")->Path(), fonts.Get("plain")->Path());
  EXPECT_NE(Width("Unearth"), 0.0f);
  text->font = "display";
  const float display = Width("Unearth");
  text->font = "plain";
  EXPECT_NE(display, Width("Unearth"));
  // An unknown name reads as plain.
  EXPECT_EQ(fonts.Get("nonesuch"), fonts.Get("plain"));
}

TEST_F(UiTextLayoutTest, WrapsAtSpacesWithinTheRectWidth) {
  const float word = Width("crystal"), two = Width("crystal crystal");
  const float all = Width("crystal crystal crystal crystal crystal");
  struct Case {
    float rectWidth;
    std::size_t lines;
  } cases[] = {
      {all + 1.0f, 1},   // everything fits
      {two + 1.0f, 3},   // two words a line
      {word + 1.0f, 5},  // one word a line
      {word * 0.5f, 5},  // narrower than a word: words stay whole, one a line
  };
  for (const Case& c : cases) {
    const UiTextLayoutResult r = Lay("crystal crystal crystal crystal crystal", Vec2(c.rectWidth, 400));
    ASSERT_EQ(r.lineWidths.size(), c.lines) << "width " << c.rectWidth;
    for (float w : r.lineWidths) {
      if (c.rectWidth >= word) {
        EXPECT_LE(w, c.rectWidth);
      }
      EXPECT_GT(w, 0.0f);
    }
  }
  // A line's width is the width of its words alone: the breaking space takes no room.
  const UiTextLayoutResult r = Lay("crystal crystal crystal", Vec2(two + 1.0f, 400));
  ASSERT_EQ(r.lineWidths.size(), 2u);
  EXPECT_NEAR(r.lineWidths[0], two, 0.01f);
  EXPECT_NEAR(r.lineWidths[1], word, 0.01f);
  // Without wrapping nothing breaks but a newline.
  text->wrap = false;
  EXPECT_EQ(Lay("crystal crystal crystal", Vec2(word, 400)).lineWidths.size(), 1u);
  EXPECT_EQ(Lay("crystal\ncrystal", Vec2(1000, 400)).lineWidths.size(), 2u);
}

TEST_F(UiTextLayoutTest, LinesAlignLeftCentreAndRightInTheRect) {
  text->wrap = false;
  const Vec2 rect(800, 200);
  struct Case {
    TextAlign align;
    float expectedLeftOfLine;  // as a share of the free room
  } cases[] = {{TextAlign::Left, 0.0f}, {TextAlign::Center, 0.5f}, {TextAlign::Right, 1.0f}};
  const float w = Width("Stage 12");
  for (const Case& c : cases) {
    text->align = c.align;
    const UiTextLayoutResult r = Lay("Stage 12", rect);
    const Bounds ink = Extent(r);
    const float lineLeft = (rect.x - w) * c.expectedLeftOfLine;
    // Ink starts within a small side bearing of the line's pen start, and ends
    // within one of its advance end.
    EXPECT_NEAR(ink.min.x, lineLeft, 5.0f) << static_cast<int>(c.align);
    EXPECT_NEAR(ink.max.x, lineLeft + w, 5.0f) << static_cast<int>(c.align);
  }
}

TEST_F(UiTextLayoutTest, VerticalAlignmentPlacesTheBlockInTheRect) {
  const Vec2 rect(600, 400);
  const float ascent = fonts.Get("plain")->Ascent() / fonts.Get("plain")->Height() * text->fontSize;
  struct Case {
    TextVerticalAlign valign;
    float top;  // where the first line's top lands
  } cases[] = {{TextVerticalAlign::Top, 400.0f}, {TextVerticalAlign::Middle, 220.0f}, {TextVerticalAlign::Bottom, 40.0f}};
  for (const Case& c : cases) {
    text->verticalAlign = c.valign;
    const UiTextLayoutResult r = Lay("Hg", rect);
    const Bounds ink = Extent(r);
    // Ink stays within the line's height: cap tops below the top, descenders above the bottom.
    EXPECT_LE(ink.max.y, c.top + 1.0f) << static_cast<int>(c.valign);
    EXPECT_GT(ink.max.y, c.top - ascent) << static_cast<int>(c.valign);
    EXPECT_GE(ink.min.y, c.top - text->fontSize - 1.0f) << static_cast<int>(c.valign);
  }
  // Two lines stand one line height apart.
  text->verticalAlign = TextVerticalAlign::Top;
  const UiTextLayoutResult one = Lay("H", rect), two = Lay("H\nH", rect);
  ASSERT_EQ(two.quads.size(), 2u);
  EXPECT_NEAR(two.quads[0].min.y - two.quads[1].min.y, two.lineHeight, 0.01f);
  EXPECT_NEAR(two.quads[0].min.y, one.quads[0].min.y, 0.01f);
}

TEST_F(UiTextLayoutTest, SizeScalesTheLayoutAndWideLettersAreWider) {
  const float at40 = Width("Unearth");
  text->fontSize = 80.0f;
  EXPECT_NEAR(Width("Unearth"), 2.0f * at40, 0.05f);
  EXPECT_GT(Width("WWW"), 2.0f * Width("iii"));
  // The size is the face's full height: a line is about that tall.
  const UiTextLayoutResult r = Lay("Hg");
  EXPECT_GE(r.lineHeight, 80.0f);
  EXPECT_LT(r.lineHeight, 80.0f * 1.3f);
}

TEST_F(UiTextLayoutTest, MissingGlyphsTakeNoRoomAndBadUtf8DoesNotStopTheText) {
  // U+E000 is a private-use code point no shipped face has.
  EXPECT_NEAR(Width("a\xEE\x80\x80" "b"), Width("ab"), 0.01f);
  EXPECT_GT(Width("a\xC3\x28z"), Width("az"));  // a malformed byte still lets 'z' through
  const UiTextLayoutResult r = Lay("caf\xC3\xA9");  // é is in the face
  EXPECT_EQ(r.quads.size(), 4u);
}

TEST(UiTextUtf8, DecodesAndReplacesMalformedSequences) {
  struct Case {
    std::string bytes;
    std::vector<std::uint32_t> codepoints;
  } cases[] = {
      {"Az", {'A', 'z'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x92\x8E", {0x1F48E}},
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},        // overlong '/'
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate half
      {"\xE2\x82", {0xFFFD, 0xFFFD}},        // cut short
      {"\xFFx", {0xFFFD, 'x'}},
  };
  for (const Case& c : cases) EXPECT_EQ(UiTextLayout::DecodeUtf8(c.bytes), c.codepoints) << c.bytes;
}

TEST_F(UiTextLayoutTest, GlyphImagesAreDistanceFieldsInsideTheirPage) {
  const UiTextLayoutResult r = Lay("l");
  ASSERT_EQ(r.quads.size(), 1u);
  const UiGlyphQuad& q = r.quads[0];
  ASSERT_NE(r.atlas, nullptr);
  for (float v : {q.uvMin.x, q.uvMin.y, q.uvMax.x, q.uvMax.y}) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  const int page = r.atlas->PageSize();
  const int cx = static_cast<int>((q.uvMin.x + q.uvMax.x) * 0.5f * static_cast<float>(page));
  const int cy = static_cast<int>((q.uvMin.y + q.uvMax.y) * 0.5f * static_cast<float>(page));
  const int x0 = static_cast<int>(q.uvMin.x * static_cast<float>(page));
  // Inside the stem the field is past the edge value; at the padded border, far outside.
  EXPECT_GT(r.atlas->ValueAt(q.page, cx, cy), 140);
  EXPECT_LT(r.atlas->ValueAt(q.page, x0, cy), 60);
  // The outline reaches further out than the fill edge, within the padding.
  text->outlineWidth = 4.0f;
  const float withOutline = Lay("l").outlineEdge;
  text->outlineWidth = 0.0f;
  const float without = Lay("l").outlineEdge;
  EXPECT_NEAR(without, UiGlyphAtlas::kEdgeValue, 1e-6f);
  EXPECT_LT(withOutline, without);
  EXPECT_GT(withOutline, 0.0f);
}

}  // namespace

namespace {

TEST(UiFontFile, DamagedOrForeignFilesAreRefusedWithTheirName) {
  using namespace platform;
  const std::string good = UiFontLibrary::Candidates("plain", uitest::UiTestFontDirectory()).front();
  std::ifstream in(good, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 10000u) << good;
  const auto dir = std::filesystem::path(UNEARTH_BINARY_DIR) / "test-home" / "ui-fonts";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::vector<char> content;
  } cases[] = {
      {"empty.ttf", {}},
      {"short.ttf", std::vector<char>(bytes.begin(), bytes.begin() + 11)},
      {"half.ttf", std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))},
      {"directory-only.ttf", std::vector<char>(bytes.begin(), bytes.begin() + 200)},
      {"picture.ttf", {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary).write(c.content.data(), static_cast<std::streamsize>(c.content.size()));
    std::string error;
    EXPECT_EQ(UiFont::Load(path, error), nullptr) << c.name;
    EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  EXPECT_NE(UiFont::Load(good, error), nullptr) << error;
  EXPECT_EQ(UiFont::Load((dir / "missing.ttf").string(), error), nullptr);
  EXPECT_NE(error.find("missing.ttf"), std::string::npos) << error;
}

}  // namespace
