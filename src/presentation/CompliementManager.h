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

  // Scene fields, all required: TextPopUpTemplate (root with a UiText), thisCanvas,
  // complimentSprites (at least one picture), complimentImageTemplate (root with a UiImage).
  void Load(FieldReader& r);
  // Copies the option's compliment record.
  void OnCreate() override;

  void TextPopUp();
  void ComplimentImagePopUP();

  static constexpr double kTextSeconds = 1.5;
  static constexpr double kImageSeconds = 10.0;

 private:
  Sequence TextPopUpCorou();
  Sequence ComplimentImageRandomCorou();
};

}  // namespace unearth
