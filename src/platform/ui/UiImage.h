// A picture (or a plain colour) filling its element's rect.
// Fills: Horizontal grows from the left, Vertical from the bottom, Radial360 clockwise
// from the top, around the centre.
// Sliced: the picture's borders (in its picture pixels) keep their size however the rect is
// stretched, only the middle stretches, so one rounded panel serves every size.
#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/Texture.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class FieldReader;

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class UiImage : public Component {
 public:
  using RequiredComponents = Requires<RectTransform>;

  std::shared_ptr<Sprite> sprite;  // none: a plain colour rect
  Rgba8 color{255, 255, 255, 255};
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;  // kept within 0..1 when drawn
  bool preserveAspect = false;
  // A press on it (where no button above it takes the press) is the UI's: panels and
  // overlays keep the game from digging under them and the buttons below from firing.
  bool blocksPointer = false;
  bool sliced = false;
  Vec4 border{0.0f};         // sliced: left, bottom, right, top, in picture pixels
  float borderScale = 1.0f;  // sliced: canvas units per picture pixel of the borders

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite; }
  void SetSprite(std::shared_ptr<Sprite> s) { sprite = std::move(s); }
  Rgba8 Color() const { return color; }
  void SetColor(Rgba8 c) { color = c; }
  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float f);
  // Sets the element's rect to the sprite's size in picture pixels (canvas units),
  // keeping its anchors and pivot; a 2x picture takes the room of its 1x source.
  void SetNativeSize();
  // The sprite's size in picture pixels, whatever its texture's scale; (0, 0) without one.
  Vec2 NativeSize() const;

  // What is drawn of a rect, as a triangle fan around the first point (in the rect's
  // space), or a list of triangles for a sliced picture, with the texture coordinates
  // of each point (v from the top). Empty when the fill leaves nothing. A sliced
  // picture fills horizontally or vertically; a radial fill draws it stretched.
  struct Shape {
    std::vector<Vec2> points;
    std::vector<Vec2> uvs;
    bool triangles = false;
  };
  Shape FilledShape(const Vec2& rectMin, const Vec2& rectMax) const;

  // Content fields: sprite, color, fill ("none", "horizontal", "vertical",
  // "radial360"), fillAmount, nativeSize, preserveAspect, blocksPointer, sliced (false,
  // or {"border": [left, bottom, right, top], "scale"}), and the rect fields.
  void Load(FieldReader& r);
};

}  // namespace platform
