/*
 * Reads a text element's content fields over the component's defaults and reports bad values
 * through the reader. The rect fields go to the RectTransform on the same object.
 */
#include "platform/ui/UiText.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/SceneObject.h"
#include "platform/content/FieldReader.h"

namespace platform {

void UiText::Load(FieldReader& r) {
  if (auto* rt = Object().GetComponent<RectTransform>()) RectTransform::LoadRectFields(r, *rt);
  r.Opt("text", text);
  r.Opt("fontSize", fontSize);
  // Written as a negated test so that NaN, which fails every comparison, is reported too.
  if (!(fontSize > 0.0f && std::isfinite(fontSize))) r.Fail("fontSize", "expected a positive number");
  r.Opt("color", color);
  if (r.Has("outline")) {
    const auto& node = r.Node().at("outline");
    if (node.is_boolean()) {
      // A plain true changes nothing, leaving the default width and colour in force.
      if (!node.get<bool>()) outlineWidth = 0.0f;
    } else if (node.is_number()) {
      outlineWidth = r.Float("outline");
    } else if (node.is_object()) {
      FieldReader sub = r.Sub("outline");
      sub.Opt("width", outlineWidth);
      sub.Opt("color", outlineColor);
    } else {
      r.Fail("outline", "expected a width, false, or {\"width\": ..., \"color\": ...}");
    }
    if (!(outlineWidth >= 0.0f && std::isfinite(outlineWidth))) r.Fail("outline", "expected a width of 0 or more");
  }
  // Read after the outline object, so this field wins when both give a colour.
  r.Opt("outlineColor", outlineColor);
  if (r.Has("shadow")) {
    const auto& node = r.Node().at("shadow");
    if (node.is_boolean()) {
      // There is no default offset to switch on, so true has no meaning here.
      if (node.get<bool>()) r.Fail("shadow", "expected false or {\"offset\": [x, y], \"color\": ...}");
      shadowOffset = Vec2(0.0f);
    } else if (node.is_object()) {
      FieldReader sub = r.Sub("shadow");
      shadowOffset = sub.Vector2("offset");
      sub.Opt("color", shadowColor);
      if (!math::IsFinite(Vec3(shadowOffset, 0.0f))) sub.Fail("offset", "expected two finite numbers");
    } else {
      r.Fail("shadow", "expected false or {\"offset\": [x, y], \"color\": ...}");
    }
  }
  // The index of the name is cast straight to the enum, so the names must stay in the order of
  // TextAlign; the same holds for valign.
  if (r.Has("align")) align = static_cast<TextAlign>(r.Enum("align", {"left", "center", "right"}));
  if (r.Has("valign"))
    verticalAlign = static_cast<TextVerticalAlign>(r.Enum("valign", {"top", "middle", "bottom"}));
  r.Opt("wrap", wrap);
  r.Opt("font", font);
  if (font != "display" && font != "plain") r.Fail("font", "expected \"display\" or \"plain\"");
}

}  // namespace platform
