/*
 * Sells tools for crystals and remembers which one is in use. The prefs store holds the crystal
 * count, a flag per bought tool and the selected index; these are read afresh on each query, not
 * cached. Load fills the tool list, then OnCreate builds one card per tool in the same order, so
 * an index means the same tool in the list, the cards and the save. A card press goes to
 * PressTool, which updates the store first and then has RefreshShopUi redraw the cards from it.
 */
#include "presentation/ShopManager.h"

#include <string>

#include "core/DataController.h"
#include "core/EventTrace.h"
#include "core/SoundCue.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/UiManager.h"

namespace unearth {

namespace {

// Looks at direct children only and stops at the first one with the name. The result is null when
// that child is missing or lacks the component, so a card template may leave parts out.
template <class T>
T* ChildComponent(SceneObject* card, const char* name) {
  if (!card) return nullptr;
  for (SceneObject* c : card->Children())
    if (c->Name() == name) return c->GetComponent<T>();
  return nullptr;
}

}  // namespace

ShopManager::ShopManager() = default;
ShopManager::~ShopManager() = default;

void ShopManager::Load(FieldReader& r) {
  r.ObjectRef("shopPanel", shopPanel);
  r.ObjectRef("cardParent", cardParent);
  cardTemplate = r.Template("cardTemplate");
  r.ComponentRef<UiText>("crystalText", crystalText);
  r.Opt("firstCardPosition", firstCardPosition);
  r.Opt("cardSpacing", cardSpacing);
  r.Opt("cardColor", cardColor);
  r.Opt("cardInUseColor", cardInUseColor);
  r.Opt("priceColor", priceColor);
  r.Opt("priceTooHighColor", priceTooHighColor);
  auto entries = r.SubArray("tools");
  // An empty list must not get past this check, because tools[0] is read after the loop.
  if (entries.empty()) r.Fail("tools", "expected at least one tool (the first is the one a new save digs with)");
  for (FieldReader& e : entries) {
    Tool t;
    t.name = e.String("name");
    t.price = e.Int("price");
    if (t.price < 0) e.Fail("price", "expected a price of 0 or more crystals, found " + std::to_string(t.price));
    t.model = e.Template("model");
    t.picture = e.SpriteRef("picture");
    tools.push_back(std::move(t));
  }
  // Selected falls back to tool 0, and a price of 0 makes that tool owned with nothing saved. This
  // is what gives a new or damaged save a usable tool.
  if (tools[0].price != 0) entries[0].Fail("price", "the first tool is what a new save digs with: its price must be 0");
}

void ShopManager::OnCreate() {
  SceneObject* parent = cardParent.get();
  if (cardTemplate && parent) {
    for (std::size_t i = 0; i < tools.size(); ++i) {
      SceneObject* card = cardTemplate->Instantiate(GetScene(), parent);
      card->SetName("Card" + std::to_string(i));
      if (auto* rt = card->GetComponent<RectTransform>()) {
        // Two columns, filled row by row. Tool 3 gets column 1, row 1; with the default position
        // and spacing that is (-150 + 300, 300 - 200) = (150, 100).
        const int col = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
        rt->SetAnchoredPosition(firstCardPosition + Vec2(static_cast<float>(col) * cardSpacing.x,
                                                         -static_cast<float>(row) * cardSpacing.y));
      }
      if (auto* button = card->GetComponent<UiButton>()) {
        const int index = static_cast<int>(i);
        // The index is captured by value, since the loop variable is gone by the time a press
        // arrives.
        button->onClick = [this, index] { PressTool(index); };
      }
      // Added even when the card has no RectTransform or button, so that cards_[i] keeps matching
      // tools[i].
      cards_.emplace_back(card);
    }
  }
  RefreshShopUi();
}

PrefsStore& ShopManager::Store() const {
  if (PrefsStore* p = Object().GetScene().App().Prefs()) return *p;
  if (!fallback_) fallback_ = std::make_unique<PrefsStore>(PrefsStore::OpenMemory());
  return *fallback_;
}

int ShopManager::Crystals() const {
  const int c = Store().Get(DataController::kDiamondLocal, 0);
  return c < 0 ? 0 : c;  // a hand-edited count below zero buys nothing
}

bool ShopManager::Owned(int i) const {
  if (i < 0 || i >= static_cast<int>(tools.size())) return false;
  // A free tool needs no entry in the save; any other counts as owned only when its flag is
  // exactly 1. Indexes outside the list were refused above, which lets Selected pass in a raw
  // stored number.
  return tools[static_cast<std::size_t>(i)].price == 0 || Store().Get(OwnedKey(i), 0) == 1;
}

int ShopManager::Selected() const {
  const int i = Store().Get(kDigToolSelected, 0);
  // A stored index that is out of range or not owned reads as 0, but the save itself is not
  // corrected here.
  return Owned(i) ? i : 0;
}

const platform::ObjectTemplate* ShopManager::SelectedModel() const {
  const int i = Selected();
  // Selected returns 0 even for an empty list, hence the check. The tool entry keeps ownership of
  // the model, so the pointer is good only while that entry holds it.
  return tools.empty() ? nullptr : tools[static_cast<std::size_t>(i)].model.get();
}

void ShopManager::EnterShopUI() {
  if (SceneObject* panel = shopPanel.get()) panel->SetActive(true);
  // The count and prices are redrawn on opening, since the stored crystals may have changed while
  // the panel was closed.
  RefreshShopUi();
  SoundCue::Play("button");
}

void ShopManager::ExitShopUI() {
  if (SceneObject* panel = shopPanel.get()) panel->SetActive(false);
  SoundCue::Play("button");
}

bool ShopManager::ShopUiShown() const {
  const SceneObject* panel = shopPanel.get();
  return panel && panel->ActiveSelf();
}

ShopManager::Press ShopManager::PressTool(int i) {
  if (i < 0 || i >= static_cast<int>(tools.size())) return Press::Unknown;
  const Tool& tool = tools[static_cast<std::size_t>(i)];
  if (Owned(i)) {
    // Pressing the tool already in use writes nothing, but still plays the cue and returns Chosen.
    if (Selected() != i) Store().Set(kDigToolSelected, i);
    RefreshShopUi();
    SoundCue::Play("toggle");
    return Press::Chosen;
  }
  const int crystals = Crystals();
  // Having exactly the price is enough: 100 crystals buy a tool of 100 and leave 0. With 80 the
  // press is refused and the store stays untouched.
  if (crystals < tool.price) {
    EventTrace::Emit("purchase", {{"tool", tool.name}, {"price", tool.price}, {"crystals", crystals}, {"bought", false}});
    RefreshShopUi();
    SoundCue::Play("shopRefused");
    return Press::TooDear;
  }
  // Cannot go below zero, because the smaller counts returned above.
  const int after = crystals - tool.price;
  // One transaction: the crystals are never spent without the tool, nor the tool had free.
  Store().SetMany({{DataController::kDiamondLocal, after}, {OwnedKey(i), 1}, {kDigToolSelected, i}});
  // Here crystals is what remains after paying, while the refused event reports what the player
  // holds.
  EventTrace::Emit("purchase", {{"tool", tool.name}, {"price", tool.price}, {"crystals", after}, {"bought", true}});
  // Comes after the write, so a count read from the store is already the new one.
  if (UiManager* ui = UiManager::Instance()) ui->CrystalRefresh();
  RefreshShopUi();
  SoundCue::Play("shopBought");
  return Press::Bought;
}

// Null for an index without a card, and also when the card object itself is gone.
SceneObject* ShopManager::Card(int i) const {
  if (i < 0 || i >= static_cast<int>(cards_.size())) return nullptr;
  return cards_[static_cast<std::size_t>(i)].get();
}

void ShopManager::RefreshShopUi() {
  const int crystals = Crystals();
  const int selected = Selected();
  if (UiText* t = crystalText.get()) t->SetText(std::to_string(crystals));
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    SceneObject* card = cards_[i].get();
    // A card that is gone is skipped but keeps its slot, so the later indexes still fit their
    // tools.
    if (!card) continue;
    const Tool& tool = tools[i];
    const int index = static_cast<int>(i);
    if (auto* image = card->GetComponent<UiImage>()) image->SetColor(index == selected ? cardInUseColor : cardColor);
    if (auto* picture = ChildComponent<UiImage>(card, "Picture")) picture->SetSprite(tool.picture);
    if (auto* name = ChildComponent<UiText>(card, "Name")) name->SetText(tool.name);
    const bool owned = Owned(index);
    if (auto* price = ChildComponent<UiText>(card, "Price")) {
      // IN USE is tested first because the selected tool is owned as well. With 80 crystals, an
      // unowned tool of 100 shows "100" in priceTooHighColor; an owned one keeps priceColor
      // whatever it cost.
      price->SetText(index == selected ? "IN USE" : owned ? "OWNED" : std::to_string(tool.price));
      price->color = !owned && crystals < tool.price ? priceTooHighColor : priceColor;
    }
    // The crystal beside a price; an owned tool has no price to show.
    if (auto* gem = ChildComponent<UiImage>(card, "Crystal")) gem->Object().SetActive(!owned);
  }
}

}  // namespace unearth
