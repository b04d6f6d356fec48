/*
 * Runs a table of broken content files through the content loaders and checks that each one is
 * refused with a ContentError pointing at the exact mistake. An entry picks the loading call to
 * make and gives the file, position and wording the error must carry; one parameterized test body
 * serves the whole table. A separate test reuses a single Content after failures, to show that an
 * error leaves nothing behind that changes later loads.
 */
#include <gtest/gtest.h>

#include "platform/content/ObjectTemplate.h"
#include "platform/content/ContentTestSupport.h"
#include "platform/render/Material.h"

using namespace platform;
using contenttest::FixtureRoot;
using contenttest::TestRegistry;

namespace {

// Picks the call that must throw. Template covers mistakes found while reading a file and its
// includes, such as an unknown component type; Instantiate covers component field values and
// references, which are checked only when objects are made.
enum class Step { Template, Instantiate, Material, Scene, Mesh };

struct ErrorCase {
  const char* load;
  Step step;
  // Differs from load when the mistake sits in an included file: loading includes_huge.json must
  // blame huge_number.json.
  const char* file;  // the file the message must name
  const char* path;  // its JSON path (or line)
  const char* text;  // part of what was expected
};

// A cycle is blamed on the include that closes it: loading cycle_a.json reports cycle_b.json,
// because b is the file that names a again.
const ErrorCase kCases[] = {
    {"errors/wrong_type.json", Step::Instantiate, "errors/wrong_type.json", "/components/0/value",
     "expected an integer, found string"},
    {"errors/not_integer.json", Step::Instantiate, "errors/not_integer.json", "/components/0/value",
     "expected an integer"},
    {"errors/short_vector.json", Step::Template, "errors/short_vector.json", "/position",
     "expected three numbers [x, y, z], found 2 numbers"},
    {"errors/bad_layer.json", Step::Template, "errors/bad_layer.json", "/layer", "expected a layer from 0 to 31"},
    {"errors/unknown_field.json", Step::Template, "errors/unknown_field.json", "/children/0/colour",
     "unknown field 'colour'"},
    {"errors/unknown_component_field.json", Step::Instantiate, "errors/unknown_component_field.json",
     "/components/0/valeu", "unknown field 'valeu' (expected one of"},
    {"errors/unknown_sub_field.json", Step::Instantiate, "errors/unknown_sub_field.json",
     "/components/0/sub/cuont", "unknown field 'cuont' (expected one of count)"},
    {"errors/unknown_type.json", Step::Template, "errors/unknown_type.json", "/components/0/type",
     "unknown component type 'Prob' (did you mean 'Probe'?)"},
    {"errors/entry_with_components.json", Step::Template, "errors/entry_with_components.json",
     "/children/0/components", "a nested template entry may only set"},
    {"errors/missing_include.json", Step::Template, "errors/missing_include.json", "/children/0/template",
     "file not found: 'nothere.json'"},
    {"errors/absent.json", Step::Template, "errors/absent.json", "", "file not found"},
    {"errors/escape.json", Step::Template, "errors/escape.json", "/children/0/template",
     "leaves the content folder"},
    {"errors/absolute.json", Step::Template, "errors/absolute.json", "/children/0/template",
     "absolute path '/etc/hostname' is not allowed"},
    {"errors/cycle_a.json", Step::Template, "errors/cycle_b.json", "/children/0/children/0/template",
     "include cycle: errors/cycle_a.json -> errors/cycle_b.json -> errors/cycle_a.json"},
    {"errors/self.json", Step::Template, "errors/self.json", "/children/0/template",
     "include cycle: errors/self.json -> errors/self.json"},
    {"errors/bad_json.json", Step::Template, "errors/bad_json.json", "", "invalid JSON at line 3, column 1"},
    {"errors/duplicate_key.json", Step::Template, "errors/duplicate_key.json", "/children/1/layer",
     "key 'layer' given twice in one object"},
    {"errors/scene_as_template.json", Step::Template, "errors/scene_as_template.json", "/objects",
     "scene file"},
    {"basic/probe.json", Step::Scene, "basic/probe.json", "/objects", "missing field"},
    {"errors/bad_reference.json", Step::Instantiate, "errors/bad_reference.json", "/components/0/target",
     "no object at path 'Nope/Hand'"},
    {"errors/wrong_component_ref.json", Step::Instantiate, "errors/wrong_component_ref.json",
     "/components/0/peer", "object 'Plain' has no Probe"},
    // an object made by a nested template: the message names the file that made it
    {"errors/nested_without_probe.json", Step::Instantiate, "errors/nested_without_probe.json", "/components/0/peer",
     "object 'Plain' (made by 'errors/plain_child.json') has no Probe"},
    {"errors/nested_renamed.json", Step::Instantiate, "errors/nested_renamed.json", "/components/0/target",
     "'Holder' holds 'Renamed' (made by 'errors/plain_child.json')"},
    {"errors/bad_mesh.json", Step::Instantiate, "errors/bad_mesh.json", "/components/0/mesh",
     "unknown built-in mesh 'builtin:sphere'"},
    {"errors/glossy.material.json", Step::Material, "errors/glossy.material.json", "/shading",
     "unknown enum value 'glossy' (expected one of unlit, lit, toon)"},
    {"errors/rough.material.json", Step::Material, "errors/rough.material.json", "/roughness", "unknown field"},
    // numbers no double holds: the parser's own refusal, named like every other
    {"errors/huge_number.json", Step::Template, "errors/huge_number.json", "/children/1/position/1",
     "number out of range"},
    {"errors/huge_value.json", Step::Template, "errors/huge_value.json", "/components/0/value", "number out of range"},
    // the included file that is wrong, not the file that includes it
    {"errors/includes_huge.json", Step::Template, "errors/huge_number.json", "/children/1/position/1",
     "number out of range"},
    {"errors/bad_char.voxels", Step::Mesh, "errors/bad_char.voxels", "line 6",
     "unknown palette character 'b' at column 1"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ErrorCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.load; }

class ContentErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ContentErrorTest, NamesFilePathAndWhatWasExpected) {
  const ErrorCase& c = GetParam();
  Scene scene;
  // Built anew for each case, so no template loaded by one case can affect another.
  Content content(FixtureRoot(), "", TestRegistry());
  try {
    switch (c.step) {
      case Step::Template:
        content.Template(c.load);
        break;
      case Step::Instantiate:
        content.Template(c.load)->Instantiate(scene);
        break;
      case Step::Material:
        content.GetMaterial(c.load);
        break;
      case Step::Scene:
        ObjectTemplate::LoadScene(scene, content, c.load);
        break;
      case Step::Mesh:
        content.GetMesh(c.load);
        break;
    }
    // Reached only if the call returned normally. An exception of another type passes the catch
    // below and GoogleTest reports it as a failure.
    FAIL() << c.load << " loaded without an error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), c.file) << e.what();
    EXPECT_EQ(e.JsonPath(), c.path) << e.what();
    // Matches a fragment, so the rest of the reason can be reworded without touching the table.
    EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    // One line: "file: path: reason".
    const std::string shown = std::string(c.file) + ": " + (*c.path ? c.path : "/") + ": ";
    // rfind with position 0 can match only at the start, so this is a prefix test. For absent.json
    // the empty path is shown as a slash, and the message must begin "errors/absent.json: /: ".
    EXPECT_EQ(std::string(e.what()).rfind(shown, 0), 0u) << e.what();
  }
}

// Test names end in the entry's index, so inserting a case in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ContentErrorTest, ::testing::ValuesIn(kCases));

TEST(ContentErrorTest, AFailedTemplateIsNotCachedAndFailsAgain) {
  Content content(FixtureRoot(), "", TestRegistry());
  EXPECT_THROW(content.Template("errors/cycle_a.json"), ContentError);
  // Both cycle files were being loaded when the error was thrown; the in-progress list must still
  // be emptied on the way out.
  EXPECT_TRUE(content.TemplatesLoading().empty());
  EXPECT_THROW(content.Template("errors/cycle_a.json"), ContentError);
  // A component field mistake is found on every try, not just the first.
  Scene scene;
  // Loading succeeds despite the misspelt 'valeu' field, and the same template object is then
  // instantiated twice.
  auto t = content.Template("errors/unknown_component_field.json");
  EXPECT_THROW(t->Instantiate(scene), ContentError);
  EXPECT_THROW(t->Instantiate(scene), ContentError);
  // A failed Instantiate must not leave a half-built root object in the scene.
  EXPECT_TRUE(scene.Roots().empty());
  // A good template loads after a failed one.
  EXPECT_EQ(content.Template("basic/probe.json")->Name(), "Rig");
}

}  // namespace
