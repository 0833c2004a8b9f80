#pragma once
// The dialogue-tree menu: the enabled topics of one tier of a room's dialogue tree as options;
// a tapped option runs its topic and then shows the tier the topic names, until a topic leaves
// the tree. While a tree is open the room takes no pointer input, key scripts are off and the
// layout "customUI" is hidden.
//
// The options are not drawn in the menu's own art: the application's main object (found as an
// ancestor of the player root) puts them into its dialogue-option strip at the bottom of the
// screen.
//
// load(tree, startTier): the current room and its tree are checked first (an id that the room
// file does not define counts as missing), so a failed load changes nothing; then a branch script
// hides "customUI" at once, room input and the keyboard's engine switch go off, the tier of that
// id ("r" when none) shows and "vintrelTreeEnter" goes out on the stage.
//
// Choosing a topic (a tap: press and release on an option, the pointer moved less than 10 units
// on each axis; the key is the pressed option's): its `enabled` becomes its `hold`, the topics
// its `expose` names are enabled, the next tier is worked out from `go` (see DialogueTree). The
// layer hides first, then a copy of the topic runs as the trunk process with a `tree` command
// appended that shows the next tier; so a topic that never waits shows the next tier at once. A
// topic with `go` -2 instead shows "customUI" over 2 s, gives room input and keys back, drops the
// tree and sends "vintrelTreeExit".
#include <memory>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/text_field.h"
#include "player/core/base_sprite.h"
#include "player/core/iui_layers.h"
#include "player/core/shell_interfaces.h"
#include "player/ui/ui_layer.h"

namespace vintrel::model {
class DialogueTree;
class DialogueTreeTopic;
}  // namespace vintrel::model

namespace vintrel::ui {

// One option: a text field in Verdana at screen width / 26, as wide as the screen, that starts
// white and takes the settings' "treeOn" colour under the pointer and "treeOff" when it leaves.
class TreeMenuOption : public core::BaseSprite {
 public:
  explicit TreeMenuOption(int screenWidth);

  std::string key;
  // The field's HTML text: the text with its logic fields filled.
  void render(const std::string& text);
  const std::shared_ptr<platform::TextField>& getTextField() const { return _textField; }
  void destroy() override;

 private:
  int _screenWidth;
  std::uint32_t _outColor, _overColor;
  std::shared_ptr<platform::TextField> _textField;
  platform::SubscriptionSet _listeners;
};

// The options of the tier shown. Sends SELECT when an option is tapped.
class TreeMenuList : public core::BaseSprite, public core::ITreeMenuList {
 public:
  static constexpr const char* SELECT = "select";
  // Pointer travel, on either axis, at which a press and release is a drag and not a tap.
  static constexpr double TAP_LIMIT = 10;

  explicit TreeMenuList(int screenWidth);

  // Keeps the enabled topics, in tier order, and makes their options.
  void reset(const std::vector<std::shared_ptr<model::DialogueTreeTopic>>& topics);
  void refresh();
  std::vector<platform::DisplayObjectPtr> getOptionFields() override;
  const std::vector<std::shared_ptr<TreeMenuOption>>& options() const { return _optionFields; }
  const std::string& selectedKey() const { return _selectedKey; }
  void destroy() override;

 private:
  void _clearOptions();
  void _onPress(TreeMenuOption& option, platform::Event& e);
  void _onRelease(platform::Event& e);
  platform::Point _pointer(platform::Event& e) const;

  int _screenWidth;
  std::vector<std::shared_ptr<TreeMenuOption>> _optionFields;
  std::vector<std::shared_ptr<model::DialogueTreeTopic>> _optionTopics;
  platform::SubscriptionSet _optionListeners;
  std::string _selectedKey;
  platform::Point _pressAt;
};

class TreeMenu : public UILayer, public core::ITreeMenu {
 public:
  // Hides "customUI" at once / shows it again over 2 s.
  static constexpr const char* CUSTOM_UI = "customUI";

  TreeMenu(std::shared_ptr<platform::Sprite> art, int screenWidth);

  void load(const std::string& treeId, const std::string& startTierId = "") override;
  void populate(const std::string& tierKey) override;

  TreeMenuList& menuList() const { return *_menuDisplay; }
  const std::shared_ptr<model::DialogueTree>& tree() const { return _treeModel; }
  const std::string& currentTierKey() const { return _currentTierKey; }
  void destroy() override;

 private:
  void _onSelect();
  void _leave();
  void _sendScript(const std::string& markup);
  void _sendOnStage(const char* type);
  void _setGameInput(bool on);
  core::IDialogueTreeHost* _host() const;

  std::shared_ptr<TreeMenuList> _menuDisplay;
  std::shared_ptr<model::DialogueTree> _treeModel;
  std::string _currentTierKey;
  platform::SubscriptionSet _listeners;
};

}  // namespace vintrel::ui
