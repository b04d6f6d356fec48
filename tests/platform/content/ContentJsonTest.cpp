// Content reads well-formed files quickly and gives up on anything unusual, leaving it to
// the careful reader: either way a document must be what nlohmann makes of the same text,
// and a text nlohmann refuses must be refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"

namespace fs = std::filesystem;

namespace {

struct JsonFolder {
  fs::path dir = fs::temp_directory_path() / ("unearth-json-" + std::to_string(::getpid()));
  platform::ComponentRegistry registry;
  JsonFolder() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~JsonFolder() { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return name;
  }
};

TEST(ContentJson, DocumentsAreWhatNlohmannMakesOfTheText) {
  const char* texts[] = {
      // As content is written: the quick reader's case.
      R"({"name": "layout", "components": [{"type": "SoilsParent", "stageCoordList": [[-7, 0.5, 3], [0, 1.5, -0]]}]})",
      R"([0, -0, 1, -1, 18446744073709551615, -9223372036854775807, 0.1, -2.5e-3, 1E5, 123.456e+2, 5e-324, 1.7976931348623157e308])",
      "\t{ \"a\" : { } , \"b\" : [ ] , \"c\" : [ [ ] , { } ] , \"t\" : true , \"f\" : false , \"n\" : null }\r\n",
      R"j({"z": 1, "a": 2, "m": {"y": [1, [2, [3, [4]]]], "x": "plain text with spaces ~!@#$%^&*()"}})j",
      R"("just a string")",
      "42",
      // Beyond it: the careful reader's.
      R"({"escaped": "a\"b\\c\/d\n\u00e9\ud83d\ude00", "utf8": "grüße, 흙"})",
      "{\n  // a comment\n  \"a\": 1 /* and another */\n}",
      "\xEF\xBB\xBF{\"after a byte order mark\": true}",
      R"([-9223372036854775808, 18446744073709551616, 1e-400])",
  };
  JsonFolder folder;
  platform::Content content(folder.dir, "", folder.registry);
  int i = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string name = folder.Write("doc" + std::to_string(i++) + ".json", text);
    const nlohmann::json expected = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
    const nlohmann::json& got = content.Json(name);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.dump(), expected.dump());  // the same number kinds too (unsigned, signed, float)
  }
}

TEST(ContentJson, TextsNlohmannRefusesAreRefused) {
  const char* texts[] = {
      "",        "01",          "1.",          ".5",          "-",          "1e",          "[1,]",
      "[1 2]",   "{\"a\":1,}",  "{\"a\" 1}",   "{a: 1}",      "tru",        "nul",         "[1] x",
      "\"tab\there\"", "\"open", "{\"a\": [1, 2}", "[1e999]", "{\"k\": 1, \"k\": 2}",
  };
  JsonFolder folder;
  platform::Content content(folder.dir, "", folder.registry);
  int i = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string name = folder.Write("bad" + std::to_string(i++) + ".json", text);
    EXPECT_THROW(content.Json(name), platform::ContentError);
  }
}

}  // namespace
