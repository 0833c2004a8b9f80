#pragma once
// The verb selector: which verb (an action index) applies to a target, a puppet layer of the
// room or an inventory slot (IActionSelectable). It only tells the target the chosen index
// (setAction), clears it (clearAction) and opens or closes; running the action is the target's
// work. One of two forms is built at start-up, as the class-wide mode says:
//
// - the verb disc (ActionSelectDynamic, "dynamic"): a press target starts the class-wide 400 ms
//   hold timer; when it completes the target calls activate(itself) and the disc opens at the
//   pointer, mirrored when the pointer is left of the middle of the screen. Sliding onto the
//   button "action_N" gives the target N, sliding off it clears the index (the focus stays);
//   leaving the disc's drawn shape or a release anywhere closes it. A target's release listener
//   on the stage, added at its press, runs before the disc's, added when it opened: the target
//   runs the chosen verb, then the disc clears it.
// - the verb bar (ActionSelectStatic, "static"): a click on a button selects its verb, whose
//   title the context line shows; the next press on a target runs that verb at once and the bar
//   goes idle again.
//
// A target that goes away while the selector serves it is let go without being called.
#include <memory>
#include <string>

#include "platform/timer.h"
#include "player/core/iaction_selectable.h"
#include "player/core/iui_layers.h"
#include "player/ui/ui_layer.h"

namespace vintrel::ui {

struct ActionSelectMode {
  static constexpr const char* DYNAMIC = "dynamic";
  static constexpr const char* STATIC = "static";
};

class ActionSelect : public UILayer, public core::IActionSelector {
 public:
  static constexpr double HOLD_MS = 400;

  explicit ActionSelect(std::shared_ptr<platform::Sprite> art = nullptr);
  ~ActionSelect() override;

  // The class-wide selection mode; only "dynamic" and "static" are taken.
  static const std::string& mode();
  static void setMode(const std::string& mode);
  static bool isDynamic() { return mode() == ActionSelectMode::DYNAMIC; }
  // The class-wide one-shot hold timer of 400 ms that every press target shares (null without a
  // running frame loop).
  static platform::Timer* dynamicTimer();

  int staticActionIndex() const override { return -1; }
  utils::ObjectPtr actionTargetProps() const override;
  void activate(core::IActionSelectable*) override {}
  void deactivate() override {}
  bool hasTarget() const { return target() != nullptr; }
  // The target served, null when none (or when it has gone).
  core::IActionSelectable* target() const;
  virtual void reset() {}

  void destroy() override;

 protected:
  // The index in a verb button's name after the last "_" (or between the first two "_"), or -1.
  static int _indexAfterLast(const std::string& name);
  static int _indexBetweenFirst(const std::string& name);
  // Over and out listeners on the art.
  void _listenToArt();
  void _setTarget(core::IActionSelectable* target);
  // A target was taken and not let go (it may have gone since).
  bool _holdsTarget() const { return _actionTarget != nullptr; }
  void _dropTarget();
  virtual void _verbOver(int index);
  virtual void _verbOut();
  virtual void _selectorOut() {}
  void _hover(bool on);

 private:
  void _onOver(platform::Event& e);
  void _onOut(platform::Event& e);

  core::IActionSelectable* _actionTarget = nullptr;
  std::weak_ptr<void> _targetAlive;
  platform::SubscriptionSet _artListeners;
};

// The verb bar.
class ActionSelectStatic : public ActionSelect {
 public:
  explicit ActionSelectStatic(std::shared_ptr<platform::Sprite> art = nullptr);

  int staticActionIndex() const override { return _selectedActionIndex; }
  void activate(core::IActionSelectable* target) override;
  void deactivate() override;
  void reset() override;
  // A click on the button of that name.
  void select(const std::string& buttonName);

 private:
  int _selectedActionIndex = -1;
};

// The verb disc.
class ActionSelectDynamic : public ActionSelect {
 public:
  explicit ActionSelectDynamic(std::shared_ptr<platform::Sprite> art = nullptr);

  void activate(core::IActionSelectable* target) override;
  void deactivate() override;

 protected:
  void _verbOver(int index) override;
  void _verbOut() override;
  void _selectorOut() override { deactivate(); }

 private:
  platform::ListenerId _releaseListener = 0;
};

}  // namespace vintrel::ui
