/*
 * Carries out the script elements that act on the cursor, the context text, the game menu, the
 * interface layers, the inventory and the keyboard. Each command reads its source node, asks for
 * the service it needs and does nothing with one that is null. An absent attribute leaves its
 * setting as it was. The `_apply()` methods here do not complete their command. UIControl has its
 * own `_run()` and completes itself, because a layout it loads may not be ready yet.
 */
#include "player/control/ui_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/trace.h"
#include "player/core/icontext.h"
#include "player/core/igame_display.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/ilayout_manager.h"
#include "player/core/iroom_display.h"
#include "player/core/iui_layers.h"
#include "player/events/display_event.h"
#include "player/fileio/igame_cache.h"
#include "player/model/game_model.h"
#include "player/model/inventory_collection.h"
#include "player/room/room_display.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::XmlUtil;

// A pugixml node is only a handle into its document, so the children are copied into a new
// document that travels with the reference. The script can then be kept after the source element
// is gone.
platform::XmlRef childrenAsScript(pugi::xml_node node) {
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node script = doc->append_child("script");
  for (pugi::xml_node child : node.children()) script.append_copy(child);
  return platform::XmlRef{doc, script};
}

namespace {

// show, hide or toggle; other words nothing.
void display(core::IUILayer& layer, std::string_view how, bool tween) {
  if (how == "show") layer.show(tween);
  else if (how == "hide") layer.hide(tween);
  else if (how == "toggle") layer.toggle(tween);
}

// Makes an absent attribute and an empty one the same, for callers that treat both as "not given".
std::string text(std::optional<std::string_view> v) { return v ? std::string(*v) : std::string(); }

}  // namespace

// ------------------------------------------------------------------ cursor

void CursorControl::_apply() {
  pugi::xml_node node = sourceNode();
  if (!node) return;
  // `gameMouse` wins over `roomMouse`: with both present the room is not touched, even when there
  // is no game display. Both are handled before the cursor is looked up, so they work without one.
  if (auto v = XmlUtil::attribute(node, "gameMouse")) {
    if (core::IGameDisplay* root = gameDisplay()) root->setMouseChildren(utils::readFlag(*v, false));
  } else if (auto v = XmlUtil::attribute(node, "roomMouse")) {
    if (core::IRoomDisplay* room = gameRoom()) room->setMouseChildren(utils::readFlag(*v, false));
  }
  core::ICursor* cursor = uiCursor();
  if (!cursor) return;
  if (auto v = XmlUtil::attribute(node, "visible")) cursor->setVisible(utils::readFlag(*v, false));
  // Present but empty means "no item", which differs from an absent attribute, where the item
  // stays. The frame is set after this, so it follows the load of a new item.
  if (auto v = XmlUtil::attribute(node, "item")) {
    if (v->empty()) cursor->clearItem();
    else cursor->loadItem(std::string(*v));
  }
  if (auto v = XmlUtil::attribute(node, "itemFrame")) cursor->setItemFrame(std::string(*v));
  // `hover` is read only when `wait` is absent; `wait` set to false still shuts it out.
  if (auto v = XmlUtil::attribute(node, "wait")) cursor->setWait(utils::readFlag(*v, false));
  else if (auto v = XmlUtil::attribute(node, "hover")) cursor->setHover(utils::readFlag(*v, false));
}

// ------------------------------------------------------------------ context

void ContextControl::_apply() {
  pugi::xml_node node = sourceNode();
  core::IContext* context = uiContext();
  if (!node || !context) return;
  std::string noun = text(XmlUtil::attribute(node, "noun"));
  std::string verb = text(XmlUtil::attribute(node, "verb"));
  const std::string action = text(XmlUtil::attribute(node, "action"));
  if (auto v = XmlUtil::attribute(node, "format")) context->setFormat(std::string(*v));
  if (auto v = XmlUtil::attribute(node, "normalColor")) context->setNormalColor(utils::readUint32(*v));
  if (auto v = XmlUtil::attribute(node, "highlightColor")) context->setHighlightColor(utils::readUint32(*v));
  // A missing half is filled from the context, so an element with only a verb keeps the present
  // noun. With neither given, the summary is not set at all.
  if (!noun.empty() || !verb.empty()) {
    if (noun.empty()) noun = context->noun();
    if (verb.empty()) verb = context->verb();
    context->setSummary(noun, verb);
  }
  // The action comes last, so "highlight" runs with the format, colours and summary set above, and
  // "clear" comes after a summary given in the same element.
  if (action == "clear") context->clear();
  else if (action == "highlight") context->execute();
}

// ------------------------------------------------------------------ menu

void MenuControl::_apply() {
  pugi::xml_node node = sourceNode();
  if (!node) return;
  const std::string_view how = XmlUtil::attributeText(node, "display");
  // A known display word ends the command here, even without a menu, so `resetSavedGames` in the
  // same element is not read. Another word falls through to it.
  if (how == "show" || how == "hide" || how == "toggle") {
    if (core::IGameMenu* menu = uiGameMenu()) display(*menu, how, true);
    return;
  }
  if (XmlUtil::readFlag(node, "resetSavedGames", false)) {
    if (fileio::IGameCache* cache = gameCache()) {
      cache->reset();
      platform::Trace::info(toString() + " the settings record and its saved-game names are reset.");
    }
  }
}

// ------------------------------------------------------------------ ui

core::IUILayer* UIControl::layerOf(const std::string& target) const {
  // These six names are reserved for the built-in layers. Other texts are taken as layout ids, so
  // a layout with one of these ids cannot be reached as a `target`.
  if (target == "_actions") return uiActionSelector();
  if (target == "_cursor") return uiCursor();
  if (target == "_inventory") return uiInventory();
  if (target == "_menu") return uiGameMenu();
  if (target == "_subtitle") return uiSubtitle();
  if (target == "_tree") return uiTreeMenu();
  core::ILayoutManager* layouts = uiLayouts();
  return layouts ? layouts->getLayout(target).get() : nullptr;
}

// Unloads first, so one element can remove a layout and load it again under the same id. `load`
// then takes precedence over `target`, and the settings go to the layer just added. The command
// completes in this call unless that layer shows a room display that is still loading; then
// `_onReady()` applies the settings and completes.
void UIControl::_run() {
  pugi::xml_node node = sourceNode();
  if (!node) {
    _complete();
    return;
  }
  core::ILayoutManager* layouts = uiLayouts();
  if (auto v = XmlUtil::attribute(node, "unload"); v && layouts) layouts->removeLayout(std::string(*v));
  if (auto v = XmlUtil::attribute(node, "load")) {
    std::vector<std::string> fields = utils::splitAt(*v, ':');
    const std::string id = fields.empty() ? std::string() : fields[0];
    int depth = 0;
    // The text is "id:depth": "a:5" gives depth 5, while "a" and "a:x" give 0. The clamp comes
    // before the cast because a double outside the range of int has no defined conversion; a
    // reading of 5e9 becomes 1000000000.
    if (fields.size() > 1) {
      const double d = utils::readLeadingInt(fields[1]);
      if (std::isfinite(d)) depth = static_cast<int>(std::clamp(d, -1e9, 1e9));
    }
    std::shared_ptr<core::IUILayer> layer = layouts ? layouts->addLayout(id, depth) : nullptr;
    auto* room = layer ? dynamic_cast<room::RoomDisplay*>(layer->display().get()) : nullptr;
    if (room && !room->loaded()) {
      // The layer is remembered for `_onReady()` only as a weak reference, so the wait does not
      // keep a layout that is removed meanwhile.
      _layout = layer;
      std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
      // `this` is used only after the weak reference shows that the command still exists.
      _ready = room->subscribe(events::DisplayEvent::ROOM_DISPLAY_READY, [this, self](platform::Event&) {
        if (!self.expired()) _onReady();
      });
      return;
    }
    _apply(layer.get());
  } else if (auto v = XmlUtil::attribute(node, "target")) {
    _apply(layerOf(std::string(*v)));
  }
  _complete();
}

void UIControl::_onReady() {
  // The subscription goes first, so a further ready event cannot complete the command again. If
  // the layout has been removed, the lock gives null, `_apply()` does nothing and the command
  // still completes, so the script is not left waiting.
  _ready.reset();
  std::shared_ptr<core::IUILayer> layer = _layout.lock();
  _layout.reset();
  _apply(layer.get());
  _complete();
}

// Takes null for a layer that was not found. The durations are set before `display`, so a show or
// hide in the same element starts with the new values. A duration that is not a number leaves the
// layer's own in place.
void UIControl::_apply(core::IUILayer* layer) {
  pugi::xml_node node = sourceNode();
  if (!layer || !node) return;
  if (auto v = XmlUtil::attribute(node, "enabled")) layer->setEnabled(utils::readFlag(*v, true));
  if (auto v = XmlUtil::attribute(node, "showSeconds")) {
    const double s = utils::readNumber(*v);
    if (!std::isnan(s)) layer->setShowSeconds(s);
  }
  if (auto v = XmlUtil::attribute(node, "hideSeconds")) {
    const double s = utils::readNumber(*v);
    if (!std::isnan(s)) layer->setHideSeconds(s);
  }
  if (auto v = XmlUtil::attribute(node, "display")) display(*layer, *v, XmlUtil::readFlag(node, "tween", true));
}

void UIControl::destroy() {
  // Ends the wait before the base class tears down, so a room that becomes ready later does not
  // apply settings for a destroyed command.
  _ready.reset();
  _layout.reset();
  ProcessCommand::destroy();
}

// ------------------------------------------------------------------ inventory

void InventoryControl::_apply() {
  // Works in two independent halves: the item changes need the game model, the display settings
  // need the inventory bar. Either half runs without the other, so items can change while no bar
  // exists.
  pugi::xml_node node = sourceNode();
  model::GameModel* game = model::GameModel::getInstance();
  if (!node) return;
  std::shared_ptr<model::InventoryCollection> inventory;
  if (game) {
    const std::string target = text(XmlUtil::attribute(node, "target"));
    inventory = target.empty() || target == "_current" ? game->currentInventoryModel() : game->getInventory(target);
  }
  // Gives a positive limit as an int and -1 for zero, a negative number or an unreadable text:
  // "12" gives 12, "0" gives -1. Large values are cut to 1e9 before the cast to stay within int.
  auto limit = [&](const char* name) {
    const double v = utils::readLeadingInt(XmlUtil::attributeText(node, name));
    return std::isfinite(v) && v > 0 ? static_cast<int>(std::min(v, 1e9)) : -1;
  };
  // The changes run in a fixed order whatever the order of the attributes: add, remove,
  // removeEach, replace. An item added here can therefore be removed or replaced by the same
  // element.
  if (inventory) {
    if (auto v = XmlUtil::attribute(node, "add"))
      inventory->addItems(std::string(*v), -1, limit("contentLimit"), limit("historyLimit"));
    if (auto v = XmlUtil::attribute(node, "remove")) {
      if (*v == "*") inventory->removeAllItems();
      else inventory->removeItems(std::string(*v));
    }
    if (auto v = XmlUtil::attribute(node, "removeEach")) inventory->removeEachOfItems(std::string(*v));
    if (auto v = XmlUtil::attribute(node, "replace")) {
      // The resize gives exactly three parts: "a:b" gets an empty third one, which counts as true,
      // and anything after a third colon is dropped.
      std::vector<std::string> parts = utils::splitAt(*v, ':');
      parts.resize(3);
      const bool regardless = parts[2].empty() || utils::readFlag(parts[2], true);
      inventory->replaceItemWith(parts[0], parts[1], regardless);
    }
  }
  core::IInventory* bar = uiInventory();
  if (!bar) return;
  // The handler is a copy of the element's children, so the bar can run it long after this command
  // has ended.
  if (auto v = XmlUtil::attribute(node, "mouseAction")) {
    if (*v == "over") bar->setMouseOver(childrenAsScript(node));
    else if (*v == "out") bar->setMouseOut(childrenAsScript(node));
  }
  if (auto v = XmlUtil::attribute(node, "dynamicDisplay")) bar->setDynamicDisplay(XmlUtil::parseBoolean(*v, false));
  if (auto v = XmlUtil::attribute(node, "scrollTo")) bar->scrollTo(std::string(*v));
  if (auto v = XmlUtil::attribute(node, "display")) display(*bar, *v, XmlUtil::readFlag(node, "tween", true));
}

// ------------------------------------------------------------------ keyboard

void KeyboardControl::_apply() {
  // The calls follow this order, not that of the attributes. A key named in both `disableKey` and
  // `enableKey` ends enabled, since that call is the last.
  pugi::xml_node node = sourceNode();
  core::IKeyboardInput* keys = uiKeyboard();
  if (!node || !keys) return;
  if (auto v = XmlUtil::attribute(node, "enabled")) keys->setEnabled(utils::readFlag(*v, true));
  // An element without children has no script to give, so nothing is added and the rest is still
  // carried out.
  if (auto v = XmlUtil::attribute(node, "addKeyScript"); v && node.first_child())
    keys->addKeyScript(std::string(*v), childrenAsScript(node), XmlUtil::readFlag(node, "branch", false));
  if (auto v = XmlUtil::attribute(node, "removeKeyScript")) keys->removeKeyScript(std::string(*v));
  if (auto v = XmlUtil::attribute(node, "disableKey")) keys->setKeyEnabled(std::string(*v), false);
  if (auto v = XmlUtil::attribute(node, "enableKey")) keys->setKeyEnabled(std::string(*v), true);
}

}  // namespace vintrel::control
