// The real game scene on a content folder whose catalogue is the small fixture stage of
// tests/stages/fixtures (a 5x5x5 block, a 2x1x1 buried box, a four-slot boss), so spawn,
// preparation and support run on a block that is quick to build and easy to reason about.
// The bodies are in tests/support/StageTestGame.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/CoreTestGame.h"

namespace stagetest {

namespace fs = std::filesystem;

fs::path Fixtures();

nlohmann::json FixtureRecord();

// The real content with the fixture catalogue inline, the buried object always placed at
// (0.15, 0.6, 0.15) and no margin around it, then `edit` on top.
fs::path FixtureContent(const std::string& name, const std::function<void(nlohmann::json&)>& edit = {});

}  // namespace stagetest
