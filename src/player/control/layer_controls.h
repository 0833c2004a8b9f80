#pragma once
// The layer commands.
//
// `layer`: `target` names a room and a layer ("room:layer"; "" or "_current" for the current
// room; both created when missing). With redraw off it applies `state` ("next", "prev" or a state
// id), which it first takes out of its element, so a stored script steps only on its first run;
// then `visible`, `omit` and `render` in the order they stand on the element; then redraw comes
// back and, unless `update` is false, the layer sends "updateDisplay". A skipped `layer` still
// applies its changes.
//
// `layerState`: `target` "room:layer:state" (each created when missing); with redraw off every
// attribute that names one of the 41 editable state properties writes its converted value into
// that state; then as `layer`. Skipped, it applies nothing.
//
// `layerSprite`: acts on the layer display `target` of the room on screen (none: it completes at
// once). With `waitForBreak` it first takes that attribute out of its element and waits for
// "vintrelAnimBreak" on the layer, then runs again. It applies, each when present and in this
// order, `floatBehind`, `invertTurn`, `to` ("point:x,y", "position:id", "layer:id"),
// `frameOffset`, `visible`, `register` (records the display into the state), `imageMethod` (one
// of play, stop, gotoAndPlay, gotoAndStop, nextFrame, prevFrame, with a frame number or a label),
// `animFrame` with `turnView`. With `animFrame` and `waitForComplete` it completes when the layer
// (a clip inside it) sends "vintrelAnimComplete". Skipping does nothing; the layer display is
// held weakly, so a room that goes ends nothing but the wait.
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/events.h"
#include "player/control/command.h"

namespace vintrel::core {
class IRoomLayerDisplay;
}

namespace vintrel::control {

class LayerControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[LayerControl]"; }

 protected:
  void _run() override;
  void _skipBeforeCall() override { _apply(); }

 private:
  void _apply();
};

class LayerStateControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[LayerStateControl]"; }
  // The property names the command writes (the state's properties but mapTurnTo, framePrefix and
  // diaRestState).
  static bool isEditable(std::string_view property);

 protected:
  void _run() override;
};

class LayerSpriteControl final : public ProcessCommand {
 public:
  std::string toString() const override { return "[LayerSpriteControl]"; }
  void destroy() override;

  // Calls one of the clip operations that `imageMethod` may name; false for another name.
  static bool callImageMethod(platform::DisplayObject& image, const std::string& method, const std::string& argument);

 protected:
  void _run() override;

 private:
  void _apply();
  void _moveTo(core::IRoomLayerDisplay& layer, const std::string& to);

  std::weak_ptr<platform::DisplayObject> _layer;
  platform::Subscription _wait;
};

}  // namespace vintrel::control
