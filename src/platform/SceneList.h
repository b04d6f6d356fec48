// Every live component of one kind in each scene, for systems that visit them all each
// frame (the renderer's mesh renderers, lights, particle players). A component holds one
// SceneList member: it joins on creation and leaves when destroyed. Leaving swaps the
// last entry into the gap, so tearing down a stage of thousands of cubes stays cheap.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace platform {

class Scene;

template <class T>
class SceneList {
 public:
  SceneList() = default;
  SceneList(const SceneList&) = delete;
  SceneList& operator=(const SceneList&) = delete;
  ~SceneList() { Leave(); }

  void Join(const Scene& scene, T* item) {
    if (scene_) return;
    scene_ = &scene;
    Lists& lists = AllLists()[scene_];
    index_ = lists.items.size();
    lists.items.push_back(item);
    lists.members.push_back(this);
  }

  void Leave() {
    if (!scene_) return;
    auto it = AllLists().find(scene_);
    if (it != AllLists().end()) {
      Lists& lists = it->second;
      lists.items[index_] = lists.items.back();
      lists.members[index_] = lists.members.back();
      lists.members[index_]->index_ = index_;
      lists.items.pop_back();
      lists.members.pop_back();
      if (lists.items.empty()) AllLists().erase(it);
    }
    scene_ = nullptr;
  }

  bool Joined() const { return scene_ != nullptr; }

  static const std::vector<T*>& In(const Scene& scene) {
    static const std::vector<T*> none;
    auto it = AllLists().find(&scene);
    return it == AllLists().end() ? none : it->second.items;
  }

 private:
  struct Lists {
    std::vector<T*> items;
    std::vector<SceneList*> members;  // in step with items
  };
  static std::unordered_map<const Scene*, Lists>& AllLists() {
    static std::unordered_map<const Scene*, Lists> lists;
    return lists;
  }

  const Scene* scene_ = nullptr;
  std::size_t index_ = 0;
};

}  // namespace platform
