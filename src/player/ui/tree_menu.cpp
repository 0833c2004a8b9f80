/*
 * Runs a dialogue tree as a loop of tiers. Loading checks the tree, shuts off the game's input and
 * populates the first tier; the list builds an option per enabled topic and the host object
 * displays them. A tap travels from the option's mouse listeners to the list's select event and on
 * to the menu, which updates the tree, hides itself and hands a copy of the topic to the
 * controller. The open tree and the current tier key are the state shared by these steps, and both
 * are cleared on leaving.
 */
#include "player/ui/tree_menu.h"

#include <cmath>

#include "events/vintrel_event.h"
#include "platform/input_events.h"
#include "platform/markup.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_controller.h"
#include "player/core/ikeyboard_input.h"
#include "player/core/iroom_display.h"
#include "player/logic/logic_parser.h"
#include "player/model/dialogue_tree.h"
#include "player/model/game_model.h"
#include "player/model/model_util.h"
#include "player/model/room.h"
#include "player/system/system_params.h"

namespace vintrel::ui {

using platform::MouseEvent;
using platform::Trace;

namespace {
constexpr std::uint32_t START_COLOR = 0xFFFFFF;
}

// ------------------------------------------------------------------ option

TreeMenuOption::TreeMenuOption(int screenWidth)
    : _screenWidth(screenWidth),
      _outColor(system::SystemParams::treeOffColor),
      _overColor(system::SystemParams::treeOnColor),
      _textField(platform::TextField::create()) {
  platform::TextFormat format;
  format.font = "Verdana";
  format.size = screenWidth / 26.0;
  format.color = START_COLOR;
  _textField->setDefaultTextFormat(format);
  _textField->setMultiline(true);
  _textField->setWordWrap(true);
  _textField->setSelectable(false);
  _textField->setEmbedFonts(false);
  _textField->setAutoSize(platform::TextFieldAutoSize::Left);
  addChild(_textField);
  _listeners += subscribe(MouseEvent::MOUSE_OVER, [this](platform::Event&) { _textField->setTextColor(_overColor); });
  _listeners += subscribe(MouseEvent::MOUSE_OUT, [this](platform::Event&) { _textField->setTextColor(_outColor); });
}

void TreeMenuOption::render(const std::string& text) {
  _textField->setHtmlText(logic::LogicParser::parseFields(text));
  _textField->setWidth(_screenWidth);
}

void TreeMenuOption::destroy() {
  _listeners.clear();
  BaseSprite::destroy();
}

// ------------------------------------------------------------------ list

TreeMenuList::TreeMenuList(int screenWidth) : _screenWidth(screenWidth) {}

void TreeMenuList::reset(const std::vector<std::shared_ptr<model::DialogueTreeTopic>>& topics) {
  _optionTopics.clear();
  for (const auto& topic : topics)
    if (topic && topic->enabled()) _optionTopics.push_back(topic);
  // Without this, a release with no press before it could choose a key from the previous tier.
  _selectedKey.clear();
  refresh();
}

// The listeners go first, since they hold raw pointers to the options. Each option is taken out of
// whatever parent it has now, because the host may have moved it into a container of its own.
void TreeMenuList::_clearOptions() {
  _optionListeners.clear();
  for (const auto& option : _optionFields) {
    option->destroy();
    if (auto* parent = option->parent()) parent->removeChild(option.get());
  }
  _optionFields.clear();
}

// Rebuilds the options from the topics kept by reset(); it does not test again whether they are
// enabled, and the selected key stays.
void TreeMenuList::refresh() {
  _clearOptions();
  for (const auto& topic : _optionTopics) {
    auto option = std::make_shared<TreeMenuOption>(_screenWidth);
    option->render("\u2022 " + topic->title());
    option->key = topic->key();
    // A raw pointer, so that the option's own listener does not keep it alive; _clearOptions()
    // drops the listener before the option.
    TreeMenuOption* raw = option.get();
    _optionListeners += option->subscribe(MouseEvent::MOUSE_DOWN, [this, raw](platform::Event& e) { _onPress(*raw, e); });
    _optionListeners += option->subscribe(MouseEvent::MOUSE_UP, [this](platform::Event& e) { _onRelease(e); });
    _optionFields.push_back(std::move(option));
  }
}

std::vector<platform::DisplayObjectPtr> TreeMenuList::getOptionFields() {
  return {_optionFields.begin(), _optionFields.end()};
}

// Works in the list's own coordinates, so the tap limit is measured in list units and not in stage
// pixels. An event that is not a mouse event counts as the point 0, 0.
platform::Point TreeMenuList::_pointer(platform::Event& e) const {
  auto* me = e.as<MouseEvent>();
  return me ? globalToLocal({me->stageX, me->stageY}) : platform::Point{};
}

void TreeMenuList::_onPress(TreeMenuOption& option, platform::Event& e) {
  _pressAt = _pointer(e);
  _selectedKey = option.key;
}

void TreeMenuList::_onRelease(platform::Event& e) {
  const platform::Point at = _pointer(e);
  // A press at x 100 released at 109 is a tap; released at 110 it is a drag and chooses nothing.
  if (std::abs(at.x - _pressAt.x) >= TAP_LIMIT || std::abs(at.y - _pressAt.y) >= TAP_LIMIT) return;
  if (_selectedKey.empty()) return;
  platform::Event select(SELECT);
  dispatchEvent(select);
}

void TreeMenuList::destroy() {
  _clearOptions();
  _optionTopics.clear();
  BaseSprite::destroy();
}

// ------------------------------------------------------------------ menu

TreeMenu::TreeMenu(std::shared_ptr<platform::Sprite> art, int screenWidth)
    : UILayer(std::move(art)), _menuDisplay(std::make_shared<TreeMenuList>(screenWidth)) {
  _listeners += subscribe(MouseEvent::MOUSE_OVER, [this](platform::Event&) {
    if (core::ICursor* cursor = uiCursor()) cursor->setHover(true);
  });
  _listeners += subscribe(MouseEvent::MOUSE_OUT, [this](platform::Event&) {
    if (core::ICursor* cursor = uiCursor()) cursor->setHover(false);
  });
  hide(false);
  _listeners += _menuDisplay->subscribe(TreeMenuList::SELECT, [this](platform::Event&) { _onSelect(); });
  _display->addChild(_menuDisplay);
}

core::IDialogueTreeHost* TreeMenu::_host() const { return core::findAncestor<core::IDialogueTreeHost>(root()); }

void TreeMenu::_sendScript(const std::string& markup) {
  platform::XmlRef script = platform::parseMarkupRoot(markup);
  events::VintrelEvent e(events::VintrelEvent::SCRIPT, script, true);
  dispatchEvent(e);
}

// Does nothing while the menu is off the stage.
void TreeMenu::_sendOnStage(const char* type) {
  if (platform::Stage* s = stage()) {
    platform::Event e(type);
    s->dispatchEvent(e);
  }
}

// Room and keyboard are switched together, each only if it is there; load() and _leave() call this
// as a pair.
void TreeMenu::_setGameInput(bool on) {
  if (core::IRoomDisplay* room = gameRoom()) room->setMouseChildren(on);
  if (core::IKeyboardInput* keys = uiKeyboard()) keys->setSystemEnabled(on);
}

void TreeMenu::load(const std::string& treeId, const std::string& startTierId) {
  model::GameModel* game = model::GameModel::getInstance();
  std::shared_ptr<model::Room> room = game && !game->currentRoom().empty() ? game->currentRoomModel() : nullptr;
  if (!room) {
    Trace::warning("[TreeMenu] error loading room data.");
    return;
  }
  // The room would make an empty tree for an id its file lacks: that counts as no tree.
  std::shared_ptr<model::DialogueTree> tree = room->hasTree(treeId) ? room->getTree(treeId) : nullptr;
  if (!tree || tree->tierKeys().empty()) {
    Trace::warning("[TreeMenu] error loading tree data.");
    return;
  }
  // The script and stage events below run other code, which could release the last reference to
  // this menu.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  _sendScript(std::string("<script><ui display=\"hide\" hideSeconds=\"0\" target=\"") + CUSTOM_UI +
              "\"/></script>");
  // Set before populate(), which refuses to work without a tree.
  _treeModel = tree;
  _setGameInput(false);
  populate(tree->getTierKey(startTierId, model::DialogueTree::ROOT_TIER));
  _sendOnStage(events::VintrelEvent::TREE_ENTER);
}

// Shows a tier of the tree already open, leaving the game's input as it is. The list is reset
// before the host is called, so the host receives the new options.
void TreeMenu::populate(const std::string& tierKey) {
  if (!_treeModel) {
    Trace::warning("[TreeMenu] cannot populate menu without first loading a tree.");
    return;
  }
  _currentTierKey = tierKey;
  _menuDisplay->reset(_treeModel->getTier(tierKey));
  if (_menuDisplay->options().empty())
    Trace::warning("[TreeMenu] tier \"" + tierKey + "\" of tree \"" + _treeModel->id() + "\" has no enabled topic.");
  show();
  if (core::IDialogueTreeHost* host = _host()) host->loadDialogueTree(*_menuDisplay);
}

void TreeMenu::_onSelect() {
  if (!_treeModel) return;
  // A reference of its own, because _leave() clears the member while this method is still running.
  std::shared_ptr<model::DialogueTree> tree = _treeModel;
  // Topics are looked up by tier and topic key joined: tier "r" and topic key "2" give "r_2".
  std::shared_ptr<model::DialogueTreeTopic> topic =
      tree->getTopicByKey(_currentTierKey + "_" + _menuDisplay->selectedKey());
  if (!topic) return;
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  // The next tier and the copy are both taken before applyAfterPlay() changes the topics' flags,
  // so the copy that runs still has the state the topic was chosen in.
  std::optional<std::string> next = tree->nextTierKey(_currentTierKey, *topic);
  std::shared_ptr<model::Action> action = topic->clone();
  tree->applyAfterPlay(*topic);
  if (next) {
    platform::XmlRef again = model::newElement("tree");
    platform::setAttr(again.node, "populate", *next);
    // Appended to the copy, not to the tree's topic, which would otherwise gain one more command
    // each time it is chosen.
    action->addScript(again);
  } else {
    _leave();
  }
  // Off screen before the topic runs: a topic that never waits shows the next tier at once.
  hide();
  if (core::IDialogueTreeHost* host = _host()) host->hideDialogueTree();
  if (core::IGameController* controller = gameController()) controller->process(action, false);
}

// Undoes what load() set up. The tree and tier key are cleared before the exit event goes out, so
// its listeners find no tree open.
void TreeMenu::_leave() {
  _sendScript(std::string("<script><ui display=\"show\" showSeconds=\"2\" target=\"") + CUSTOM_UI + "\"/></script>");
  _setGameInput(true);
  _treeModel.reset();
  _currentTierKey.clear();
  _sendOnStage(events::VintrelEvent::TREE_EXIT);
}

// The menu's listeners go first, so no select event can reach _onSelect() during the teardown.
void TreeMenu::destroy() {
  _listeners.clear();
  _menuDisplay->destroy();
  _treeModel.reset();
  UILayer::destroy();
}

}  // namespace vintrel::ui
