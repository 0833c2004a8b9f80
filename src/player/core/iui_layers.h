#pragma once
// The interface layers as the script engine, the models and the player interface reach them.
// Each is an event dispatcher (dispatcher()); the implementing classes belong to the interface
// layer. Where a default argument here differs from what a caller might expect from the design
// notes, it is the implementing operation's default (which is the one that applies).
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/markup.h"
#include "utils/value.h"

namespace vintrel::model {
class Dialogue;
}

namespace vintrel::core {

class IActionSelectable;

// Every interface layer. A value above 0 puts the content into the layer (the game menu's movie
// root is initialised when it is put in); the value 0 takes it out, so a hidden layer takes no
// pointer input. Events: UIEvent on the layer.
class IUILayer {
 public:
  virtual ~IUILayer() = default;
  virtual platform::EventDispatcher& dispatcher() = 0;

  // The layer's content, taken from the interface file or made by the layer.
  virtual std::shared_ptr<platform::Sprite> display() const = 0;
  // The longest show and hide times (default 1 second each).
  virtual double showSeconds() const = 0;
  virtual void setShowSeconds(double seconds) = 0;
  virtual double hideSeconds() const = 0;
  virtual void setHideSeconds(double seconds) = 0;
  // A flag that the base only stores (default false); the skip button acts on it.
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool value) = 0;
  // "alpha" (default) or "scale"; any other value is ignored.
  virtual std::string tweenType() const = 0;
  virtual void setTweenType(const std::string& type) = 0;
  // Toward 1 (show) or 0 (hide), over the show or hide time times the distance still to go, or at
  // once without tween. Send "uiShow" / "uiHide".
  virtual void show(bool tween = true) = 0;
  virtual void hide(bool tween = true) = 0;
  // hide when the layer is active, else show.
  virtual void toggle(bool tween = true) = 0;
};

// The pointer. Its art shows the custom tooltip frame when one is set, else "wait" while
// systemWait is on, else "on" while hover is on, else "off".
class ICursor : public virtual IUILayer {
 public:
  virtual bool hover() const = 0;
  // Setting false also drops a custom tooltip look.
  virtual void setHover(bool value) = 0;
  // The scripts' wait look; setting it sets systemWait to the same value.
  virtual bool wait() const = 0;
  virtual void setWait(bool value) = 0;
  // The system's wait look; it stays on while wait is on.
  virtual bool systemWait() const = 0;
  virtual void setSystemWait(bool value) = 0;
  virtual bool hasCustomTooltip() const = 0;
  virtual bool hasItemTooltip() const = 0;
  // The held item's id and title in the current language; "" when none.
  virtual std::string itemId() const = 0;
  virtual std::string itemTitle() const = 0;
  // Whether the pointer is drawn.
  virtual bool visible() const = 0;
  virtual void setVisible(bool value) = 0;
  // A frame label of the pointer art ("" for none); turns hover on.
  virtual void setTooltip(const std::string& frameLabel = "") = 0;
  virtual void loadItem(const std::string& itemId) = 0;
  virtual void loadDisplay(const std::string& itemId) = 0;
  virtual void setItemFrame(const std::string& frameLabel) = 0;
  virtual void clearItem() = 0;
};

// The inventory bar with its slots and page buttons.
class IInventory : public virtual IUILayer {
 public:
  virtual bool dynamicDisplay() const = 0;
  virtual void setDynamicDisplay(bool value) = 0;
  // Scripts run as branch processes when the pointer enters the inactive bar / leaves the bar;
  // an empty reference clears them.
  virtual void setMouseOver(const platform::XmlRef& script) = 0;
  virtual void setMouseOut(const platform::XmlRef& script) = 0;
  // A page number, "_blank" or an item id.
  virtual void scrollTo(const std::string& target) = 0;
};

// The dialogue-tree menu.
class ITreeMenu : public virtual IUILayer {
 public:
  // Opens the current room's tree of that id at the tier startTierId ("" or an unknown id: the
  // tier with key "r").
  virtual void load(const std::string& treeId, const std::string& startTierId = "") = 0;
  // Shows the topics of the tier with that key; without a loaded tree writes
  // "[TreeMenu] cannot populate menu without first loading a tree.".
  virtual void populate(const std::string& tierKey) = 0;
};

// The layer that holds the menu file's root.
class IGameMenu : public virtual IUILayer {
 public:
  // True when the menu file's root is the engine's menu; fixed when the layer is created. The
  // player interface's game operations work only while it is true.
  virtual bool allowMenuAccess() const = 0;
};

// Its enabled flag is the switch: on, every pointer press on the stage is examined, pointer
// input of the display root's children goes off, the pointer's systemWait goes on and the button
// shows; off undoes all four and hides it.
class ISkipButton : public virtual IUILayer {};

class ISubtitle : public virtual IUILayer {
 public:
  virtual void setDisplay(const model::Dialogue& dialogue) = 0;
  virtual void clearDisplay() = 0;
};

// The verb selector.
class IActionSelector : public virtual IUILayer {
 public:
  // The verb chosen on the static bar, -1 when none (always -1 for the dynamic disc).
  virtual int staticActionIndex() const = 0;
  // The action properties of the current target, an empty object when there is none.
  virtual utils::ObjectPtr actionTargetProps() const = 0;
  virtual void activate(IActionSelectable* target) = 0;
  virtual void deactivate() = 0;
};

// A full-display rectangle for fades, opaque from its creation, blocking pointer input while shown.
class ICurtain : public virtual IUILayer {
 public:
  // Stops a running fade where it is.
  virtual void stop() = 0;
  // Fades the opacity to value (limited to 0..1) in seconds x the distance still to go; at once
  // when already there or seconds is not above 0. -1 (the default) means the last show or hide
  // time. Ends with "uiTweenComplete".
  virtual void tweenTo(double value, double seconds = -1) = 0;
  // The present opacity as last set or reached.
  virtual double alpha() const = 0;
  virtual std::uint32_t fillColor() const = 0;
  virtual void setFillColor(std::uint32_t color) = 0;
};

}  // namespace vintrel::core
