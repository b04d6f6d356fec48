#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/GlContext.h"
#include "platform/render/GlProgram.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticlePlayer.h"
#include "platform/render/ShaderSources.h"

namespace platform {

namespace {

// What each drawn mesh renderer sends to the GPU: affine model rows, a colour and the
// faces its neighbours cover (MeshRenderer::coveredFaces, as a float the shader reads).
struct Instance {
  Vec4 row0, row1, row2;
  Vec4 color;
  float covered;
};
static_assert(sizeof(Instance) == 68);

struct ParticleInstance {
  Vec4 centerSize;
  Vec4 color;
};

struct Batch {
  Mesh* mesh = nullptr;
  Material* material = nullptr;
  bool castShadows = false;  // drawn into the shadow map too
  std::vector<Instance> instances;
  std::size_t offset = 0;  // bytes into the frame's instance buffer
  float nearest = 0.0f;    // the least depth of an instance's centre before the camera
  float leastTintAlpha = 1.0f;
};

struct TransparentItem {
  float depth;
  Mesh* mesh;
  Material* material;
  Instance instance;
};

struct Plane {
  Vec3 n;
  float d;
};

// Planes of the clip volume of a GL view-projection (normals point inward).
void FrustumPlanes(const Mat4& m, Plane out[6]) {
  const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  const Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    const float len = glm::length(Vec3(p[i]));
    out[i] = Plane{Vec3(p[i]) / len, p[i].w / len};
  }
}

bool BoxInFrustum(const Plane planes[6], const Bounds& b) {
  for (int i = 0; i < 6; ++i) {
    const Vec3& n = planes[i].n;
    const Vec3 pv(n.x >= 0 ? b.max.x : b.min.x, n.y >= 0 ? b.max.y : b.min.y, n.z >= 0 ? b.max.z : b.min.z);
    if (glm::dot(n, pv) + planes[i].d < 0.0f) return false;
  }
  return true;
}

Instance MakeInstance(const Mat4& m, const Vec4& color, std::uint8_t covered) {
  Instance in;
  in.covered = static_cast<float>(covered);
  in.row0 = Vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
  in.row1 = Vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
  in.row2 = Vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
  in.color = color;
  return in;
}

// Colours in content are display colours; lighting works on them directly (no sRGB
// conversion anywhere), which keeps the bright, flat palette a casual game wants.
Vec3 Rgb(const Rgba8& c) { return Vec3(c.ToVec4()); }

struct BatchKey {
  const Mesh* mesh;
  const Material* material;
  bool castShadows;
  bool operator==(const BatchKey&) const = default;
};
struct BatchKeyHash {
  std::size_t operator()(const BatchKey& k) const {
    return (std::hash<const void*>()(k.mesh) * 31u ^ std::hash<const void*>()(k.material)) + (k.castShadows ? 7u : 0u);
  }
};

}  // namespace

struct Renderer::Impl {
  std::uint64_t generation = 0;
  // Surface program variants by key (SurfaceKey), compiled on first use; each notes the
  // frame whose lighting it last received.
  struct SurfaceProgram {
    std::unique_ptr<GlProgram> program;
    std::uint64_t frame = 0;
  };
  std::unordered_map<unsigned, SurfaceProgram> surfaces;
  std::unique_ptr<GlProgram> shadow, sky, particle;
  unsigned instanceVbo = 0, particleVbo = 0, cornerVbo = 0, particleVao = 0, emptyVao = 0;
  unsigned whiteTexture = 0, shadowTexture = 0, shadowFbo = 0;
  std::size_t instanceCapacity = 0, particleCapacity = 0;
  int shadowSize = 1024, shadowTextureSize = 0;
  bool shadowsEnabled = true;
  bool shadowFailed = false;  // the driver refused the shadow framebuffer
  std::string shadowError;    // what to log about it, once
  Stats stats;
  GlProgram* current = nullptr;  // program in use during the surface passes

  // Frame scratch, kept to avoid reallocating every frame.
  std::vector<Batch> batches;
  std::unordered_map<BatchKey, std::size_t, BatchKeyHash> batchIndex;
  std::vector<std::size_t> drawOrder;  // the batches with instances, nearest first
  std::vector<TransparentItem> transparent;
  std::vector<std::uint8_t> upload;
  std::vector<ParticleInstance> particles;

  ~Impl() { ReleaseGl(gl::Generation() == generation && gl::Available()); }

  void ReleaseGl(bool contextAlive) {
    if (contextAlive) {
      const unsigned buffers[] = {instanceVbo, particleVbo, cornerVbo};
      for (unsigned b : buffers)
        if (b) glDeleteBuffers(1, &b);
      const unsigned vaos[] = {particleVao, emptyVao};
      for (unsigned v : vaos)
        if (v) glDeleteVertexArrays(1, &v);
      const unsigned textures[] = {whiteTexture, shadowTexture};
      for (unsigned t : textures)
        if (t) glDeleteTextures(1, &t);
      if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    }
    // Without the context its objects went with it; programs know their context and
    // delete nothing of another one.
    surfaces.clear();
    shadow.reset();
    sky.reset();
    particle.reset();
    instanceVbo = particleVbo = cornerVbo = particleVao = emptyVao = 0;
    whiteTexture = shadowTexture = shadowFbo = 0;
    instanceCapacity = particleCapacity = 0;
    shadowTextureSize = 0;
    shadowFailed = false;
  }

  void EnsureGl() {
    if (generation == gl::Generation() && shadow) return;
    if (generation != 0) ReleaseGl(false);
    generation = gl::Generation();
    shadow = std::make_unique<GlProgram>("shadow", shaders::kShadowVertex, shaders::kShadowFragment);
    sky = std::make_unique<GlProgram>("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    particle = std::make_unique<GlProgram>("particle", shaders::kParticleVertex, shaders::kParticleFragment);

    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &particleVbo);
    glGenVertexArrays(1, &emptyVao);

    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &cornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    EnsureShadowMap();
  }

  // False when the driver refuses the shadow framebuffer: the frame is then drawn
  // without shadows, and that is said once.
  bool EnsureShadowMap() {
    if (shadowTexture && shadowTextureSize == shadowSize) return !shadowFailed;
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    shadowTextureSize = shadowSize;
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    shadowFailed = status != GL_FRAMEBUFFER_COMPLETE;
    if (shadowFailed) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(status));
      shadowError = "cannot make a " + std::to_string(shadowSize) + "x" + std::to_string(shadowSize) +
                    " shadow map (framebuffer status " + hex + "); drawing without shadows";
    }
    return !shadowFailed;
  }

  // Points the instance attributes (5..9) of a mesh's vertex array at a batch.
  static void BindInstances(unsigned vao, unsigned vbo, std::size_t offset) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (int i = 0; i < 5; ++i) {
      const unsigned loc = static_cast<unsigned>(5 + i);
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, i < 4 ? 4 : 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(offset + sizeof(Vec4) * static_cast<std::size_t>(i)));
      glVertexAttribDivisor(loc, 1);
    }
  }

  // Binds the buffer with fresh storage of at least `bytes` (orphaning last frame's, so
  // the driver need not wait for its draws).
  static void Reserve(unsigned vbo, std::size_t bytes, std::size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) capacity = std::max<std::size_t>(bytes, capacity * 3 / 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(capacity, 64)), nullptr,
                 GL_STREAM_DRAW);
  }

  void Upload(unsigned vbo, const void* data, std::size_t bytes, std::size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
      capacity = std::max<std::size_t>(bytes, capacity * 3 / 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan the old storage so the driver need not wait for last frame's draws.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  }

  // The lighting of the frame being drawn, handed to each surface program it uses.
  struct FrameLighting {
    Mat4 viewProj{1.0f}, shadowMatrix{1.0f};
    Vec3 cameraPos{0.0f}, ambientSky{0.0f}, ambientGround{0.0f}, lightDir{0, -1, 0}, lightColor{0.0f};
    bool shadowOn = false;
    int spotCount = 0;
    Vec4 spotPos[4], spotDir[4];
    Vec3 spotColor[4];
  } lighting;
  std::uint64_t frameNumber = 0;

  // `cutout`: pixels whose alpha comes out (nearly) zero are discarded.
  static unsigned SurfaceKey(const Material& m, const FrameLighting& f, bool cutout) {
    const unsigned shading = m.shading == Shading::Unlit ? 0u : m.shading == Shading::Lit ? 1u : 2u;
    const bool lit = shading != 0;
    return shading | (m.texture ? 4u : 0u) | (cutout ? 8u : 0u) |
           (lit && f.shadowOn ? 16u : 0u) | (lit ? static_cast<unsigned>(f.spotCount) << 5 : 0u) |
           (shading == 2 && !m.doubleSided ? 256u : 0u);
  }

  GlProgram& Surface(unsigned key) {
    SurfaceProgram& sp = surfaces[key];
    if (!sp.program) {
      sp.program = std::make_unique<GlProgram>("surface-" + std::to_string(key), shaders::SurfaceVertex(key),
                                               shaders::SurfaceFragment(key));
      sp.program->Use();
      sp.program->Set("uTexture", 0);
      sp.program->Set("uShadowMap", 1);
    }
    GlProgram& p = *sp.program;
    if (&p != current) {
      p.Use();
      current = &p;
    }
    if (sp.frame != frameNumber) {
      sp.frame = frameNumber;
      const FrameLighting& f = lighting;
      p.Set("uViewProj", f.viewProj);
      p.Set("uShadowMatrix", f.shadowMatrix);
      p.Set("uCameraPos", f.cameraPos);
      p.Set("uAmbientSky", f.ambientSky);
      p.Set("uAmbientGround", f.ambientGround);
      p.Set("uLightDir", f.lightDir);
      p.Set("uLightColor", f.lightColor);
      p.SetArray("uSpotPos", f.spotPos, 4);
      p.SetArray("uSpotDir", f.spotDir, 4);
      p.SetArray("uSpotColor", f.spotColor, 4);
    }
    return p;
  }

  // Whether an opaque batch needs its textured pixels cut out where their alpha vanishes.
  // A shader that may discard cannot have its depth tested before it runs, so the pixels
  // of a floor behind the block would all be shaded. Nothing is cut where the texture is
  // opaque and the material's, tints' and vertex colours' alphas cannot bring a pixel near
  // zero: the pixels are those the cutout would draw.
  static bool NeedsCutout(const Batch& b) {
    const Material& m = *b.material;
    if (!m.texture) return false;
    const float vertexAlpha = m.useVertexColor ? b.mesh->MinVertexAlpha() : 1.0f;
    return !(m.texture->Opaque() && m.color.a * b.leastTintAlpha * vertexAlpha >= 0.01f);
  }

  // Uses the material's program and sets its material uniforms.
  void SetMaterial(const Material& m, bool cutout) {
    GlProgram& p = Surface(SurfaceKey(m, lighting, cutout));
    p.Set("uShading", m.shading == Shading::Unlit ? 0 : m.shading == Shading::Lit ? 1 : 2);
    p.Set("uColor", m.color);
    p.Set("uEmission", m.emission);
    p.Set("uUseVertexColor", m.useVertexColor ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    if (m.texture) {
      glBindTexture(GL_TEXTURE_2D, m.texture->GlHandle());
      p.Set("uUseTexture", 1.0f);
      p.Set("uTiling", m.tiling);
    } else {
      glBindTexture(GL_TEXTURE_2D, whiteTexture);
      p.Set("uUseTexture", 0.0f);
    }
    if (m.doubleSided)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);
  }

  // What every pass of a frame draws from: the target, the camera and its view.
  struct View {
    Camera* camera = nullptr;
    GLuint target = 0;
    Vec2i size{1, 1};
    Mat4 viewProj{1.0f};
    Vec3 camPos{0.0f}, camForward{0.0f, 0.0f, 1.0f};
    Plane planes[6];
    std::uint32_t mask = 0;
  };
  // The lights a frame uses.
  struct FrameLights {
    Light* sun = nullptr;
    Light* ambient = nullptr;
    std::vector<Light*> spots;
    bool sceneHasSun = false;  // active or not
    bool wantShadows = false;
  };
  // What the gather found for the shadow pass.
  struct Casters {
    Bounds bounds;
    bool any = false;
  };

  void Render(Scene& scene, Vec2i size, const Renderer::WorldOverlay& afterOpaque);
  void LightsPass(Scene& scene, FrameLights& lights);
  Casters BatchesPass(Scene& scene, const View& v, bool wantShadows);
  std::size_t UploadPass();
  bool ShadowPass(const View& v, const Light& sun, const Casters& casters, Mat4& shadowMatrix);
  void BackgroundPass(const View& v);
  void SkyPass(const View& v);
  void OpaquePass(const View& v, const FrameLights& lights, const Mat4& shadowMatrix, bool shadowOn);
  void TransparentPass(std::size_t transparentOffset);
  void ParticlesPass(Scene& scene, const View& v);
  // In debug and test builds: the first GL error of the frame and the pass it followed.
  void CheckGl(const char* pass);
  void AfterOverlay(const View& v);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;
const Renderer::Stats& Renderer::LastStats() const { return impl_->stats; }
void Renderer::SetShadowsEnabled(bool on) { impl_->shadowsEnabled = on; }
void Renderer::SetShadowMapSize(int texels) { impl_->shadowSize = std::clamp(texels, 256, 4096); }
void Renderer::Render(Scene& scene, Vec2i drawableSize, const WorldOverlay& afterOpaque) {
  impl_->Render(scene, drawableSize, afterOpaque);
}

// The frame, pass by pass. Each pass leaves the state the next one expects; in debug and
// test builds each ends with a GL error check.
void Renderer::Impl::Render(Scene& scene, Vec2i size, const Renderer::WorldOverlay& afterOpaque) {
  stats = Stats{};
  if (!gl::Available()) return;
  View v;
  // The display's target for this frame; our own framebuffers are bound only in passes.
  v.target = gl::FrameFramebuffer();
  EnsureGl();
  glBindFramebuffer(GL_FRAMEBUFFER, v.target);
  v.size = glm::max(size, Vec2i(1, 1));

  glViewport(0, 0, v.size.x, v.size.y);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);

  v.camera = scene.MainCamera();
  if (!v.camera) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CheckGl("background");
    return;
  }
  const Camera& camera = *v.camera;
  const float aspect = static_cast<float>(v.size.x) / static_cast<float>(v.size.y);
  v.viewProj = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();
  v.camPos = camera.Object().Position();
  v.camForward = camera.Object().Forward();
  FrustumPlanes(v.viewProj, v.planes);
  v.mask = camera.cullingMask;

  FrameLights lights;
  LightsPass(scene, lights);
  const Casters casters = BatchesPass(scene, v, lights.wantShadows);
  const std::size_t transparentOffset = UploadPass();
  CheckGl("batches");
  Mat4 shadowMatrix(1.0f);
  const bool shadowOn = lights.wantShadows && casters.any && ShadowPass(v, *lights.sun, casters, shadowMatrix);
  if (!shadowError.empty()) {
    scene.App().Log(LogLevel::Error, shadowError);
    shadowError.clear();
  }
  CheckGl("shadow");
  BackgroundPass(v);
  CheckGl("background");
  OpaquePass(v, lights, shadowMatrix, shadowOn);
  CheckGl("opaque");
  SkyPass(v);
  CheckGl("sky");
  if (afterOpaque) {
    afterOpaque(v.viewProj);
    CheckGl("world overlay");
    AfterOverlay(v);
  }
  TransparentPass(transparentOffset);
  CheckGl("transparent");
  ParticlesPass(scene, v);
  CheckGl("particles");
  glEnable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, v.target);
}

// The overlay may have changed any state: what the later passes rely on is set again from
// what this frame set, never read back from GL.
void Renderer::Impl::AfterOverlay(const View& v) {
  current = nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, v.target);
  glViewport(0, 0, v.size.x, v.size.y);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
}

void Renderer::Impl::CheckGl(const char* pass) {
#if defined(UNEARTH_GL_CHECKS)
  const GLenum e = glGetError();
  if (e == GL_NO_ERROR) return;
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!stats.glError) {
    stats.glError = e;
    stats.glErrorPass = pass;
  }
#else
  (void)pass;
#endif
}

// The first directional, ambient and up to four spot or point lights that are on.
void Renderer::Impl::LightsPass(Scene& scene, FrameLights& f) {
  for (Light* l : Light::AllIn(scene)) {
    if (l->IsDestroyed()) continue;
    if (l->type == LightType::Directional) f.sceneHasSun = true;
    if (!l->Object().ActiveInHierarchy()) continue;
    if (l->type == LightType::Directional && !f.sun) f.sun = l;
    if (l->type == LightType::Ambient && !f.ambient) f.ambient = l;
    if ((l->type == LightType::Spot || l->type == LightType::Point) && f.spots.size() < 4) f.spots.push_back(l);
  }
  f.wantShadows = shadowsEnabled && f.sun && f.sun->shadows && f.sun->intensity > 0.0f;
}

// Sorts the visible mesh renderers into opaque batches and transparent items (back to
// front), and bounds the shadow casters among them.
Renderer::Impl::Casters Renderer::Impl::BatchesPass(Scene& scene, const View& v, bool wantShadows) {
  if (batches.size() > 512) {
    // Materials come and go with stages; drop batches of ones long gone.
    batches.clear();
    batchIndex.clear();
  }
  for (auto& b : batches) b.instances.clear();
  transparent.clear();
  Casters casters;
  std::size_t lastBatch = static_cast<std::size_t>(-1);
  BatchKey lastKey{nullptr, nullptr, false};
  for (MeshRenderer* r : MeshRenderer::AllIn(scene)) {
    if (!r->enabled || !r->mesh || !r->material || r->IsDestroyed()) continue;
    if (r->enclosed) {
      ++stats.enclosed;
      continue;
    }
    const SceneObject& o = r->Object();
    if (!o.ActiveInHierarchy() || !(v.mask & (1u << o.Layer()))) continue;
    if (r->mesh->Indices().empty()) continue;
    const Mat4& m = o.LocalToWorld();
    const Bounds wb = r->mesh->LocalBounds().Transformed(m);
    if (!BoxInFrustum(v.planes, wb)) {
      ++stats.culled;
      continue;
    }
    const Instance inst = MakeInstance(m, r->tint, r->coveredFaces);
    const float depth = glm::dot(wb.Center() - v.camPos, v.camForward);
    if (r->material->transparent) {
      transparent.push_back({depth, r->mesh.get(), r->material.get(), inst});
      continue;
    }
    // Shadows come from what the camera sees; off-screen casters are left out.
    const bool caster = wantShadows && r->castShadows;
    const BatchKey key{r->mesh.get(), r->material.get(), caster};
    // Neighbours in the list mostly share a batch (a block's cubes): skip the lookup.
    if (!(lastBatch < batches.size() && lastKey == key)) {
      auto it = batchIndex.find(key);
      if (it == batchIndex.end()) {
        lastBatch = batches.size();
        batches.push_back(Batch{r->mesh.get(), r->material.get(), caster, {}, 0});
        batchIndex.emplace(key, lastBatch);
      } else {
        lastBatch = it->second;
      }
      lastKey = key;
    }
    Batch& batch = batches[lastBatch];
    if (batch.instances.empty() || depth < batch.nearest) batch.nearest = depth;
    if (batch.instances.empty() || r->tint.a < batch.leastTintAlpha) batch.leastTintAlpha = r->tint.a;
    batch.instances.push_back(inst);
    if (caster) {
      if (!casters.any) {
        casters.bounds = wb;
        casters.any = true;
      } else {
        casters.bounds.Encapsulate(wb);
      }
      ++stats.shadowCasters;
    }
  }
  std::sort(transparent.begin(), transparent.end(),
            [](const TransparentItem& a, const TransparentItem& b) { return a.depth > b.depth; });
  // Opaque batches nearest first: what the block covers of the floor and the painted sky
  // behind it fails the depth test before its pixels are shaded (a software rasteriser
  // shades every pixel it is asked to). Opaque surfaces do not blend, so the order changes
  // no pixel but where two batches' surfaces lie at the very same depth.
  drawOrder.clear();
  for (std::size_t i = 0; i < batches.size(); ++i)
    if (!batches[i].instances.empty()) drawOrder.push_back(i);
  std::stable_sort(drawOrder.begin(), drawOrder.end(),
                   [this](std::size_t a, std::size_t b) { return batches[a].nearest < batches[b].nearest; });
  return casters;
}

// One buffer for the frame: opaque batches, then transparent runs, each written straight
// from where it was gathered. Returns where the transparent runs begin.
std::size_t Renderer::Impl::UploadPass() {
  std::size_t bytes = 0;
  for (auto& b : batches) {
    b.offset = bytes;
    bytes += b.instances.size() * sizeof(Instance);
  }
  const std::size_t transparentOffset = bytes;
  bytes += transparent.size() * sizeof(Instance);
  Reserve(instanceVbo, bytes, instanceCapacity);
  for (const auto& b : batches)
    if (!b.instances.empty())
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(b.offset),
                      static_cast<GLsizeiptr>(b.instances.size() * sizeof(Instance)), b.instances.data());
  if (!transparent.empty()) {
    upload.resize(transparent.size() * sizeof(Instance));
    for (std::size_t i = 0; i < transparent.size(); ++i)
      std::memcpy(upload.data() + i * sizeof(Instance), &transparent[i].instance, sizeof(Instance));
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(transparentOffset), static_cast<GLsizeiptr>(upload.size()),
                    upload.data());
  }
  return transparentOffset;
}

// The casters' depth seen from the sun, fitted to their bounds; false (no shadows this
// frame) when there is no shadow map to draw into.
bool Renderer::Impl::ShadowPass(const View& v, const Light& sun, const Casters& casters, Mat4& shadowMatrix) {
  if (!EnsureShadowMap()) {
    glBindFramebuffer(GL_FRAMEBUFFER, v.target);
    return false;
  }
  const Bounds& casterBounds = casters.bounds;
  const Vec3 dir = glm::normalize(sun.Direction());
  const Vec3 center = casterBounds.Center();
  const float radius = glm::length(casterBounds.Size()) * 0.5f + 0.5f;
  const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Mat4 lightView = glm::lookAt(center - dir * (radius + 1.0f), center, up);
  // Fit the box's corners in light space for the sharpest map.
  Vec3 lo(1e30f), hi(-1e30f);
  for (int i = 0; i < 8; ++i) {
    const Vec3 c((i & 1) ? casterBounds.max.x : casterBounds.min.x, (i & 2) ? casterBounds.max.y : casterBounds.min.y,
                 (i & 4) ? casterBounds.max.z : casterBounds.min.z);
    const Vec3 lc = Vec3(lightView * Vec4(c, 1.0f));
    lo = glm::min(lo, lc);
    hi = glm::max(hi, lc);
  }
  const float pad = 0.05f * std::max(hi.x - lo.x, hi.y - lo.y) + 0.05f;
  const Mat4 lightProj =
      glm::ortho(lo.x - pad, hi.x + pad, lo.y - pad, hi.y + pad, std::max(0.01f, -hi.z - 0.5f), -lo.z + 0.5f);
  const Mat4 lightViewProj = lightProj * lightView;
  const Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  shadowMatrix = toTexture * lightViewProj;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Only the faces turned away from the light go into the map: half the work, and lit
  // faces lie a whole cube away from the depth they are tested against (no acne even
  // without the biases). Culling back faces here keeps exactly those (checked by
  // zeroing both biases: the lit ground stays clean).
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  shadow->Use();
  shadow->Set("uLightViewProj", lightViewProj);
  for (const auto& b : batches) {
    if (b.instances.empty() || !b.castShadows) continue;
    BindInstances(b.mesh->GlVertexArray(), instanceVbo, b.offset);
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->IndexCount(), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instances.size()));
    ++stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, v.target);
  glViewport(0, 0, v.size.x, v.size.y);
  return true;
}

// The clear colour (the gradient, if the camera has one, comes after the opaque pass).
void Renderer::Impl::BackgroundPass(const View& v) {
  const Vec4 bg = v.camera->background.ToVec4();
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The camera's gradient as one screen triangle at the far plane, drawn after the opaque
// surfaces and depth-tested against them, so only the pixels nothing covers are shaded.
// Nothing opaque blends, so the pixels are those of a gradient drawn first.
void Renderer::Impl::SkyPass(const View& v) {
  const Camera& camera = *v.camera;
  if (!camera.gradientBackground) return;
  const Vec4 bg = camera.background.ToVec4();
  current = nullptr;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  sky->Use();
  sky->Set("uTop", Vec4(Vec3(bg), 1.0f));
  sky->Set("uBottom", Vec4(Rgb(camera.backgroundBottom), 1.0f));
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

// The frame's lighting for the surface programs, then one instanced draw per batch.
void Renderer::Impl::OpaquePass(const View& v, const FrameLights& lights, const Mat4& shadowMatrix, bool shadowOn) {
  ++frameNumber;
  current = nullptr;
  FrameLighting& f = lighting;
  f.viewProj = v.viewProj;
  f.shadowMatrix = shadowMatrix;
  f.cameraPos = v.camPos;
  f.shadowOn = shadowOn;
  if (const Light* ambient = lights.ambient) {
    f.ambientSky = ambient->Radiance();
    f.ambientGround = Rgb(ambient->groundColor) * ambient->intensity;
  } else {
    f.ambientSky = Vec3(0.50f, 0.52f, 0.60f);
    f.ambientGround = Vec3(0.30f, 0.27f, 0.30f);
  }
  if (const Light* sun = lights.sun) {
    f.lightDir = glm::normalize(sun->Direction());
    f.lightColor = sun->Radiance();
  } else if (!lights.sceneHasSun) {
    // A scene without any sun still reads as 3D: a soft one from the upper left front
    // (top and left sides lit, the right in shade), no shadow.
    f.lightDir = glm::normalize(Vec3(0.6f, -1.0f, 0.35f));
    f.lightColor = Vec3(1.0f, 0.97f, 0.92f) * 0.75f;
  } else {
    // Its sun is switched off: only the sky and the spots light it.
    f.lightDir = Vec3(0, -1, 0);
    f.lightColor = Vec3(0.0f);
  }
  const std::vector<Light*>& spots = lights.spots;
  f.spotCount = static_cast<int>(spots.size());
  for (std::size_t i = 0; i < 4; ++i) {
    f.spotPos[i] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    f.spotDir[i] = Vec4(0.0f, 0.0f, 1.0f, -3.0f);
    f.spotColor[i] = Vec3(0.0f);
    if (i >= spots.size()) continue;
    const Light* l = spots[i];
    f.spotPos[i] = Vec4(l->Object().Position(), std::max(0.01f, l->range));
    // Point lights get a cone wider than every direction.
    const float cosHalf = l->type == LightType::Spot
                              ? std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f))
                              : -3.0f;
    f.spotDir[i] = Vec4(glm::normalize(l->Direction()), cosHalf);
    f.spotColor[i] = l->Radiance();
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  for (const std::size_t i : drawOrder) {
    const Batch& b = batches[i];
    // Uploaded first: whether the texture is opaque is found then.
    if (b.material->texture) b.material->texture->GlHandle();
    SetMaterial(*b.material, NeedsCutout(b));
    BindInstances(b.mesh->GlVertexArray(), instanceVbo, b.offset);
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->IndexCount(), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instances.size()));
    ++stats.drawCalls;
    ++stats.batches;
    stats.instances += static_cast<int>(b.instances.size());
  }
  glBindVertexArray(0);
}

// Back to front; neighbours sharing mesh and material go in one draw.
void Renderer::Impl::TransparentPass(std::size_t transparentOffset) {
  if (transparent.empty()) return;
  current = nullptr;  // a world overlay may have used its own program
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  std::size_t i = 0;
  while (i < transparent.size()) {
    std::size_t j = i + 1;
    while (j < transparent.size() && transparent[j].mesh == transparent[i].mesh &&
           transparent[j].material == transparent[i].material)
      ++j;
    SetMaterial(*transparent[i].material, true);
    BindInstances(transparent[i].mesh->GlVertexArray(), instanceVbo, transparentOffset + i * sizeof(Instance));
    glDrawElementsInstanced(GL_TRIANGLES, transparent[i].mesh->IndexCount(), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(j - i));
    ++stats.drawCalls;
    ++stats.batches;
    stats.instances += static_cast<int>(j - i);
    i = j;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Camera-facing quads, one draw per player (its blend mode).
void Renderer::Impl::ParticlesPass(Scene& scene, const View& v) {
  const Mat4 camRot = glm::mat4_cast(v.camera->Object().Rotation());
  const Vec3 camRight = Vec3(camRot[0]);
  const Vec3 camUp = Vec3(camRot[1]);
  bool particleState = false;
  for (ParticlePlayer* pp : ParticlePlayer::AllIn(scene)) {
    if (pp->IsDestroyed() || !pp->Object().ActiveInHierarchy() || pp->Particles().empty()) continue;
    if (!(v.mask & (1u << pp->Object().Layer()))) continue;
    particles.clear();
    for (const auto& p : pp->Particles()) {
      const Vec4 c = pp->ColorOf(p);
      if (c.a <= 0.0f) continue;
      particles.push_back({Vec4(pp->WorldPositionOf(p), pp->SizeOf(p)), c});
    }
    if (particles.empty()) continue;
    if (!particleState) {
      particleState = true;
      particle->Use();
      particle->Set("uViewProj", v.viewProj);
      particle->Set("uCameraRight", camRight);
      particle->Set("uCameraUp", camUp);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      glEnable(GL_BLEND);
      glBindVertexArray(particleVao);
    }
    if (pp->additive)
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    particle->Set("uAdditive", pp->additive ? 1.0f : 0.0f);
    Upload(particleVbo, particles.data(), particles.size() * sizeof(ParticleInstance), particleCapacity);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(sizeof(Vec4)));
    glVertexAttribDivisor(2, 1);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(particles.size()));
    ++stats.drawCalls;
    stats.particles += static_cast<int>(particles.size());
  }
  if (particleState) {
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
}

}  // namespace platform
