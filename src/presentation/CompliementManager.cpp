#include "presentation/CompliementManager.h"

#include "core/Option.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/Canvas.h"

namespace unearth {

void CompliementManager::Load(FieldReader& r) {
  // pending: required once the popups and pictures are in the content.
  if (r.Has("TextPopUpTemplate")) TextPopUpTemplate = r.Template("TextPopUpTemplate");
  r.ComponentRef<Canvas>("thisCanvas", thisCanvas, false);
  if (r.Has("complimentSprites")) complimentSprites = r.SpriteArray("complimentSprites");
  if (r.Has("complimentImageTemplate")) complimentImageTemplate = r.Template("complimentImageTemplate");
}

void CompliementManager::OnCreate() {
  if (Option* option = Option::Instance()) complimnetOption = option->complimentOption;
}

void CompliementManager::TextPopUp() { StartSequence(TextPopUpCorou()); }

void CompliementManager::ComplimentImagePopUP() { StartSequence(ComplimentImageRandomCorou()); }

Sequence CompliementManager::TextPopUpCorou() {
  // pending: a random text under thisCanvas for 1.5 s.
  co_return;
}

Sequence CompliementManager::ComplimentImageRandomCorou() {
  // pending: a random picture under thisCanvas, kept in nowComlimentImage for 10 s.
  co_return;
}

}  // namespace unearth
