// The game's side of start-up: its component types and button operations by name, and
// the game scene loaded from content and checked for what the game cannot run without.
#pragma once

namespace platform {
class ComponentRegistry;
class Content;
class Scene;
}  // namespace platform

namespace unearth {

// Every game component, the operations buttons may call, and the editor markers.
void RegisterGameComponents(platform::ComponentRegistry& registry);
// Loads content/scene.json, then checks that every manager, the Option record and the
// main camera are there; throws platform::ContentError naming the file and field if not.
void LoadGameScene(platform::Scene& scene, platform::Content& content);

// The scene file LoadGameScene reads, relative to the content folder.
inline constexpr const char* kGameSceneFile = "scene.json";

}  // namespace unearth
