#pragma once
// The menu's one format object: the label tables by language code, the current language, the
// credits XML and the two widget styles that the menu's lists and its text input share.
//
// The current language starts as "en" and is always a code the tables hold: writing another is
// ignored. The credits XML is the settings' legal element, one child per language code holding
// the credits as simple HTML.
#include <map>
#include <memory>
#include <string>

#include "menu/format/label_text.h"
#include "menu/ui/ui_style.h"
#include "platform/markup.h"

namespace vintrel::menu {

class MenuFormat final {
 public:
  MenuFormat();

  // Stores the table under the code, replacing any table there.
  void addLanguage(const std::string& key, std::shared_ptr<const LabelText> text);
  bool hasLanguage(const std::string& key) const { return tables_.count(key) > 0; }
  const std::string& language() const { return language_; }
  void setLanguage(const std::string& code);

  // One text per label key, of the current language's table.
#define VINTREL_MENU_LABEL_GETTER(key) \
  const std::string& key() const { return labels().key; }
  VINTREL_MENU_LABEL_KEYS(VINTREL_MENU_LABEL_GETTER)
#undef VINTREL_MENU_LABEL_GETTER
  const LabelText& labels() const { return *tables_.at(language_); }

  bool hasLegal() const { return static_cast<bool>(legal_); }
  // The content of the stored element's child named by the current language (text and CDATA as
  // they stand, child elements as markup); "" without XML or without that child.
  std::string legalText() const;
  // "" is ignored; malformed XML keeps what was stored, with a trace line.
  void setLegalText(const std::string& xml);

  // The styles themselves, shared by every user.
  const UIStylePtr& listStyle() const { return listStyle_; }
  const UIStylePtr& inputStyle() const { return inputStyle_; }

  std::uint32_t listBorderColor() const { return listStyle_->listBorderColor; }
  // The list border and the cell borders of both styles.
  void setListBorderColor(std::uint32_t rgb);
  std::uint32_t listCellColor() const { return listStyle_->cellBgColorNormal; }
  void setListCellColor(std::uint32_t rgb) { listStyle_->cellBgColorNormal = rgb; }
  std::uint32_t listCellHoverColor() const { return listStyle_->cellBgColorHover; }
  void setListCellHoverColor(std::uint32_t rgb) { listStyle_->cellBgColorHover = rgb; }
  std::uint32_t listCellSelectColor() const { return listStyle_->cellBgColorSelect; }
  // The list style's selected colours and the input style's body colour.
  void setListCellSelectColor(std::uint32_t rgb);

 private:
  UIStylePtr listStyle_, inputStyle_;
  std::map<std::string, std::shared_ptr<const LabelText>> tables_;
  std::string language_;
  platform::XmlRef legal_;
};

}  // namespace vintrel::menu
