// libFuzzer targets over the readers of what a content author or a player hands the game:
// the pointer timeline, voxel models and JSON templates (parsed, then built into a scene
// with every game component registered). A reader may refuse its input only with its own
// error naming the file; any other exception, crash or sanitizer report is a finding.
// Built by tools/fuzz-content, one executable per reader (UNEARTH_FUZZ_READER).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameSetup.h"
#include "platform/App.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/ContentError.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/content/VoxelModel.h"
#include "platform/input/PointerTimeline.h"
#include "platform/render/Mesh.h"

namespace {

namespace fs = std::filesystem;

#if UNEARTH_FUZZ_READER == 2
// A copy of the shipped content with the input as one more template at its root, so the
// input may refer to the real materials, models and templates.
struct TemplateFolder {
  fs::path root;
  platform::ComponentRegistry registry;
  TemplateFolder() {
    std::string pattern = (fs::temp_directory_path() / "unearth-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = fs::path(pattern) / "content";
    fs::copy(UNEARTH_SOURCE_DIR "/content", root, fs::copy_options::recursive);
    registry.RegisterPlatformTypes();
    unearth::RegisterGameComponents(registry);
  }
};

TemplateFolder& Folder() {
  static TemplateFolder folder;
  return folder;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
#if UNEARTH_FUZZ_READER == 0
  try {
    platform::PointerTimeline::Parse(text, "fuzz.pointer");
  } catch (const platform::TimelineError&) {
  }
#elif UNEARTH_FUZZ_READER == 1
  try {
    platform::VoxelModel::Parse(text, "fuzz.voxels").ToMesh("fuzz.voxels");
  } catch (const platform::ContentError&) {
  }
#elif UNEARTH_FUZZ_READER == 2
  TemplateFolder& folder = Folder();
  {
    std::ofstream out(folder.root / "fuzz.json", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  platform::AppServices app;
  app.SetQuiet(true);
  platform::PrefsStore prefs = platform::PrefsStore::OpenMemory();
  app.SetPrefs(&prefs);
  platform::Scene scene(&app);
  try {
    // A fresh reader each time: content caches what it has read.
    platform::Content content(folder.root, "", folder.registry);
    content.Template("fuzz.json")->Instantiate(scene);
  } catch (const platform::ContentError&) {
  }
#else
#error "UNEARTH_FUZZ_READER must be 0 (timeline), 1 (voxels) or 2 (templates)"
#endif
  return 0;
}
