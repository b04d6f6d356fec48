/*
 * Shows short-lived popups on one canvas, either a random text or a random picture. Load rejects
 * scene data the popups could not work with, and OnCreate fetches the texts. Each request starts
 * its own sequence, which makes a popup from a template, fills it, waits and destroys it, so
 * several can be on screen at once. nowComlimentImage refers to the latest picture only.
 */
#include "presentation/CompliementManager.h"

#include "core/Option.h"
#include "core/SoundCue.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace unearth {

void CompliementManager::Load(FieldReader& r) {
  TextPopUpTemplate = r.Template("TextPopUpTemplate");
  if (!TextPopUpTemplate->HasRootComponent("UiText"))
    r.FailTemplate("TextPopUpTemplate", TextPopUpTemplate->File(), "has no UiText on its root object (expected a text popup)");
  r.ComponentRef<Canvas>("thisCanvas", thisCanvas);
  complimentSprites = r.SpriteArray("complimentSprites");
  // A popup draws one picture at random: an empty list has nothing to show.
  if (complimentSprites.empty()) r.Fail("complimentSprites", "expected at least one compliment picture");
  complimentImageTemplate = r.Template("complimentImageTemplate");
  if (!complimentImageTemplate->HasRootComponent("UiImage"))
    r.FailTemplate("complimentImageTemplate", complimentImageTemplate->File(), "has no UiImage on its root object (expected a picture popup)");
}

void CompliementManager::OnCreate() {
  if (Option* option = Option::Instance()) complimnetOption = option->complimentOption;
}

void CompliementManager::TextPopUp() { StartSequence(TextPopUpCorou()); }

void CompliementManager::ComplimentImagePopUP() { StartSequence(ComplimentImageRandomCorou()); }

Sequence CompliementManager::TextPopUpCorou() {
  const auto texts = complimnetOption.complimentMent;
  Canvas* canvas = thisCanvas.get();
  // The scene refuses an empty list; a list emptied since shows nothing rather than crash.
  if (!texts || texts->empty() || !TextPopUpTemplate || !canvas) co_return;
  // The result is used as an index, so Range has to leave out its upper bound: 3 texts need 0, 1
  // or 2.
  const int i = GetScene().Rng().Range(0, static_cast<int>(texts->size()));
  Ref<SceneObject> popup = TextPopUpTemplate->Instantiate(GetScene(), &canvas->Object());
  if (UiText* text = popup->GetComponent<UiText>()) text->SetText((*texts)[static_cast<std::size_t>(i)]);
  co_await WaitSeconds(kTextSeconds);
  // The popup is looked up again through its Ref, since it may have been destroyed during the
  // wait.
  if (SceneObject* o = popup.get()) GetScene().Destroy(o);
}

Sequence CompliementManager::ComplimentImageRandomCorou() {
  Canvas* canvas = thisCanvas.get();
  if (complimentSprites.empty() || !complimentImageTemplate || !canvas) co_return;
  const int i = GetScene().Rng().Range(0, static_cast<int>(complimentSprites.size()));
  Ref<SceneObject> popup = complimentImageTemplate->Instantiate(GetScene(), &canvas->Object());
  if (UiImage* image = popup->GetComponent<UiImage>()) {
    image->SetSprite(complimentSprites[static_cast<std::size_t>(i)]);
    // Has to follow SetSprite, because the native size comes from the picture being shown.
    image->SetNativeSize();
  }
  // A second request overwrites this, so the sequence destroys its popup through the local Ref.
  nowComlimentImage = popup;
  SoundCue::Play("compliment");
  co_await WaitSeconds(kImageSeconds);
  // Moving on to the next stage may have destroyed it already; a newer popup is not ours.
  if (SceneObject* o = popup.get()) GetScene().Destroy(o);
}

}  // namespace unearth
