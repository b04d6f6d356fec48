// The tool shop: dig-tool looks sold for crystals. The panel lists every tool with its
// picture and price; pressing one buys it (when the crystals suffice) or puts an owned
// one to use. A purchase is one save write: the crystals, the tool's ownership and the
// choice go in one transaction, so a kill during it leaves the old state or the new one,
// never crystals spent without the tool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace platform {
class ObjectTemplate;
class PrefsStore;
}  // namespace platform

namespace unearth {

class ShopManager : public Singleton<ShopManager> {
 public:
  ShopManager();
  ~ShopManager() override;
  // Tools are saved by their place in the list: add new ones at the end.
  static constexpr const char* kDigToolSelected = "DigToolSelected";
  static std::string OwnedKey(int tool) { return "DigToolOwned" + std::to_string(tool); }

  struct Tool {
    std::string name;
    int price = 0;  // crystals; a tool of price 0 is owned from the start
    std::shared_ptr<platform::ObjectTemplate> model;
    std::shared_ptr<Sprite> picture;
  };
  std::vector<Tool> tools;
  Ref<SceneObject> shopPanel;
  Ref<SceneObject> cardParent;
  std::shared_ptr<platform::ObjectTemplate> cardTemplate;
  Ref<UiText> crystalText;
  Vec2 firstCardPosition{-150.0f, 300.0f};
  Vec2 cardSpacing{300.0f, 200.0f};
  Rgba8 cardColor{255, 255, 255, 255};
  Rgba8 cardInUseColor{255, 226, 120, 255};
  Rgba8 priceColor{255, 255, 255, 255};
  Rgba8 priceTooHighColor{255, 140, 150, 255};

  void Load(FieldReader& r);
  void OnCreate() override;

  void EnterShopUI();
  void ExitShopUI();
  bool ShopUiShown() const;

  enum class Press { Bought, Chosen, TooDear, Unknown };
  // What a press on tool `i`'s card does: buys it, puts it to use, or refuses.
  Press PressTool(int i);

  bool Owned(int i) const;
  // The tool in use: the saved choice when it is a tool that is owned, else the first.
  int Selected() const;
  const platform::ObjectTemplate* SelectedModel() const;
  // The cards as the save now has them (prices, owned, in use, the crystal count).
  void RefreshShopUi();
  SceneObject* Card(int i) const;

 private:
  PrefsStore& Store() const;
  int Crystals() const;
  std::vector<Ref<SceneObject>> cards_;
  mutable std::unique_ptr<PrefsStore> fallback_;
};

}  // namespace unearth
