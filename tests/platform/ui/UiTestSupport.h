// Small builders for UI tests: a scene of a given screen size with canvases and
// elements, so each case states only the layout it is about.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace uitest {

using namespace platform;

struct Rect {
  Vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.0f}, size{100.0f};
};

inline Canvas* MakeCanvas(Scene& s, CanvasMode mode, float match = 0.0f, int sortOrder = 0,
                          const std::string& name = "Canvas") {
  SceneObject* o = s.CreateObject(name);
  auto* c = o->AddComponent<Canvas>();
  c->mode = mode;
  c->sortOrder = sortOrder;
  if (mode == CanvasMode::ScreenScaled) {
    auto* scaler = o->AddComponent<CanvasScaler>();
    scaler->referenceResolution = Vec2(720, 1280);
    scaler->SetMatchWidthOrHeight(match);
  }
  return c;
}

inline RectTransform* MakeElement(SceneObject* parent, const Rect& r, const std::string& name = "Element") {
  SceneObject* o = parent->GetScene().CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = r.anchorMin;
  rt->anchorMax = r.anchorMax;
  rt->pivot = r.pivot;
  rt->anchoredPosition = r.position;
  rt->sizeDelta = r.size;
  return rt;
}

inline UiImage* MakeImage(SceneObject* parent, const Rect& r, Rgba8 color, const std::string& name = "Image") {
  auto* img = MakeElement(parent, r, name)->Object().AddComponent<UiImage>();
  img->color = color;
  return img;
}

// Where the build copied the UI fonts; empty when it has not, and the font library then
// reads the same faces from the system's font packages.
inline std::string UiTestFontDirectory() {
  const std::filesystem::path dir = std::filesystem::path(UNEARTH_BINARY_DIR) / "generated" / "fonts";
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "display.ttf", ec) ? dir.string() : std::string();
}

}  // namespace uitest
