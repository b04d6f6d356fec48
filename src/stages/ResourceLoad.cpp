/*
 * Builds the stage records from the content folder, stores them as one catalogue under the content
 * root and reports the outcome as an exit code.
 */
#include "stages/ResourceLoad.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/App.h"
#include "platform/content/Content.h"
#include "stages/StageCatalogue.h"
#include "stages/StageManager.h"

namespace unearth {

int RunResourceLoad(platform::Content& content, platform::AppServices& app) {
  try {
    const std::vector<StageData> records = StageCatalogue::FromFolder(content);
    StageCatalogue::Write(records, content.Root() / StageCatalogue::kFile);
    app.Log(platform::LogLevel::Info, std::string("wrote ") + StageCatalogue::kFile + ": " +
                                          std::to_string(records.size()) + " big stages");
    // Reached only after the write returns; a std::exception thrown earlier skips both log lines
    // and gives 1.
    app.Log(platform::LogLevel::Warning, StageManager::kResourceLoadedMessage);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unearth: %s\n", e.what());
    return 1;
  }
}

}  // namespace unearth
