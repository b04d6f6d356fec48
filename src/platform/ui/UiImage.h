// A picture (or a plain colour) filling its element's rect.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/Texture.h"

namespace platform {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class UiImage : public Component {
 public:
  std::shared_ptr<Sprite> sprite;  // none: a plain colour rect
  Rgba8 color{255, 255, 255, 255};
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;  // kept within 0..1 when drawn
  bool preserveAspect = false;

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite; }
  void SetSprite(std::shared_ptr<Sprite> s) { sprite = std::move(s); }
  Rgba8 Color() const { return color; }
  void SetColor(Rgba8 c) { color = c; }
  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float f);
  // Sets the element's size to the sprite's pixel size.
  void SetNativeSize();
};

}  // namespace platform
