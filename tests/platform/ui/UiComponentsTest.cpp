// UI components read from content: every field lands where it should, every mistake
// names the file and the field, and a button's operation is bound by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/FieldReader.h"
#include "platform/content/PlatformComponents.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using namespace platform;
using namespace uitest;
using nlohmann::json;

// A game manager with a parameterless operation, as buttons call them.
class Shop : public Component {
 public:
  // Counts calls, so a test can tell a single click from none or from a repeated one.
  int opened = 0;
  // There are no fields to read, so an entry holding just the type is enough to build a Shop.
  void Load(FieldReader&) {}
  void OpenShop() { ++opened; }
};

// Gives each test a registry, a content folder with one picture, and a scene with a root object
// and a "Managers" child for buttons to call. Tests pass JSON entries to Build or Element and then
// inspect the components that result.
class UiComponentsTest : public ::testing::Test {
 protected:
  UiComponentsTest() {
    // Types and operations are registered before any entry is built, because Build looks up each
    // maker by its type name.
    RegisterUiComponents(registry);
    registry.Register<Shop>("Shop");
    // The two strings are the names an onClick entry uses for its component and operation. They
    // come back joined as "Shop.OpenShop" in the button's operationName.
    registry.RegisterOperation<Shop>("Shop", "OpenShop", &Shop::OpenShop);
    // One folder per process: ctest runs these cases side by side, and a picture being
    // rewritten by one case reads as damaged in another.
    const auto dir = std::filesystem::path(UNEARTH_BINARY_DIR) / "test-home" /
                     ("ui-content-" + std::to_string(::getpid()));
    // An existing folder is not an error here, so several tests in one process can share it.
    std::filesystem::create_directories(dir);
    // A small picture for the fields that need one.
    const std::uint8_t px[4 * 4 * 4] = {};
    // The last argument is the row stride in bytes: 4 pixels of 4 channels make 16. The pixels are
    // all zero, since the tests look at the picture's size and not at its colours.
    stbi_write_png((dir / "panel.png").string().c_str(), 4, 4, 4, px, 16);
    content = std::make_unique<Content>(dir, std::filesystem::path(), registry);
    // "Canvas" is just the object's name here. The Canvas component is added by the tests that
    // need one.
    root = scene.CreateObject("Canvas");
    target = scene.CreateObject("Managers", root);
  }

  // Builds components from entries the way a template is instantiated: every
  // component read, then references resolved, then the creation hooks run.
  void Build(SceneObject* on, const std::vector<json>& entries) {
    // Keeps a copy of the entries for the rest of the test, so that whatever still refers to the
    // JSON after Build returns stays valid. Each copy has its own allocation, so growing docs_
    // does not move earlier ones.
    docs_.push_back(std::make_unique<std::vector<json>>(entries));
    const auto& kept = *docs_.back();
    // Collects references to other objects while the entries are read. They are resolved after the
    // loop, so an entry may refer to a component that a later entry creates.
    std::vector<FieldReader::Fixup> fixups;
    scene.BeginCreateBatch();
    try {
      for (std::size_t i = 0; i < kept.size(); ++i) {
        // The file name is only a label for error messages; the fixture writes no such file. The
        // index completes the JSON path, so the first entry is "/objects/0/components/0", the
        // prefix the mistakes test expects.
        FieldReader r(*content, kept[i], "ui/screen.json", "/objects/0/components/" + std::to_string(i), on, root,
                      &fixups);
        const auto* make = registry.Find(kept[i].at("type").get<std::string>());
        ASSERT_NE(make, nullptr) << kept[i].at("type");
        (*make)(*on, r);
      }
      // Runs inside the try block, so an error raised while resolving a reference also ends the
      // batch.
      for (auto& f : fixups) f();
    } catch (...) {
      // Ends the batch before passing the error on. The mistakes test goes on building in the same
      // scene after each failed entry and needs it out of batch mode.
      scene.EndCreateBatch();
      throw;
    }
    scene.EndCreateBatch();
  }
  // Adds a child of root and builds the entries on it. If Build throws, the new object stays in
  // the scene.
  SceneObject* Element(const std::string& name, const std::vector<json>& entries) {
    SceneObject* o = scene.CreateObject(name, root);
    Build(o, entries);
    return o;
  }

  // Members are destroyed in reverse order, so the registry outlives the content that was
  // constructed with it.
  ComponentRegistry registry;
  std::unique_ptr<Content> content;
  Scene scene;
  // These two point to objects created by the scene and are not owned here. Once a test destroys
  // one, it must not use the pointer again.
  SceneObject* root = nullptr;
  SceneObject* target = nullptr;

 private:
  std::vector<std::unique_ptr<std::vector<json>>> docs_;
};

TEST_F(UiComponentsTest, EveryFieldIsRead) {
  // Both entries go on the same object, so the scaler sits beside the canvas it belongs to.
  Build(root, {json::parse(R"({"type": "Canvas", "mode": "screenScaled", "sortOrder": 3})"),
               json::parse(R"({"type": "CanvasScaler", "referenceResolution": [1080, 1920], "match": 0.25})")});
  auto* canvas = root->GetComponent<Canvas>();
  auto* scaler = root->GetComponent<CanvasScaler>();
  ASSERT_TRUE(canvas && scaler);
  EXPECT_EQ(canvas->mode, CanvasMode::ScreenScaled);
  EXPECT_EQ(canvas->sortOrder, 3);
  EXPECT_EQ(scaler->referenceResolution, Vec2(1080, 1920));
  EXPECT_FLOAT_EQ(scaler->MatchWidthOrHeight(), 0.25f);

  // The rect fields are written in the UiImage entry itself, yet they must land on a RectTransform
  // of the same object.
  SceneObject* bar = Element("Bar", {json::parse(R"({"type": "UiImage", "anchorMin": [0, 1], "anchorMax": [1, 1],
      "pivot": [0.5, 1], "anchoredPosition": [0, -40], "size": [-80, 30], "color": "#ff800080",
      "fill": "radial360", "fillAmount": 0.3, "preserveAspect": true, "blocksPointer": true})")});
  const auto* rt = bar->GetComponent<RectTransform>();
  const auto* img = bar->GetComponent<UiImage>();
  ASSERT_TRUE(rt && img);
  EXPECT_EQ(rt->anchorMin, Vec2(0, 1));
  EXPECT_EQ(rt->anchorMax, Vec2(1, 1));
  EXPECT_EQ(rt->pivot, Vec2(0.5f, 1));
  EXPECT_EQ(rt->anchoredPosition, Vec2(0, -40));
  EXPECT_EQ(rt->sizeDelta, Vec2(-80, 30));
  // Eight hex digits read as red, green, blue, alpha: ff, 80, 00, 80 give 255, 128, 0, 128.
  EXPECT_EQ(img->color, (Rgba8{255, 128, 0, 128}));
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(img->FillAmount(), 0.3f);
  EXPECT_TRUE(img->preserveAspect);
  EXPECT_TRUE(img->blocksPointer);

  SceneObject* panel = Element("Panel", {json::parse(R"({"type": "UiImage", "sprite": "panel.png",
      "sliced": {"border": [1, 2, 1, 0.5], "scale": 8}})")});
  const auto* sliced = panel->GetComponent<UiImage>();
  ASSERT_TRUE(sliced && sliced->sprite);
  // The size matches the 4 x 4 picture written by the fixture, which shows that the file was
  // really loaded.
  EXPECT_EQ(sliced->NativeSize(), Vec2(4, 4));
  EXPECT_TRUE(sliced->sliced);
  EXPECT_EQ(sliced->border, Vec4(1, 2, 1, 0.5f));
  EXPECT_FLOAT_EQ(sliced->borderScale, 8.0f);

  // Here the rect has an entry of its own ahead of the text. The colour is given as an array of
  // numbers, the other accepted form besides hex.
  SceneObject* title = Element("Title", {json::parse(R"({"type": "RectTransform", "size": [600, 90]})"),
                                         json::parse(R"({"type": "UiText", "text": "Stage 1", "fontSize": 64,
      "color": [250, 240, 200, 255], "outline": {"width": 5, "color": "#102030"}, "align": "left", "valign": "top",
      "wrap": false, "font": "plain", "shadow": {"offset": [4, -4], "color": "#00000066"}})")});
  const auto* text = title->GetComponent<UiText>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(title->GetComponent<RectTransform>()->sizeDelta, Vec2(600, 90));
  EXPECT_EQ(text->Text(), "Stage 1");
  EXPECT_FLOAT_EQ(text->fontSize, 64);
  EXPECT_EQ(text->color, (Rgba8{250, 240, 200, 255}));
  EXPECT_FLOAT_EQ(text->outlineWidth, 5);
  // Six hex digits leave out alpha, which then reads as 255: 10, 20, 30 give 16, 32, 48, 255.
  EXPECT_EQ(text->outlineColor, (Rgba8{16, 32, 48, 255}));
  EXPECT_EQ(text->align, TextAlign::Left);
  EXPECT_EQ(text->verticalAlign, TextVerticalAlign::Top);
  EXPECT_FALSE(text->wrap);
  EXPECT_EQ(text->font, "plain");
  EXPECT_EQ(text->shadowOffset, Vec2(4, -4));
  EXPECT_EQ(text->shadowColor, (Rgba8{0, 0, 0, 0x66}));
  // An element with rect fields on two components keeps one rect.
  int rects = 0;
  // Destroyed components may still be in the list, so they are skipped. Each live RectTransform
  // adds one to the count.
  for (const auto& c : title->Components()) rects += (!c->IsDestroyed() && dynamic_cast<RectTransform*>(c.get()));
  EXPECT_EQ(rects, 1);

  // The Shop has to exist before the button is built, because the button's onClick is resolved at
  // the end of its own Build call.
  Build(target, {json::parse(R"({"type": "Shop"})")});
  SceneObject* button = Element("Buy", {json::parse(R"({"type": "UiButton", "size": [200, 80],
      "onClick": {"object": "Managers", "component": "Shop", "operation": "OpenShop"},
      "pressedScale": 0.9, "pressedTint": "#c0c0c0", "interactable": false})")});
  const auto* b = button->GetComponent<UiButton>();
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->pressedScale, 0.9f);
  EXPECT_EQ(b->pressedTint, (Rgba8{192, 192, 192, 255}));
  EXPECT_FALSE(b->interactable);
  EXPECT_EQ(b->operationName, "Shop.OpenShop");
}

// Builds one faulty entry per case and checks the file, the JSON path and the reason carried by
// the ContentError.
TEST_F(UiComponentsTest, MistakesNameTheFileAndTheField) {
  // With a Shop in place, each onClick case fails for its own reason: an operation the Shop lacks,
  // an object that does not exist, or an object that has no Shop.
  Build(target, {json::parse(R"({"type": "Shop"})")});
  struct Case {
    const char* entry;
    const char* field;  // the JSON path's end, after the component's path
    const char* says;   // part of the reason
  } cases[] = {
      {R"({"type": "Canvas", "mode": "sideways"})", "/mode", "sideways"},
      {R"({"type": "Canvas", "mode": "world", "pixelsPerUnit": 0})", "/pixelsPerUnit", "positive"},
      {R"({"type": "CanvasScaler", "match": 1.5})", "/match", "0 to 1"},
      {R"({"type": "CanvasScaler", "referenceResolution": [720, 0]})", "/referenceResolution", "positive"},
      {R"({"type": "RectTransform", "pivot": [0.5]})", "/pivot", ""},
      {R"({"type": "UiImage", "fillAmount": 2})", "/fillAmount", "0 to 1"},
      {R"({"type": "UiImage", "fill": "diagonal"})", "/fill", "diagonal"},
      {R"({"type": "UiImage", "nativeSize": true})", "/nativeSize", "sprite"},
      {R"({"type": "UiImage", "color": "red"})", "/color", ""},
      {R"({"type": "UiImage", "sprite": "panel.png", "sliced": true})", "/sliced", "border"},
      {R"({"type": "UiImage", "sprite": "panel.png", "sliced": {"border": [1, 1, 1]}})", "/sliced/border", "four"},
      {R"({"type": "UiImage", "sprite": "panel.png", "sliced": {"border": [1, -1, 1, 1]}})", "/sliced/border", "0 or more"},
      {R"({"type": "UiImage", "sprite": "panel.png", "sliced": {"border": [1, 1, 1, 1], "scale": 0}})", "/sliced/scale",
       "positive"},
      {R"({"type": "UiImage", "sliced": {"border": [1, 1, 1, 1]}})", "/sliced", "sprite"},
      {R"({"type": "UiText", "font": "fancy"})", "/font", "display"},
      {R"({"type": "UiText", "fontSize": -3})", "/fontSize", "positive"},
      {R"({"type": "UiText", "outline": "thick"})", "/outline", "width"},
      {R"({"type": "UiText", "shadow": {"color": "#000000"}})", "/shadow/offset", ""},
      {R"({"type": "UiText", "shadow": true})", "/shadow", "offset"},
      {R"({"type": "UiText", "valign": "centre"})", "/valign", "centre"},
      {R"({"type": "UiButton", "onClick": "OpenShop"})", "/onClick", "operation"},
      {R"({"type": "UiButton", "onClick": {"object": "Managers", "component": "Shop", "operation": "CloseShop"}})",
       "/onClick/operation", "CloseShop"},
      {R"({"type": "UiButton", "onClick": {"object": "Nowhere", "component": "Shop", "operation": "OpenShop"}})",
       "/onClick/object", "Nowhere"},
      {R"({"type": "UiButton", "onClick": {"object": ".", "component": "Shop", "operation": "OpenShop"}})",
       "/onClick/component", "Shop"},
      {R"({"type": "UiButton", "pressedScale": 0})", "/pressedScale", "positive"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Failed elements stay under root, so each case gets a fresh name: e0, e1 and so on.
    const std::string name = "e" + std::to_string(n++);
    try {
      Element(name, {json::parse(c.entry)});
      // Reached when the entry was accepted. The failure is recorded without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.entry << ": no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "ui/screen.json") << c.entry;
      // For a match of 1.5 the expected path is "/objects/0/components/0/match", and the reason
      // must contain "0 to 1".
      EXPECT_EQ(e.JsonPath(), std::string("/objects/0/components/0") + c.field) << c.entry << ": " << e.what();
      EXPECT_NE(e.Reason().find(c.says), std::string::npos) << c.entry << ": " << e.what();
    }
  }
}

// Follows a button from its JSON entry to the call, through real frames: press, release inside,
// release outside, and a click after the target is destroyed.
TEST_F(UiComponentsTest, ContentBoundButtonCallsItsOperationOnRelease) {
  scene.App().SetScreenSize(720, 1280);
  Build(root, {json::parse(R"({"type": "Canvas", "mode": "screenPixels"})")});
  Build(target, {json::parse(R"({"type": "Shop"})")});
  // With zero anchors and pivot on a screenPixels canvas, the button covers x 100 to 300 and y 100
  // to 180. So (150, 120) is inside and (500, 500) is outside.
  Element("Buy", {json::parse(R"({"type": "UiButton", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
      "anchoredPosition": [100, 100], "size": [200, 80],
      "onClick": {"object": "Managers", "component": "Shop", "operation": "OpenShop"}})")});
  auto frame = [&](bool held, Vec2 at) {
    scene.RunFrame(1.0f / 60.0f, {[&]() {
                                    // The sample has to reach Input before ProcessUiInput runs,
                                    // since that step works from the current frame's pointer.
                                    scene.GetInput().BeginFrame(PointerSample{held, at});
                                    ProcessUiInput(scene);
                                  },
                                  nullptr});
  };
  frame(true, Vec2(150, 120));
  EXPECT_EQ(target->GetComponent<Shop>()->opened, 0);  // not on the press
  frame(false, Vec2(150, 120));
  EXPECT_EQ(target->GetComponent<Shop>()->opened, 1);
  // A press on the button followed by a release away from it is no click, so the count stays at 1.
  frame(true, Vec2(150, 120));
  frame(false, Vec2(500, 500));
  EXPECT_EQ(target->GetComponent<Shop>()->opened, 1);

  // The manager gone, a click logs and does nothing.
  std::vector<std::string> logged;
  // Quiet mode does not stop messages from reaching the sinks, so the list still receives them.
  scene.App().SetQuiet(true);
  scene.App().logSinks.push_back([&](LogLevel, const std::string& m) { logged.push_back(m); });
  // The button keeps its binding after its target has gone. The click must notice this at call
  // time rather than reach into a destroyed component.
  scene.Destroy(target);
  frame(true, Vec2(150, 120));
  frame(false, Vec2(150, 120));
  // Press and release together must log exactly one line. The assert also stops the test before an
  // empty list is indexed below.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Shop.OpenShop"), std::string::npos) << logged[0];
}

}  // namespace
