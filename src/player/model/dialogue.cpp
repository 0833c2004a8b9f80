/*
 * Builds spoken lines from `dia` elements, from values given in code or by copying another line.
 * The subtitle stays an element with language children and is resolved at each call of subtitle(),
 * so a change of the language key shows in lines already read. parse() and parseSubtitle() replace
 * the reference and leave the element untouched, which lets clones share it.
 */
#include "player/model/dialogue.h"

#include <cmath>

#include "platform/trace.h"
#include "player/model/model_util.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::model {

using utils::XmlUtil;

Dialogue::Dialogue(std::string puppet, std::string frame, std::string sound, platform::XmlRef subtitle,
                   std::uint32_t color, std::optional<platform::Point> position)
    : DataModel(""),
      _puppet(std::move(puppet)),
      _frame(std::move(frame)),
      _sound(std::move(sound)),
      _subtitle(std::move(subtitle)),
      _color(color),
      _position(position) {}

std::shared_ptr<Dialogue> Dialogue::make(std::string puppet, std::string frame, std::string sound,
                                         platform::XmlRef subtitle, std::uint32_t color,
                                         std::optional<platform::Point> position) {
  return std::make_shared<Dialogue>(std::move(puppet), std::move(frame), std::move(sound), std::move(subtitle), color,
                                    position);
}

std::shared_ptr<Dialogue> Dialogue::create(const platform::XmlRef& element) {
  if (!element || std::string_view(element.node.name()) != "dia" || !element.node.first_child()) return nullptr;
  auto line = std::make_shared<Dialogue>();
  line->parse(element);
  return line;
}

void Dialogue::parse(const platform::XmlRef& element) {
  pugi::xml_node node = element.node;
  _puppet = std::string(XmlUtil::attributeText(node, "puppet"));
  _frame = std::string(XmlUtil::attributeText(node, "frame"));
  _sound = std::string(XmlUtil::attributeText(node, "sound"));
  _color = XmlUtil::readUint32(node, "color");
  // The element itself stands for its language children: nothing ever writes into it.
  _subtitle = element;
  // Without `plot` a position set earlier stays, also when the line is parsed again.
  if (auto plot = XmlUtil::attribute(node, "plot")) parsePosition(*plot);
  DataModel::parse(element);
}

void Dialogue::parseSubtitle(std::string_view text) {
  std::string markup;
  if (text.empty() || text.front() != '<') {
    // The conditional copies whichever key it picks, and the reference keeps that copy alive to
    // the end of the block.
    const std::string& key = languageKey().empty() ? std::string("en") : languageKey();
    markup = "<" + key + ">" + platform::escapeXml(text) + "</" + key + ">";
  } else {
    markup = std::string(text);
  }
  // With key "en", the text Hello is by now the content of an `en` child; the wrapping gives the
  // shape that subtitle() needs, language children under one root.
  if (markup.rfind("<dia>", 0) != 0) markup = "<dia>" + markup + "</dia>";
  platform::XmlRef parsed = platform::parseMarkupRoot(markup);
  if (!parsed) {
    platform::Trace::warning("[Dialogue] the subtitle text is not well-formed markup; the line keeps its text.");
    return;
  }
  _subtitle = parsed;
}

void Dialogue::parsePosition(std::string_view value) {
  std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return;
  // For "12,34" the comma is at 2 and the parts give 12 and 34. The text is cut at the first
  // comma, so "10,20,30" gives 10 and 20.
  double x = utils::readLeadingInt(value.substr(0, comma));
  double y = utils::readLeadingInt(value.substr(comma + 1));
  if (std::isnan(x) || std::isnan(y)) return;
  _position = platform::Point{static_cast<double>(utils::toInt32(x)), static_cast<double>(utils::toInt32(y))};
}

std::string Dialogue::subtitle() const { return _selectLanguage(_subtitle.node); }

// The copy shares the subtitle element, but its loaded flag is unset, as it was not parsed.
std::shared_ptr<Dialogue> Dialogue::clone() const {
  return std::make_shared<Dialogue>(_puppet, _frame, _sound, _subtitle, _color, _position);
}

}  // namespace vintrel::model
