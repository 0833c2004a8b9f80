/*
 * Applies layer elements to the room model or to the layer display on screen. The first two
 * commands work on the model: they resolve their target, write through one shared helper that
 * holds redraw back, and complete in the same call. The third works on the display and may end
 * later: its _apply() either completes or returns with a subscription in _wait. A break wait leads
 * back into _apply(), while a completion wait ends the command. destroy() drops whichever wait is
 * held, so no event resumes the command afterwards.
 */
#include "player/control/layer_controls.h"

#include <cmath>
#include <vector>

#include "events/vintrel_event.h"
#include "platform/movie_clip.h"
#include "platform/trace.h"
#include "player/control/targeting.h"
#include "player/core/iroom_display.h"
#include "player/model/position.h"
#include "player/model/room.h"
#include "player/model/room_layer.h"
#include "player/model/room_layer_state.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::splitAt;
using utils::XmlUtil;

namespace {

// Redraw off while the writes happen; back as it was, then one notice unless `update` is false.
template <class F>
void withoutRedraw(pugi::xml_node node, const std::shared_ptr<model::RoomLayer>& layer, F&& writes) {
  // The former value is kept because redraw may already be off here; writing true back would
  // switch it on for such a layer.
  const bool saved = layer->redrawEnabled;
  layer->redrawEnabled = false;
  writes();
  layer->redrawEnabled = saved;
  if (XmlUtil::readFlag(node, "update", true)) layer->update();
}

}  // namespace

// ------------------------------------------------------------------ layer

void LayerControl::_run() {
  // Completion stays out of _apply() because the skip path calls _apply() too.
  _apply();
  _complete();
}

void LayerControl::_apply() {
  pugi::xml_node node = sourceNode();
  if (!node) return;
  // The 2 asks for a room part and a layer part, which the next line reads as target[0] and
  // target[1].
  std::vector<std::string> target = Targeting::parseTargetList(XmlUtil::attributeText(node, "target"), ":", 2);
  std::shared_ptr<model::RoomLayer> layer = Targeting::getLayer(target[1], Targeting::getRoom(target[0]));
  if (!layer) return;
  withoutRedraw(node, layer, [&] {
    if (auto state = XmlUtil::attribute(node, "state")) {
      // Taken out first: an element that runs again applies no state.
      const std::string value(*state);
      node.remove_attribute("state");
      if (value == "next") layer->nextState();
      else if (value == "prev") layer->prevState();
      else layer->setState(value);
    }
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view name = a.name();
      if (name == "visible") layer->setVisible(XmlUtil::parseBoolean(a.value(), true));
      else if (name == "omit") layer->setOmit(XmlUtil::parseBoolean(a.value(), false));
      else if (name == "render") layer->setRender(XmlUtil::parseBoolean(a.value(), true));
    }
  });
}

// ------------------------------------------------------------------ layerState

bool LayerStateControl::isEditable(std::string_view property) {
  // These three are refused by name before the lookup. Any other name has to be known to
  // findProperty(), which is how _run() passes over attributes that are not state properties.
  if (property == "mapTurnTo" || property == "framePrefix" || property == "diaRestState") return false;
  return model::RoomLayerState::findProperty(property) != nullptr;
}

void LayerStateControl::_run() {
  pugi::xml_node node = sourceNode();
  if (node) {
    std::vector<std::string> target = Targeting::parseTargetList(XmlUtil::attributeText(node, "target"), ":", 3);
    std::shared_ptr<model::RoomLayer> layer = Targeting::getLayer(target[1], Targeting::getRoom(target[0]));
    std::shared_ptr<model::RoomLayerState> state = layer ? Targeting::getLayerState(target[2], layer) : nullptr;
    if (state)
      withoutRedraw(node, layer, [&] {
        for (pugi::xml_attribute a : node.attributes())
          if (isEditable(a.name())) state->setProperty(a.name(), a.value());
      });
  }
  // Stands outside the checks, so a missing element, layer or state still completes the command
  // instead of stalling it.
  _complete();
}

// ------------------------------------------------------------------ layerSprite

bool LayerSpriteControl::callImageMethod(platform::DisplayObject& image, const std::string& method,
                                         const std::string& argument) {
  // Only a movie clip has a timeline to drive; another kind of display object gives false, the
  // same answer as an unknown method name.
  auto* clip = dynamic_cast<platform::MovieClip*>(&image);
  if (!clip) return false;
  const double frame = utils::readLeadingInt(argument);
  // A frame number must be the whole argument: "12" reads as 12 and prints back as "12", so it is
  // a frame, while "12b" also reads as 12 but differs, so it is passed on as a label. The NaN test
  // comes first because NaN must not be cast to an integer.
  const bool byFrame = !std::isnan(frame) && std::to_string(static_cast<long long>(frame)) == utils::trim(argument);
  if (method == "play") clip->play();
  else if (method == "stop") clip->stop();
  else if (method == "nextFrame") clip->nextFrame();
  else if (method == "prevFrame") clip->prevFrame();
  else if (method == "gotoAndPlay") byFrame ? clip->gotoAndPlay(static_cast<int>(frame)) : clip->gotoAndPlay(argument);
  else if (method == "gotoAndStop") byFrame ? clip->gotoAndStop(static_cast<int>(frame)) : clip->gotoAndStop(argument);
  else return false;
  return true;
}

void LayerSpriteControl::_run() { _apply(); }

void LayerSpriteControl::_apply() {
  pugi::xml_node node = sourceNode();
  core::IRoomLayerDisplay* layer = node ? getRoomLayer(std::string(XmlUtil::attributeText(node, "target"))) : nullptr;
  if (!layer) {
    _complete();
    return;
  }
  std::shared_ptr<platform::DisplayObject> display = layer->displayObject().shared();
  _layer = display;
  std::weak_ptr<platform::EventDispatcher> self = weak_from_this();

  if (XmlUtil::readFlag(node, "waitForBreak", false)) {
    // Removed before waiting, because the handler calls _apply() again and would otherwise end up
    // in this branch once more.
    node.remove_attribute("waitForBreak");
    _wait = display->subscribe(events::VintrelEvent::ANIMATION_BREAK, [this, self](platform::Event&) {
      if (self.expired()) return;
      // Cleared before _apply(), which may store a new subscription in _wait for the completion
      // event; clearing it afterwards would drop that one.
      _wait.reset();
      _apply();
    });
    return;
  }

  auto value = [&](const char* name) { return XmlUtil::attribute(node, name); };
  if (auto v = value("floatBehind")) layer->setFloatBehind(std::string(*v));
  if (auto v = value("invertTurn")) layer->setInvertTurn(XmlUtil::parseBoolean(*v, false));
  if (auto v = value("to")) _moveTo(*layer, std::string(*v));
  if (auto v = value("frameOffset")) {
    const double offset = utils::readLeadingInt(*v);
    // Text without a leading number leaves the present offset alone.
    if (!std::isnan(offset)) layer->setFrameOffset(utils::toInt32(offset));
  }
  if (auto v = value("visible")) layer->setVisible(XmlUtil::parseBoolean(*v, true));
  if (auto v = value("register"); v && XmlUtil::parseBoolean(*v, false)) layer->cacheDisplay();
  if (auto v = value("imageMethod")) {
    std::vector<std::string> parts = splitAt(*v, ':');
    // Only the first item after the colon counts: "gotoAndPlay:12,3" gives the method
    // "gotoAndPlay" and the argument "12". Without a colon the argument is empty.
    const std::string argument = parts.size() > 1 ? splitAt(parts[1], ',').front() : std::string();
    if (std::shared_ptr<platform::MovieClip> image = layer->image()) {
      if (!callImageMethod(*image, parts[0], argument))
        platform::Trace::debug(toString() + " \"" + parts[0] + "\" is not a clip operation; nothing is called.");
    }
  }
  bool waits = false;
  if (auto v = value("animFrame")) {
    const double view = utils::readLeadingInt(XmlUtil::attributeText(node, "turnView"));
    // A missing or unreadable turnView is passed as -1.
    layer->setImageFrame(std::string(*v), std::isnan(view) ? -1 : utils::toInt32(view));
    waits = XmlUtil::readFlag(node, "waitForComplete", false);
  }
  // The local display pointer keeps the object alive here, so _layer is expired only if destroy()
  // reset it during the calls above.
  if (!waits || _layer.expired()) {
    _complete();
    return;
  }
  _wait = display->subscribe(events::VintrelEvent::ANIMATION_COMPLETE, [this, self](platform::Event&) {
    if (self.expired()) return;
    _wait.reset();
    _complete();
  });
}

void LayerSpriteControl::_moveTo(core::IRoomLayerDisplay& layer, const std::string& to) {
  std::vector<std::string> parts = splitAt(to, ':');
  if (parts.size() < 2) return;
  // Starts from the present position, so a coordinate that is not given stays: "point:120" sets x
  // to 120 and keeps y.
  platform::Point point = layer.position();
  const std::string& kind = parts[0];
  if (kind == "point") {
    std::vector<std::string> xy = splitAt(parts[1], ',');
    const double x = utils::readLeadingInt(xy[0]);
    const double y = xy.size() > 1 ? utils::readLeadingInt(xy[1]) : NAN;
    if (!std::isnan(x)) point.x = x;
    if (!std::isnan(y)) point.y = y;
  } else if (kind == "position" || kind == "layer") {
    std::shared_ptr<model::Room> room = Targeting::getRoom("");
    if (!room) return;
    if (kind == "position") {
      std::shared_ptr<model::Position> position = room->getPosition(parts[1]);
      if (!position) return;
      point = position->point();
    } else {
      // Asked before getLayer(), so an id the room does not know moves nothing.
      if (!room->hasLayer(parts[1])) return;
      point = room->getLayer(parts[1])->mapPoint();
    }
  } else {
    // An unknown kind leaves before setPosition() is reached.
    return;
  }
  layer.setPosition(point);
}

void LayerSpriteControl::destroy() {
  // The wait goes first, so no layer event can call back while the base class tears down.
  _wait.reset();
  _layer.reset();
  ProcessCommand::destroy();
}

}  // namespace vintrel::control
