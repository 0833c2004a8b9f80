#pragma once
// The base of the menu's screens: a clip of the menu file holding its controls by instance name,
// shown by the menu root. Setting `enabled` attaches or detaches the screen's handlers, puts the
// labels of the menu language on its controls when that language changed since they were last
// set, and, when true, fills the screen from the player.
//
// Handlers are attached only while the root has a player interface; the hooks of the screens
// (_enableControls, _setLabels, _populate) are empty here.
#include <memory>
#include <string>

#include "platform/events.h"
#include "platform/movie_clip.h"

namespace vintrel::external {
class IVintrelPlayer;
}

namespace vintrel::menu {

class List;
class MenuAction;
class MenuFormat;
class VPGameMenu;

class PanelView : public platform::MovieClip {
 public:
  // The slots the saved-game lists show.
  static constexpr int SAVE_SLOTS = 5;

  explicit PanelView(platform::TimelinePtr timeline);
  ~PanelView() override;

  // The root hides its background clip while a screen with this set is shown.
  bool hideBg = false;

  bool enabled() const { return _enabled; }
  void setEnabled(bool value);
  // Stores the pending action; returns the screen itself.
  PanelView* setAction(std::shared_ptr<MenuAction> action);
  const std::shared_ptr<MenuAction>& action() const { return _action; }
  const std::string& language() const { return _language; }

  static VPGameMenu* gameMenu();
  // Null without a menu root.
  static MenuFormat* menuFormat();
  static std::shared_ptr<external::IVintrelPlayer> vintrelPlayer();

 protected:
  virtual void _enableControls(bool enable) {}
  virtual void _setLabels() {}
  virtual void _populate() {}
  // Fills a saved-game list with the first SAVE_SLOTS slot names, in the screen's language; with
  // select, the player's active slot (always none) is selected.
  void _populateGamesList(List& list, bool select = true);

  // A placed part of the screen by instance name, null when missing or of another kind.
  template <class T>
  std::shared_ptr<T> part(const char* name) const {
    return std::dynamic_pointer_cast<T>(getChildByName(name));
  }
  // Attaches fn to the control's event until the handlers are detached; a missing control is
  // skipped. fn runs while the screen lives.
  void handle(const std::shared_ptr<platform::EventDispatcher>& control, const std::string& type,
              std::function<void()> fn);
  void handleClick(const std::shared_ptr<platform::EventDispatcher>& control, std::function<void()> fn);
  // Detaches every handler attached with handle.
  void dropHandlers() { _handlers.clear(); }

  std::string _language;
  std::shared_ptr<MenuAction> _action;

 private:
  bool _enabled = false;
  platform::SubscriptionSet _handlers;
};

}  // namespace vintrel::menu
