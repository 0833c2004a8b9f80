/*
 * Carries out the two commands that let a script branch and remember. LogicControl picks one block
 * of children by its conditions, copies it and stacks it in front of the parent process's queue,
 * then completes, so the block runs before whatever followed the command. CacheControl reads its
 * attributes in one pass and changes a single variable of the game state, with static helpers that
 * work out new texts and touch no state themselves. Its step needs no handler object, so a process
 * can run it straight from the element.
 */
#include "player/control/logic_controls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "player/control/logic_bridge.h"
#include "player/control/process.h"
#include "player/core/framework_slots.h"
#include "player/fileio/cache.h"
#include "player/fileio/game_cache.h"
#include "player/fileio/igame_cache.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::XmlUtil;

// --- logic

void LogicControl::_steps() {
  pugi::xml_node node = _sourceXML.node;
  // Runs before the conditions are read, so they see what it changed.
  if (auto expression = XmlUtil::attribute(node, "parse")) logicParse(std::string(*expression));

  pugi::xml_node block;
  // An eval on the element itself settles the choice: when it is false, the if children are not
  // looked at and nothing is stacked.
  if (auto condition = XmlUtil::attribute(node, "eval")) {
    if (logicEval(std::string(*condition))) block = node;
  } else if (pugi::xml_node first = node.child("if")) {
    if (logicEval(XmlUtil::attributeText(first, "eval"))) {
      block = first;
    } else {
      for (pugi::xml_node branch = node.child("elseif"); branch; branch = branch.next_sibling("elseif")) {
        if (logicEval(XmlUtil::attributeText(branch, "eval"))) {
          block = branch;
          break;
        }
      }
      if (!block) block = node.child("else");
    }
  }

  if (block && block.first_child()) {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_node root = doc->append_child("script");
    // Copies into a document of their own, held by the reference passed on, so the queued block
    // doesn't depend on the source document staying alive.
    for (pugi::xml_node c = block.first_child(); c; c = c.next_sibling()) root.append_copy(c);
    // Has to come before _complete(), which lets the process go on with its queue; a block stacked
    // later would miss its place.
    if (auto p = parentProcess()) p->addScript(platform::XmlRef{doc, root}, true);
  }
  _complete();
}

// --- cache

namespace {

// Keeps empty pieces: "a,,b" gives three and an empty text gives one empty piece. The views point
// into the given text, which must outlive them.
std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

template <class Pieces>
std::string joinCommas(const Pieces& pieces) {
  std::string out;
  bool first = true;
  for (const auto& p : pieces) {
    if (!first) out += ',';
    out += p;
    first = false;
  }
  return out;
}

// An attribute name equal to a literal (short names: a plain loop beats a library call).
inline bool named(const char* name, const char* literal) {
  for (; *literal; ++name, ++literal)
    if (*name != *literal) return false;
  return *name == 0;
}

// The leading integer of a text as the GT comparison reads it; plain decimal counters are read
// here directly, everything else by the conversions module.
double leadingInt(std::string_view text) {
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  // At most 15 digits are read here, since such a number is still exact in a double; "12a", a lone
  // "-" and an empty text go to the conversions module.
  if (text.size() > i && text.size() - i <= 15) {
    double n = 0;
    std::size_t j = i;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) n = n * 10 + (text[j] - '0');
    if (j == text.size()) return i ? -n : n;
  }
  return utils::readLeadingInt(text);
}

}  // namespace

// The first character is the operator and the rest its number: "12" with "+3" gives "15". An
// unreadable base counts as 0, while an unreadable number or an unknown operator returns the text
// unchanged.
std::string CacheControl::math(std::string_view text, std::string_view operation) {
  double base = leadingInt(text);
  if (std::isnan(base)) base = 0;
  if (operation.empty()) return std::string(text);
  const char op = operation.front();
  const double modifier = leadingInt(operation.substr(1));
  if (std::isnan(modifier)) return std::string(text);
  double result;
  switch (op) {
    case '+': result = base + modifier; break;
    case '-': result = base - modifier; break;
    case '*': result = base * modifier; break;
    case '/': result = base / modifier; break;
    default: return std::string(text);
  }
  // Whole numbers (the usual counters) print as their digits, as the general rule gives them.
  if (result == std::trunc(result) && std::fabs(result) < 9007199254740992.0) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(result));
    if (ec == std::errc()) return std::string(digits, end);
  }
  // Reached by fractions such as 7 / 2 = 3.5, and by a division by 0, whose infinity or NaN fails
  // the range or the equality test above.
  return utils::numberToText(result);
}

std::string CacheControl::add(std::string_view text, std::string_view item) {
  if (text.empty()) return std::string(item);
  std::string out(text);
  out += ',';
  out += item;
  return out;
}

// Order is by bytes, not by number: "9,10" with "2" gives "10,2,9". An item that holds commas is
// split and sorted piece by piece.
std::string CacheControl::sort(std::string_view text, std::string_view item) {
  std::string list;
  if (text.empty()) list = std::string(item);
  else if (item.empty()) list = std::string(text);
  else list = add(text, item);
  std::vector<std::string_view> pieces = splitCommas(list);
  std::sort(pieces.begin(), pieces.end());
  return joinCommas(pieces);
}

// Drops each piece equal to the item and the empty ones as well: "a,,b,a" without "a" gives "b".
std::string CacheControl::remove(std::string_view text, std::string_view item) {
  std::vector<std::string_view> kept;
  for (std::string_view piece : splitCommas(text))
    if (!piece.empty() && piece != item) kept.push_back(piece);
  return joinCommas(kept);
}

void CacheControl::runAtOnce(pugi::xml_node element) {
  // One pass over the attributes (the first of each name counts).
  const char *field = nullptr, *value = nullptr, *mathOp = nullptr, *tail = nullptr, *addItem = nullptr,
             *sortItem = nullptr, *removeItem = nullptr;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    const char** slot = nullptr;
    switch (n[0]) {
      case 'f': slot = named(n, "field") ? &field : nullptr; break;
      case 'v': slot = named(n, "value") ? &value : nullptr; break;
      case 'm': slot = named(n, "math") ? &mathOp : nullptr; break;
      case 'a': slot = named(n, "append") ? &tail : named(n, "add") ? &addItem : nullptr; break;
      case 's': slot = named(n, "sort") ? &sortItem : nullptr; break;
      case 'r': slot = named(n, "remove") ? &removeItem : nullptr; break;
      default: break;
    }
    if (slot && !*slot) *slot = a.value();
  }
  fileio::IGameCache* cache = field && *field ? core::FrameworkSlots::gameCache() : nullptr;
  if (!cache) return;
  const std::string_view name(field);
  // The variables' object itself (the namespace "vars" of the live game state, made when
  // missing): one lookup per step, texts assigned in place.
  static const std::string varsKey = fileio::Cache::scopeKey(fileio::GameCache::VARS_NAMESPACE);
  const fileio::Cache session = cache->getSession();
  utils::Object* vars = nullptr;
  if (const utils::ObjectPtr& root = session.data())
    if (utils::Value* v = root->find(varsKey); v && v->isObject()) vars = v->asObject().get();
  utils::ObjectPtr made;
  if (!vars) {
    made = cache->getSessionVars().data();
    vars = made.get();
  }
  if (!vars) return;
  // One lookup of the variable serves every step.
  utils::Value* slot = vars->find(name);
  if (value) {
    if (!*value) {
      if (slot) vars->erase(name);
      // The pointer is gone with the variable; cleared, it makes the operations below start from
      // an empty text and store a new variable.
      slot = nullptr;
    } else if (slot) {
      slot->setText(value);
    } else {
      vars->set(name, utils::Value(std::string_view(value)));
      slot = vars->find(name);
    }
  }
  const int operations = (mathOp != nullptr) + (tail != nullptr) + (addItem != nullptr) + (sortItem != nullptr) +
                         (removeItem != nullptr);
  if (operations) {
    // The text every operation starts from; read in place when a single operation replaces it.
    std::string held;
    // With several operations the text is copied first, because the first store replaces the
    // variable it came from. A variable "5" with math "+1" and append "x" becomes "6" and then
    // "5x".
    std::string_view text;
    if (slot && slot->isText() && operations == 1) text = slot->asText();
    else if (slot && !slot->isNull()) text = held = slot->isText() ? slot->asText() : slot->toText();
    auto store = [&](std::string result) {
      if (slot) {
        *slot = utils::Value(std::move(result));
      } else {
        vars->set(name, utils::Value(std::move(result)));
        slot = vars->find(name);
      }
    };
    if (mathOp) store(math(text, mathOp));
    if (tail) store(std::string(text) + tail);
    if (addItem) store(add(text, addItem));
    if (sortItem) store(sort(text, sortItem));
    if (removeItem) store(remove(text, removeItem));
  }
}

}  // namespace vintrel::control
