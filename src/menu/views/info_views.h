#pragma once
// The screens with little to fill: the language screen (two flags), the credits screen (HELP),
// the terms screen (LEGAL, which the menu's flow never shows), and the confirm and status screens,
// which show the pending action's texts.
#include <memory>

#include "menu/views/panel_view.h"

namespace vintrel::platform {
class TextField;
}

namespace vintrel::menu {

class ButtonControl;
class HeaderControl;
class MenuAction;
class ScrollPane;
class ScrollText;
class ToggleControl;

// A flag sets the player's language and marks it chosen, then the root initialises again (MAIN in
// the new language).
class LangView final : public PanelView {
 public:
  explicit LangView(platform::TimelinePtr timeline);

 protected:
  void _enableControls(bool enable) override;

 private:
  void choose(const char* language);
  std::shared_ptr<ButtonControl> _es, _en;
};

// The credits, given to the scroller on every showing.
class HelpView final : public PanelView {
 public:
  explicit HelpView(platform::TimelinePtr timeline);

 protected:
  void _enableControls(bool enable) override;
  void _setLabels() override;
  void _populate() override;

 private:
  std::shared_ptr<HeaderControl> _header;
  std::shared_ptr<ScrollText> _credits;
  std::shared_ptr<ButtonControl> _done;
};

// The terms in a scroll pane over the placed text field; Continue is enabled while the toggle is
// on, and the toggle's state is stored as the player's acceptance.
class LegalView final : public PanelView {
 public:
  explicit LegalView(platform::TimelinePtr timeline);
  const std::shared_ptr<ScrollPane>& pane() const { return _pane; }

 protected:
  void _enableControls(bool enable) override;
  void _setLabels() override;
  void _populate() override;

 private:
  std::shared_ptr<HeaderControl> _header;
  std::shared_ptr<platform::TextField> _text;
  std::shared_ptr<ToggleControl> _confirm;
  std::shared_ptr<ButtonControl> _done;
  std::shared_ptr<ScrollPane> _pane;
};

// A screen that shows one text of the pending action in its message field, sized about the
// field's centre.
class ActionMessageView : public PanelView {
 protected:
  using Message = std::string (MenuAction::*)() const;
  ActionMessageView(platform::TimelinePtr timeline, const char* field, Message message);
  void _populate() override;

 private:
  std::shared_ptr<platform::TextField> _message;
  Message _text;
};

// The action's confirm text; Okay calls the pending action, Cancel cancels it.
class ConfirmView final : public ActionMessageView {
 public:
  explicit ConfirmView(platform::TimelinePtr timeline);

 protected:
  void _enableControls(bool enable) override;
  void _setLabels() override;

 private:
  std::shared_ptr<ButtonControl> _okay, _cancel;
};

// The action's status text and no controls: it stays until the pending action's completion moves
// the menu on.
class StatusView final : public ActionMessageView {
 public:
  explicit StatusView(platform::TimelinePtr timeline);
};

}  // namespace vintrel::menu
