// The editor command behind `unearth --resource-load [--content DIR]`: reads every
// template of the content's "Stage" folder, in the loader's order, and rewrites the
// stored catalogue file (StageCatalogue::kFile) that the running game reads. It is the
// one command that writes content.
#pragma once

namespace platform {
class Content;
class AppServices;
}  // namespace platform

namespace unearth {

// 0 once the catalogue is written (and "리소스가 로드되었습니다" logged); 1 with one
// line on stderr naming the file, the field and the reason when a resource is refused
// or the file cannot be written, leaving the old catalogue untouched.
int RunResourceLoad(platform::Content& content, platform::AppServices& app);

}  // namespace unearth
