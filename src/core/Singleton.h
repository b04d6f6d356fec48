// Base of every manager class: a component with the static Instance accessor, which
// finds the one instance in the current scene on first use and keeps it, in that scene's
// own state, until it is destroyed.
#pragma once

#include <cstdio>

#include "core/GameTypes.h"

namespace unearth {

template <class T>
class Singleton : public Component {
 public:
  // Searches again only while the stored reference is empty or its target destroyed;
  // logs every call that finds none. Never creates an instance.
  static T* Instance() {
    Scene* scene = Scene::Current();
    if (!scene) {
      std::fputs("[warning] 싱글톤 예외발생\n", stderr);
      return nullptr;
    }
    Ref<T>& stored = scene->template State<Stored>().instance;
    if (!stored) stored = Ref<T>(scene->template FindFirstActive<T>());
    if (!stored) scene->App().Log(LogLevel::Warning, "싱글톤 예외발생");
    return stored.get();
  }

  // A scene that is torn down as a whole frees its components without clearing their
  // references, so the stored one is dropped here. Managers that override this call it.
  void OnDestroyed() override {
    if (Stored* s = this->GetScene().template FindState<Stored>())
      if (s->instance.get() == static_cast<T*>(this)) s->instance.reset();
  }

 protected:
  Singleton() = default;
  ~Singleton() override = default;

 private:
  struct Stored {
    Ref<T> instance;
  };
};

}  // namespace unearth
