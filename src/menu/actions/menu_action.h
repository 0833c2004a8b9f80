#pragma once
// One request of the game menu to the player that may need the user's confirmation: a new game,
// a load, a save, quitting. A screen makes the action and runs it at once (call) or asks first
// (confirm: the confirm screen, whose Okay calls and whose Cancel cancels).
//
// call: the status screen with the action's text first, then the listener for the player's
// completion notice, then the player call (whose notice may come before the call returns). The
// listener holds the action until the notice comes. On the notice the listener goes; a new game
// or a load that was done closes the menu, a save returns to MAIN, and one that failed shows MAIN
// with a warning trace line. While the game menu gives no access (the player would ignore the
// request) the action shows MAIN again at once, with a warning trace line.
//
// The texts are read from the menu format each time, so they follow the menu's language.
#include <memory>
#include <string>

#include "platform/events.h"

namespace vintrel::external {
class IVintrelPlayer;
}

namespace vintrel::menu {

class MenuFormat;
class VPGameMenu;

class MenuAction : public std::enable_shared_from_this<MenuAction> {
 public:
  virtual ~MenuAction() = default;

  virtual std::string confirmMessage() const { return "Confirm?"; }
  virtual std::string statusMessage() const { return "Please wait..."; }

  // Shows the confirm screen with this action.
  void confirm();
  virtual void call() {}
  virtual void cancel() {}

  // Waiting for the player's notice.
  bool pending() const { return _completion.active(); }

  static VPGameMenu* gameMenu();
  static MenuFormat* menuFormat();
  static std::shared_ptr<external::IVintrelPlayer> vintrelPlayer();

 protected:
  // The status screen, the listener for the notice type, then the request.
  void _run(const char* completeType, const std::function<void(external::IVintrelPlayer&)>& request);
  // After the notice, the listener gone: what the action does on success.
  virtual void _complete() {}
  // A label of the menu's current language ("" without a menu).
  static std::string label(const std::string& (MenuFormat::*key)() const);
  void showMain();

 private:
  platform::Subscription _completion;
};

class NewGameAction final : public MenuAction {
 public:
  std::string confirmMessage() const override;
  std::string statusMessage() const override;
  void call() override;
  void cancel() override { showMain(); }

 protected:
  void _complete() override;
};

class LoadGameAction final : public MenuAction {
 public:
  explicit LoadGameAction(unsigned slot) : _slot(slot) {}
  unsigned slot() const { return _slot; }
  std::string confirmMessage() const override;
  std::string statusMessage() const override;
  void call() override;
  void cancel() override { showMain(); }

 protected:
  void _complete() override;

 private:
  unsigned _slot;
};

class SaveGameAction final : public MenuAction {
 public:
  SaveGameAction(unsigned slot, std::string name) : _slot(slot), _name(std::move(name)) {}
  unsigned slot() const { return _slot; }
  const std::string& name() const { return _name; }
  std::string confirmMessage() const override;
  std::string statusMessage() const override;
  void call() override;
  void cancel() override { showMain(); }

 protected:
  void _complete() override { showMain(); }

 private:
  unsigned _slot;
  std::string _name;
};

// Quits through the player at once: no status screen, no listener.
class QuitAction final : public MenuAction {
 public:
  std::string confirmMessage() const override;
  std::string statusMessage() const override;
  void call() override;
  void cancel() override { showMain(); }
};

}  // namespace vintrel::menu
