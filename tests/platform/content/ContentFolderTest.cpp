/*
 * Checks how Content turns names into templates, sprites, materials, meshes and fonts, using
 * fixture files, throwaway folders and the game's own content. Tests that need unusual files first
 * write a scratch tree, with content, generated and outside side by side, and then construct
 * Content over it. An SVG sprite joins a source under content with a PNG of the same stem under
 * generated, plus an optional scale record. Refusals are read from the ContentError that is
 * thrown, through its text, file or JSON path. Caching is checked by asking twice and comparing
 * pointers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <stb_image_write.h>

#include "platform/content/ObjectTemplate.h"
#include "platform/content/ContentTestSupport.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

using namespace platform;
using contenttest::FixtureRoot;
using contenttest::TestRegistry;
namespace fs = std::filesystem;

namespace {

// A scratch content folder (and a sibling outside it) per test.
class ScratchContent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes that run side by side, and the
    // tests within one process, out of each other's files.
    base = fs::temp_directory_path() /
           ("unearth-content-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids get reused, so a folder left by a run that never reached TearDown could still be
    // here. remove_all does nothing when the path is missing.
    fs::remove_all(base);
    fs::create_directories(base / "content" / "ui");
    fs::create_directories(base / "outside");
    fs::create_directories(base / "generated" / "ui");
  }
  void TearDown() override { fs::remove_all(base); }
  // The folder must already exist, since ofstream creates none. The temporary stream closes at the
  // end of the statement, so the whole text is on disk when this returns, and binary mode keeps
  // its bytes as given.
  void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // A w x h picture whose pixel (x, y) is (x*40, y*40, 200, 255).
  void WritePng(const fs::path& p, int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Rows lie one after another from the top, four bytes to a pixel: in a picture 3 wide,
        // pixel (2, 1) starts at (1 * 3 + 2) * 4 = 20.
        unsigned char* q = &px[static_cast<std::size_t>((y * w + x) * 4)];
        // The cast keeps the low byte, so the ramp starts over in wide pictures: x = 7 gives 280,
        // stored as 24.
        q[0] = static_cast<unsigned char>(x * 40);
        q[1] = static_cast<unsigned char>(y * 40);
        q[2] = 200;
        q[3] = 255;
      }
    // The last argument is the length of a row in bytes, and a result of 0 means the file was not
    // written. A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_NE(stbi_write_png(p.string().c_str(), w, h, 4, px.data(), w * 4), 0);
  }
  fs::path base;
};

TEST(ContentFolderTest, LoadsEveryTemplateOfAFolderInByteOrderOfFileNames) {
  Content content(FixtureRoot(), "", TestRegistry());
  std::vector<std::string> names;
  for (const auto& t : content.LoadFolder("folder/Stage")) names.push_back(t->Name());
  // Upper case before '_' before lower case; '.' before digits; UTF-8 after ASCII.
  const std::vector<std::string> expected = {"B", "_x", "a", "a10", "a2", "z", "\xc3\xa9"};
  // Order counts here. "a10" comes before "a2" because the bytes '1' and '2' are compared, not the
  // numbers 10 and 2. The UTF-8 name comes last only if bytes compare as unsigned; as signed
  // values they would be negative and sort first.
  EXPECT_EQ(names, expected);
}

TEST(ContentFolderTest, AMissingContentFolderIsAnError) {
  // The constructor itself must throw, before anything is asked of the folder.
  EXPECT_THROW(Content(FixtureRoot() + "/no-such-folder", "", TestRegistry()), ContentError);
}

TEST(ContentFolderTest, AFolderThatIsAFileOrMissingIsAnError) {
  Content content(FixtureRoot(), "", TestRegistry());
  EXPECT_THROW(content.LoadFolder("folder/Stage/B.json"), ContentError);
  EXPECT_THROW(content.LoadFolder("folder/Nothing"), ContentError);
}

TEST_F(ScratchContent, PathsNeverLeaveTheContentFolder) {
  // The file really exists, so a reference that reaches it cannot be refused merely for being
  // missing.
  Write(base / "outside" / "secret.json", "{}");
  Write(base / "content" / "inner.json", "{\"name\": \"Inner\"}");
  fs::create_symlink(base / "outside" / "secret.json", base / "content" / "link.json");
  // A relative link target is looked up from the link's own folder, so this one names
  // content/inner.json.
  fs::create_symlink("inner.json", base / "content" / "alias.json");
  // "door/secret.json" contains no "..", so looking at the text of the path is not enough; the
  // link has to be followed to see where it ends.
  fs::create_directory_symlink(base / "outside", base / "content" / "door");
  Content content(base / "content", "", TestRegistry());

  struct Case {
    const char* ref;
    const char* text;
  };
  // Each row pairs a reference with words its error must contain, so being refused for another
  // reason fails too. "ui/../../outside/secret.json" starts in a folder that exists, climbs to
  // content and then one step above it.
  const Case refused[] = {
      {"../outside/secret.json", "leaves the content folder"},
      {"ui/../../outside/secret.json", "leaves the content folder"},
      {"/etc/hostname", "absolute path"},
      {"link.json", "leads out of the content folder through a link"},
      {"door/secret.json", "leads out of the content folder through a link"},
      {"", "empty path"},
      {"nothing.json", "file not found"},
  };
  for (const Case& c : refused) {
    // A plain EXPECT_THROW would not show the message. Reaching ADD_FAILURE means nothing was
    // thrown, and the loop still goes on to the remaining rows.
    try {
      content.Template(c.ref);
      ADD_FAILURE() << c.ref << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.ref << ": " << e.what();
    }
  }
  // A link that stays inside is fine, and resolves to the file it names.
  EXPECT_EQ(content.Template("alias.json")->Name(), "Inner");
  // One shared template for both spellings: the cache goes by the file a reference resolves to,
  // not by the reference as written.
  EXPECT_EQ(content.Template("alias.json").get(), content.Template("inner.json").get());
}

TEST_F(ScratchContent, DotPathsAreRelativeToTheFileThatNamesThem) {
  fs::create_directories(base / "content" / "a");
  fs::create_directories(base / "content" / "b");
  // Both folders hold a part.json, told apart only by the object's name, so a lookup from the
  // wrong folder shows up as the wrong name instead of an error.
  Write(base / "content" / "a" / "part.json", "{\"name\": \"PartA\"}");
  Write(base / "content" / "b" / "part.json", "{\"name\": \"PartB\"}");
  Write(base / "content" / "a" / "whole.json",
        "{\"children\": [{\"template\": \"./part.json\"}, {\"template\": \"../b/part.json\"},"
        " {\"template\": \"b/part.json\"}]}");
  Write(base / "content" / "b" / "whole.json", "{\"children\": [{\"template\": \"./part.json\"}]}");
  Content content(base / "content", "", TestRegistry());
  Scene scene;
  SceneObject* a = content.Template("a/whole.json")->Instantiate(scene);
  SceneObject* b = content.Template("b/whole.json")->Instantiate(scene);
  ASSERT_EQ(a->ChildCount(), 3u);
  EXPECT_EQ(a->Child(0)->Name(), "PartA");
  EXPECT_EQ(a->Child(1)->Name(), "PartB");
  EXPECT_EQ(a->Child(2)->Name(), "PartB");  // no dot: from the content folder
  // The same "./part.json" written in another folder is another file.
  EXPECT_EQ(b->Child(0)->Name(), "PartB");
}

TEST_F(ScratchContent, PngSpritesLoadWithTheirPixelsAndAreCached) {
  WritePng(base / "content" / "ui" / "pic.png", 3, 2);
  Content content(base / "content", base / "generated", TestRegistry());
  auto s = content.GetSprite("ui/pic.png");
  ASSERT_TRUE(s && s->texture);
  EXPECT_EQ(s->pixelWidth, 3.0f);
  EXPECT_EQ(s->pixelHeight, 2.0f);
  EXPECT_EQ(s->name, "ui/pic.png");
  const auto& px = s->texture->Pixels();
  // 3 x 2 pixels at 4 bytes each make 24. This has to hold before bytes 20 to 22 are read below.
  ASSERT_EQ(px.size(), 24u);
  // Rows from the top: pixel (2, 1) is the last one.
  EXPECT_EQ(px[20], 80);
  EXPECT_EQ(px[21], 40);
  EXPECT_EQ(px[22], 200);
  // s still holds the first sprite, so an equal address means the same object and not a new one
  // placed in freed memory.
  EXPECT_EQ(content.GetSprite("ui/pic.png").get(), s.get());
}

TEST_F(ScratchContent, SvgSpritesComeFromTheGeneratedFolder) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"5\"/>";
  // Three sources with the same text and different fates: icon gets a picture and an identical
  // copy of its source, lost gets neither, and edited gets a picture whose stored source differs.
  for (const char* f : {"icon", "lost", "edited"}) Write(base / "content" / "ui" / (std::string(f) + ".svg"), svg);
  // What the build leaves: the picture and the source it was drawn from.
  WritePng(base / "generated" / "ui" / "icon.png", 4, 5);
  Write(base / "generated" / "ui" / "icon.svg", svg);
  WritePng(base / "generated" / "ui" / "edited.png", 4, 5);
  // The extra comment changes nothing that would be drawn, yet the picture is refused: the stored
  // source is compared as text, not by its effect.
  Write(base / "generated" / "ui" / "edited.svg", svg + "<!-- before the edit -->");
  Content content(base / "content", base / "generated", TestRegistry());
  auto s = content.GetSprite("ui/icon.svg");
  // No scale record lies beside this picture, so the sprite takes the PNG's own size, 4 by 5.
  EXPECT_EQ(s->pixelWidth, 4.0f);
  EXPECT_EQ(s->pixelHeight, 5.0f);
  const std::pair<const char*, const char*> refused[] = {{"ui/lost.svg", "no rasterised picture"},
                                                         {"ui/edited.svg", "was not drawn from this SVG"}};
  for (const auto& [file, text] : refused) {
    try {
      content.GetSprite(file);
      ADD_FAILURE() << file << " loaded";
    } catch (const ContentError& e) {
      // The error names the SVG that was asked for, not the PNG that is missing or out of date.
      EXPECT_EQ(e.File(), file);
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("unearth_content"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ScratchContent, SvgPicturesDrawnAtAScaleKeepTheSvgSize) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"5\"/>";
  Write(base / "content" / "ui" / "icon.svg", svg);
  Write(base / "generated" / "ui" / "icon.svg", svg);
  // Drawn at twice the declared size: with the record "2" below, 8 / 2 = 4 and 10 / 2 = 5 give
  // back the SVG's size. The newline after the 2 must be accepted.
  WritePng(base / "generated" / "ui" / "icon.png", 8, 10);
  Write(base / "generated" / "ui" / "icon.png.scale", "2\n");
  Content content(base / "content", base / "generated", TestRegistry());
  auto s = content.GetSprite("ui/icon.svg");
  // The texture keeps the pixels as drawn; only pixelWidth and pixelHeight are divided by the
  // scale.
  EXPECT_EQ(s->texture->Width(), 8);
  EXPECT_EQ(s->texture->Height(), 10);
  EXPECT_EQ(s->scale, 2.0f);
  EXPECT_EQ(s->pixelWidth, 4.0f);
  EXPECT_EQ(s->pixelHeight, 5.0f);
}

TEST_F(ScratchContent, ABadScaleRecordNamesThePicture) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"5\"/>";
  // Empty, zero, too large, a word, a fraction, a negative and a two-digit number. "22" makes sure
  // that reading stops neither at the first digit nor short of the end.
  const char* records[] = {"", "0", "5", "two", "2.5", "-2", "22"};
  // Every record gets its own stem, with a matching source and a readable picture, so the scale
  // record is the one thing left to refuse.
  for (std::size_t i = 0; i < std::size(records); ++i) {
    const std::string stem = "ui/p" + std::to_string(i);
    Write(base / "content" / (stem + ".svg"), svg);
    Write(base / "generated" / (stem + ".svg"), svg);
    WritePng(base / "generated" / (stem + ".png"), 8, 10);
    Write(base / "generated" / (stem + ".png.scale"), records[i]);
  }
  Content content(base / "content", base / "generated", TestRegistry());
  for (std::size_t i = 0; i < std::size(records); ++i) {
    const std::string file = "ui/p" + std::to_string(i) + ".svg";
    try {
      content.GetSprite(file);
      ADD_FAILURE() << file << " loaded with scale record '" << records[i] << "'";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), file);
      EXPECT_NE(std::string(e.what()).find("scale record"), std::string::npos) << e.what();
      // The bad text is quoted in the message, so the empty record has to appear as a pair of
      // quotes with nothing between them.
      EXPECT_NE(std::string(e.what()).find("'" + std::string(records[i]) + "'"), std::string::npos) << e.what();
    }
  }
}

namespace {

// The width and height an SVG's root tag declares in plain pixels, or none (no size, or
// one in other units).
std::optional<std::pair<int, int>> SvgPixelSize(const std::string& text) {
  // This is a text search, not an XML parser: it takes the first "<svg" and stops at the next '>'.
  // If there is no tag, npos is passed along, and the single test below covers both a missing and
  // an unclosed tag.
  const std::size_t open = text.find("<svg");
  const std::size_t close = open == std::string::npos ? open : text.find('>', open);
  if (close == std::string::npos) return std::nullopt;
  const std::string tag = text.substr(open, close - open);
  const auto number = [&tag](const std::string& attribute) -> std::optional<int> {
    // The leading space stops "width" from matching inside a longer name such as stroke-width.
    // Only an attribute that follows a space and uses double quotes is found.
    const std::string key = " " + attribute + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + key.size(), end = tag.find('"', from);
    if (end == std::string::npos || end == from) return std::nullopt;
    // Digits only: "48" gives 48, while "48px", "4.5" and "100%" give none. With the empty value
    // ruled out above, stoi always has a digit to read.
    for (std::size_t i = from; i < end; ++i)
      if (tag[i] < '0' || tag[i] > '9') return std::nullopt;
    return std::stoi(tag.substr(from, end - from));
  };
  const auto w = number("width"), h = number("height");
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

}  // namespace

TEST(ContentFolderTest, TheGamesPicturesLayOutAtTheirSvgSizeAtTheBuildsScale) {
  // Whatever scale this build rasterises at, a picture takes the room its SVG declares.
  std::ifstream scaleFile(std::string(UNEARTH_BINARY_DIR) + "/art-scale.txt");
  int buildScale = 0;
  // The comparisons below mean nothing without the scale, so the test stops here if the file is
  // missing or does not start with a number.
  ASSERT_TRUE(scaleFile >> buildScale) << "the build records its art scale";
  Content content(std::string(UNEARTH_SOURCE_DIR) + "/content", std::string(UNEARTH_BINARY_DIR) + "/generated",
                  TestRegistry());
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(content.Root())) {
    if (entry.path().extension() != ".svg") continue;
    const std::string name = content.RelativeName(entry.path());
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto declared = SvgPixelSize(text);
    if (!declared) continue;  // a size in other units: rsvg's to judge
    const auto [w, h] = *declared;
    auto sprite = content.GetSprite(name);
    EXPECT_EQ(sprite->scale, static_cast<float>(buildScale)) << name;
    EXPECT_EQ(sprite->pixelWidth, static_cast<float>(w)) << name;
    EXPECT_EQ(sprite->pixelHeight, static_cast<float>(h)) << name;
    // At a build scale of 2, an SVG declared 4 wide must have a texture 8 wide and still report a
    // pixelWidth of 4.
    EXPECT_EQ(sprite->texture->Width(), w * buildScale) << name;
    EXPECT_EQ(sprite->texture->Height(), h * buildScale) << name;
    ++checked;
  }
  // Without this, a wrong folder or a parser that recognises no size would skip every file and let
  // the test pass.
  EXPECT_GT(checked, 0) << "no SVG of the game's content declares its size in pixels";
}

TEST(ContentFolderTest, TheBuildRasterisesEverySvgOfTheGameContent) {
  // Every SVG source of the game's content has its picture in this build.
  Content content(std::string(UNEARTH_SOURCE_DIR) + "/content", std::string(UNEARTH_BINARY_DIR) + "/generated",
                  TestRegistry());
  for (const auto& entry : fs::recursive_directory_iterator(content.Root())) {
    if (entry.path().extension() != ".svg") continue;
    const std::string name = content.RelativeName(entry.path());
    // GetSprite throws for an SVG whose picture is missing or drawn from other text, and that
    // alone fails the test. Unlike the test above, this one also covers SVGs whose size is not in
    // plain pixels.
    auto sprite = content.GetSprite(name);
    EXPECT_GT(sprite->pixelWidth, 0.0f) << name;
  }
}

TEST_F(ScratchContent, DamagedOrUnknownPicturesNameTheFile) {
  Write(base / "content" / "ui" / "broken.png", "this is no picture");
  Write(base / "content" / "ui" / "old.bmp", "BM");
  // A well-formed PNG with a single row, so it is the width of 9000 that gets it refused, not
  // damage or the amount of data.
  WritePng(base / "content" / "ui" / "banner.png", 9000, 1);
  Content content(base / "content", base / "generated", TestRegistry());
  for (const char* f : {"ui/broken.png", "ui/old.bmp", "ui/banner.png"}) {
    try {
      content.GetSprite(f);
      ADD_FAILURE() << f << " loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), f) << e.what();
    }
  }
}

TEST_F(ScratchContent, MaterialsReadColourTextureAndShading) {
  WritePng(base / "content" / "ui" / "pic.png", 2, 2);
  // The colour is red, green, blue, alpha in hex pairs: ff is 255 and becomes 1.0, and 80 is 128
  // and becomes 128 / 255, about 0.502. The underscore key must be ignored, not reported as
  // unknown.
  Write(base / "content" / "soil.material.json",
        "{\"color\": \"#ff000080\", \"texture\": \"ui/pic.png\", \"shading\": \"unlit\", \"doubleSided\": true,\n"
        " \"_note\": \"comments are keys starting with an underscore\"}");
  Write(base / "content" / "plain.material.json", "{}");
  Content content(base / "content", base / "generated", TestRegistry());
  auto m = content.GetMaterial("soil.material.json");
  EXPECT_EQ(m->shading, Shading::Unlit);
  EXPECT_NEAR(m->color.r, 1.0f, 1e-6f);
  EXPECT_NEAR(m->color.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_TRUE(m->doubleSided);
  ASSERT_TRUE(m->texture);
  EXPECT_EQ(m->texture->Width(), 2);
  // The material and the sprite share one texture, so the picture is not held twice.
  EXPECT_EQ(m->texture.get(), content.GetSprite("ui/pic.png")->texture.get());
  auto plain = content.GetMaterial("plain.material.json");
  // An empty object is a valid material: toon shading and no texture are the defaults.
  EXPECT_EQ(plain->shading, Shading::Toon);
  EXPECT_FALSE(plain->texture);
  EXPECT_EQ(content.GetMaterial("soil.material.json").get(), m.get());
}

// A tiled material repeats its texture, which then wraps around; a tiling that is not two
// numbers above 0 is refused naming the field.
TEST_F(ScratchContent, TiledMaterialsWrapTheirTextureAndBadTilingIsRefused) {
  // The tiled and the untiled material use different pictures, so the wrapping asked for by one
  // cannot show up in the texture of the other.
  WritePng(base / "content" / "ui" / "grass.png", 2, 2);
  WritePng(base / "content" / "ui" / "pic.png", 2, 2);
  Write(base / "content" / "floor.material.json", "{\"texture\": \"ui/grass.png\", \"tiling\": [26, 20]}");
  Write(base / "content" / "card.material.json", "{\"texture\": \"ui/pic.png\"}");
  // Two ways to be wrong: a pair with a 0 in it, and in odd.material.json a single number where a
  // pair is needed.
  Write(base / "content" / "flat.material.json", "{\"texture\": \"ui/pic.png\", \"tiling\": [0, 2]}");
  Write(base / "content" / "odd.material.json", "{\"tiling\": 3}");
  Content content(base / "content", base / "generated", TestRegistry());
  auto floor = content.GetMaterial("floor.material.json");
  EXPECT_EQ(floor->tiling, platform::Vec2(26.0f, 20.0f));
  EXPECT_TRUE(floor->texture->Repeats());
  auto card = content.GetMaterial("card.material.json");
  EXPECT_EQ(card->tiling, platform::Vec2(1.0f));
  EXPECT_FALSE(card->texture->Repeats());
  for (const char* f : {"flat.material.json", "odd.material.json"}) {
    try {
      content.GetMaterial(f);
      ADD_FAILURE() << f << " loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), f) << e.what();
      EXPECT_EQ(e.JsonPath(), "/tiling") << e.what();
    }
  }
}

TEST(ContentFolderTest, MeshesAreBuiltInOrVoxelModelsMeshedOnce) {
  Content content(FixtureRoot(), "", TestRegistry());
  // Names starting with "builtin:" give the very meshes that Mesh hands out, not copies, and an
  // unknown one is an error.
  EXPECT_EQ(content.GetMesh("builtin:cube").get(), Mesh::Cube().get());
  EXPECT_EQ(content.GetMesh("builtin:quad").get(), Mesh::Quad().get());
  EXPECT_THROW(content.GetMesh("builtin:sphere"), ContentError);
  auto crate = content.GetMesh("basic/crate.voxels");
  // Two colour bands: the four sides split in two, top and bottom whole.
  EXPECT_EQ(crate->Indices().size(), 10u * 6u);
  EXPECT_NEAR(crate->LocalBounds().min.x, -0.5f, 1e-6f);
  EXPECT_NEAR(crate->LocalBounds().max.y, 0.5f, 1e-6f);
  EXPECT_EQ(content.GetMesh("basic/crate.voxels").get(), crate.get());
  EXPECT_THROW(content.GetMesh("basic/red.material.json"), ContentError);
}

TEST(ContentFolderTest, FontsComeFromTheBuildsGeneratedFolder) {
  Content content(FixtureRoot(), std::string(UNEARTH_BINARY_DIR) + "/generated", TestRegistry());
  for (const char* name : {"display", "plain"}) {
    const fs::path f = content.FontFile(name);
    EXPECT_TRUE(fs::is_regular_file(f)) << f;
    // A lower bound only, enough to catch an empty or cut-off file without tying the test to an
    // exact font size.
    EXPECT_GT(fs::file_size(f), 10000u) << f;
  }
  // The argument is a font's name, not a path: "plain" works above, but the same name with "../"
  // in front is refused.
  EXPECT_THROW(content.FontFile("../plain"), ContentError);
  EXPECT_THROW(content.FontFile("fancy"), ContentError);
}

}  // namespace

// The browser's download leaves the SVG sources out: packed-art.txt lists the pictures the
// build drew, and content naming those SVGs still gets them, at their scale.
TEST_F(ScratchContent, PackedContentFindsListedPicturesWithoutTheirSources) {
  // The list uses the names that content uses, ending in .svg, though no such file exists in
  // either folder. There is then no source to compare with the picture.
  Write(base / "content" / "packed-art.txt", "ui/icon.svg\n");
  WritePng(base / "generated" / "ui" / "icon.png", 8, 10);
  Write(base / "generated" / "ui" / "icon.png.scale", "2\n");
  // This picture exists but is not on the list, so the refusal below shows that the list decides
  // and not the presence of a PNG.
  WritePng(base / "generated" / "ui" / "unlisted.png", 8, 10);
  Content content(base / "content", base / "generated", TestRegistry());
  auto s = content.GetSprite("ui/icon.svg");
  EXPECT_EQ(s->scale, 2.0f);
  EXPECT_EQ(s->pixelWidth, 4.0f);
  EXPECT_EQ(s->pixelHeight, 5.0f);
  try {
    content.GetSprite("ui/unlisted.svg");
    ADD_FAILURE() << "a picture missing from the list loaded";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("file not found"), std::string::npos) << e.what();
  }
}
