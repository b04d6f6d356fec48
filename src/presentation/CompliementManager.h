// Pops up a compliment picture when a stage is cleared (and offers a text popup).
#pragma once

#include "core/ComplimentOption.h"
#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class CompliementManager : public Singleton<CompliementManager> {
 public:
  ComplimentOption complimnetOption;
  std::shared_ptr<ObjectTemplate> TextPopUpTemplate;
  Ref<Canvas> thisCanvas;
  std::vector<std::shared_ptr<Sprite>> complimentSprites;
  std::shared_ptr<ObjectTemplate> complimentImageTemplate;
  Ref<SceneObject> nowComlimentImage;

  // Scene fields: TextPopUpTemplate, thisCanvas, complimentSprites, complimentImageTemplate.
  void Load(FieldReader& r);
  // Copies the option's compliment record.
  void OnCreate() override;

  void TextPopUp();
  void ComplimentImagePopUP();

 private:
  Sequence TextPopUpCorou();
  Sequence ComplimentImageRandomCorou();
};

}  // namespace unearth
