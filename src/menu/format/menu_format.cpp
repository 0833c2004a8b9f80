/*
 * Answers label and credits reads from the current language code at the moment of the call, so a
 * language change shows at the next read. The constructor registers the two built-in tables. The
 * colour setters write into the shared style objects in place and redraw nothing themselves.
 */
#include "menu/format/menu_format.h"

#include <sstream>

#include "platform/trace.h"

namespace vintrel::menu {

MenuFormat::MenuFormat()
    : listStyle_(std::make_shared<UIStyle>()), inputStyle_(std::make_shared<UIStyle>()), language_("en") {
  // language_ is "en" already, and labels() throws for a code without a table, so this entry has
  // to exist before the first label is read.
  addLanguage("en", std::make_shared<LabelTextEnglish>());
  addLanguage("es", std::make_shared<LabelTextSpanish>());
}

void MenuFormat::addLanguage(const std::string& key, std::shared_ptr<const LabelText> text) {
  // A null table is dropped because labels() dereferences the entry without a test.
  if (text) tables_[key] = std::move(text);
}

void MenuFormat::setLanguage(const std::string& code) {
  if (hasLanguage(code)) language_ = code;
}

std::string MenuFormat::legalText() const {
  if (!legal_) return "";
  pugi::xml_node child = legal_.node.child(language_.c_str());
  if (!child) return "";
  std::string out;
  for (pugi::xml_node n : child.children()) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      out += n.value();
    } else if (n.type() == pugi::node_element) {
      std::ostringstream ss;
      // Raw format adds no indentation or line breaks between the pieces.
      n.print(ss, "", pugi::format_raw);
      out += ss.str();
    }
  }
  return out;
}

void MenuFormat::setLegalText(const std::string& xml) {
  if (xml.empty()) return;
  platform::XmlRef parsed = platform::parseMarkupRoot(xml);
  if (!parsed) {
    platform::Trace::warning("[MenuFormat] the credits text is not well-formed XML; the stored credits stay");
    return;
  }
  legal_ = std::move(parsed);
}

void MenuFormat::setListBorderColor(std::uint32_t rgb) {
  // The list copies the pointers, not the styles, so the writes reach the shared objects.
  for (const auto& s : {listStyle_, inputStyle_}) {
    s->listBorderColor = rgb;
    s->cellBorderColorTop = rgb;
    s->cellBorderColorBottom = rgb;
  }
}

void MenuFormat::setListCellSelectColor(std::uint32_t rgb) {
  listStyle_->cellBgColorSelect = rgb;
  listStyle_->cellBgColorSelectHover = rgb;
  inputStyle_->cellBgColorNormal = rgb;
}

}  // namespace vintrel::menu
