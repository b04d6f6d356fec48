// What a surface looks like: colour, optional texture, shading model.
#pragma once

#include <memory>
#include <string>

#include "platform/Math.h"
#include "platform/render/Texture.h"

namespace platform {

enum class Shading { Unlit, Lit, Toon };

struct Material {
  std::string name;
  Vec4 color{1.0f};  // linear-ish RGBA multiplier
  std::shared_ptr<Texture> texture;  // optional
  Shading shading = Shading::Toon;
  bool transparent = false;
  bool useVertexColor = true;
  Vec4 emission{0.0f};  // added after lighting (glows, back lights)
  bool doubleSided = false;  // draw back faces too (cards, quads seen from both sides)
};

}  // namespace platform
