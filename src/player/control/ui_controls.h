#pragma once
// The commands that drive the interface layers from scripts.
//
// `cursor` (in this order): `gameMouse` switches pointer input of the whole game screen, else
// `roomMouse` that of the room shown; `visible`; `item` ("" drops the held item, else holds that
// item); `itemFrame`; `wait`, else `hover`. Completes at once; a skip runs it again.
//
// `context`: `format`, `normalColor`, `highlightColor`; when `noun` or `verb` is not empty the
// line is rebuilt from both (an empty one taken from the line); `action` "clear" or "highlight".
// Completes at once; a skip runs it again.
//
// `menu`: `display` shows, hides or toggles the game menu; otherwise a true `resetSavedGames`
// deletes the settings record with its save-slot names. It never completes: its process stays on
// it until the process ends; a skip runs it again.
//
// `ui`: `unload` removes a layout; `load` ("id" or "id:depth", the depth the integer its second
// field begins with) adds one and, while its room display is still being built, waits for that
// display's "roomDisplayReady" before acting on it; else `target` names the layer ("_actions",
// "_cursor", "_inventory", "_menu", "_subtitle", "_tree", or a layout id). On the layer:
// `enabled`, `showSeconds` and `hideSeconds` (when numbers; "" is 0), then `display` with
// `tween`. It does not wait for a show or hide; stop, resume and skip do nothing (a skipped
// queued command does nothing at all). The progress is kept in the command, so a stored script
// runs its unload and load again every time.
//
// `inventory` (in this order): the inventory (`target`, "_current" or absent for the current one),
// then `add` (with `contentLimit`, `historyLimit`), `remove` ("*" empties), `removeEach`,
// `replace` ("removed:replacements:flag"), `mouseAction` "over"/"out" (the children become the
// bar's script), `dynamicDisplay`, `scrollTo`, `display` with `tween`. Completes at once; a skip
// runs it again.
//
// `keyboard` (in this order): `enabled` ("" is true), `addKeyScript` (the children, with
// `branch`), `removeKeyScript`, `disableKey`, `enableKey` ("*" every bound key). Completes at
// once; a skip runs it again.
#include <memory>
#include <string>

#include "platform/events.h"
#include "player/control/command.h"

namespace vintrel::core {
class IUILayer;
}

namespace vintrel::control {

// The command's children, copied into a new `script` element of their own document.
platform::XmlRef childrenAsScript(pugi::xml_node node);

// A command whose whole work is one pass over its attributes: the call runs it and completes
// (unless `_completes()` says otherwise), and a skip before or after the call runs it again.
class ReapplyingCommand : public ProcessCommand {
 protected:
  virtual void _apply() = 0;
  virtual bool _completes() const { return true; }
  void _run() override {
    _apply();
    if (_completes()) _complete();
  }
  void _skipBeforeCall() override { _apply(); }
  void _skipAfterCall() override { _apply(); }
};

class CursorControl final : public ReapplyingCommand {
 public:
  std::string toString() const override { return "[CursorControl]"; }

 protected:
  void _apply() override;
};

class ContextControl final : public ReapplyingCommand {
 public:
  std::string toString() const override { return "[ContextControl]"; }

 protected:
  void _apply() override;
};

class MenuControl final : public ReapplyingCommand {
 public:
  std::string toString() const override { return "[MenuControl]"; }

 protected:
  void _apply() override;
  bool _completes() const override { return false; }
};

class UIControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[UIControl]"; }
  void destroy() override;
  // Waiting for a layout's room display.
  bool waiting() const { return _ready.active(); }
  // The layer a target text names; null when none.
  core::IUILayer* layerOf(const std::string& target) const;

 protected:
  void _run() override;

 private:
  void _apply(core::IUILayer* layer);
  void _onReady();

  std::weak_ptr<core::IUILayer> _layout;
  platform::Subscription _ready;
};

class InventoryControl final : public ReapplyingCommand {
 public:
  std::string toString() const override { return "[InventoryControl]"; }

 protected:
  void _apply() override;
};

class KeyboardControl final : public ReapplyingCommand {
 public:
  std::string toString() const override { return "[KeyboardControl]"; }

 protected:
  void _apply() override;
};

}  // namespace vintrel::control
