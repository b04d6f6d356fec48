/*
 * Connects a button to an operation named in content, in three stages. Load looks up the operation
 * and stores it with the target object and type name; OnCreate finds the component on that object;
 * a click runs InvokeBinding, which checks the binding again and calls the operation.
 * ResolveBinding serves both later stages, so a failure throws a content error at creation but is
 * just logged at a click.
 */
#include "platform/ui/UiButton.h"

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"
#include "platform/content/FieldReader.h"

namespace platform {

namespace {

// The class name of a component without its namespaces, as content names types.
std::string PlainTypeName(const Component& c) {
  const char* raw = typeid(c).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so it is released with free. "platform::UiButton"
  // comes out as "UiButton"; if demangling fails, the raw name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : raw;
  const auto colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

}  // namespace

void UiButton::Load(FieldReader& r) {
  if (auto* rt = Object().GetComponent<RectTransform>()) RectTransform::LoadRectFields(r, *rt);
  r.Opt("interactable", interactable);
  r.Opt("pressedScale", pressedScale);
  if (!(pressedScale > 0.0f && std::isfinite(pressedScale))) r.Fail("pressedScale", "expected a positive number");
  r.Opt("pressedTint", pressedTint);
  // Without an onClick entry the handler stays as it is, so code can set its own.
  if (!r.Has("onClick")) return;
  if (!r.Node().at("onClick").is_object())
    r.Fail("onClick", "expected {\"object\": path, \"component\": type, \"operation\": name}");
  FieldReader sub = r.Sub("onClick");
  clickType_ = sub.String("component");
  const std::string op = sub.String("operation");
  const auto* fn = r.GetContent().Registry().Operation(clickType_, op);
  if (!fn) sub.Fail("operation", "no operation '" + op + "' is registered for component type '" + clickType_ + "'");
  clickOperation_ = *fn;
  operationName = clickType_ + "." + op;
  // Kept because OnCreate has no reader, yet its error must still name the file and the place in
  // it.
  contentFile_ = r.File();
  contentPath_ = r.PathOf("onClick");
  sub.ObjectRef("object", clickTarget_);
  onClick = [this]() { InvokeBinding(); };
}

bool UiButton::ResolveBinding(std::string& error) {
  // Once found, the component is reused without another search.
  if (clickComponent_) return true;
  SceneObject* target = clickTarget_.get();
  if (!target) {
    error = "the object of onClick is gone";
    return false;
  }
  for (const auto& c : target->Components()) {
    // Compares the exact runtime class, so a component derived from clickType_ does not match. The
    // first match in component order wins.
    if (c->IsDestroyed() || PlainTypeName(*c) != clickType_) continue;
    clickComponent_ = Ref<Component>(c.get());
    return true;
  }
  error = "object '" + target->Name() + "' has no component of type '" + clickType_ + "'";
  return false;
}

void UiButton::OnCreate() {
  if (!clickOperation_ || !clickTarget_) return;  // bound in code, or resolved on first click
  std::string error;
  if (!ResolveBinding(error)) throw ContentError(contentFile_, contentPath_ + "/component", error);
}

void UiButton::InvokeBinding() {
  std::string error;
  if (!ResolveBinding(error)) {
    GetScene().App().Log(LogLevel::Error, "button " + Object().Name() + " (" + operationName + "): " + error);
    return;
  }
  clickOperation_(clickComponent_.get());
}

}  // namespace platform
