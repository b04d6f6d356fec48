// Every live component of one kind in each scene, for systems that visit them all each
// frame (the renderer's mesh renderers, lights, particle players). A component holds one
// SceneList member: it joins on creation and leaves when destroyed. Leaving swaps the
// last entry into the gap, so tearing down a stage of thousands of cubes stays cheap.
// The lists are the scene's own state (Scene::State), so they die with it.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/Scene.h"

namespace platform {

template <class T>
class SceneList {
 public:
  SceneList() = default;
  SceneList(const SceneList&) = delete;
  SceneList& operator=(const SceneList&) = delete;
  ~SceneList() { Leave(); }

  void Join(Scene& scene, T* item) {
    if (lists_) return;
    lists_ = &scene.State<Lists>();
    index_ = lists_->items.size();
    lists_->items.push_back(item);
    lists_->members.push_back(this);
  }

  void Leave() {
    if (!lists_) return;
    Lists& lists = *lists_;
    lists.items[index_] = lists.items.back();
    lists.members[index_] = lists.members.back();
    lists.members[index_]->index_ = index_;
    lists.items.pop_back();
    lists.members.pop_back();
    lists_ = nullptr;
  }

  bool Joined() const { return lists_ != nullptr; }

  static const std::vector<T*>& In(const Scene& scene) {
    static const std::vector<T*> none;
    const Lists* lists = scene.FindState<Lists>();
    return lists ? lists->items : none;
  }

 private:
  struct Lists {
    std::vector<T*> items;
    std::vector<SceneList*> members;  // in step with items
  };

  Lists* lists_ = nullptr;  // the joined scene's
  std::size_t index_ = 0;
};

}  // namespace platform
