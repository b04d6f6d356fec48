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
  // Repeats of the texture across the mesh (a floor's pattern keeps its size on a wide
  // quad instead of being magnified into blurs); its texture then wraps around.
  Vec2 tiling{1.0f};
};

}  // namespace platform
