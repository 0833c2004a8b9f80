/*
 * Moves layers or changes their display properties over time with players from the tween core.
 * Without a duration above zero, both commands write the goals at once and complete. A waiting
 * command keeps its player in _player and completes from onComplete; otherwise it completes right
 * after the start. One command tweens a single fraction of its own and derives every position from
 * its stored moves, while the other lets the player write the display itself. A player may end
 * inside the call that creates it, so the flags are set before that call and checked after it.
 */
#include "player/control/layer_tween_controls.h"

#include <cmath>
#include <optional>

#include "player/control/tween_attributes.h"
#include "player/core/iroom_display.h"
#include "player/tween/tween_core.h"
#include "player/tween/tween_player.h"
#include "utils/convert.h"
#include "utils/xml_util.h"

namespace vintrel::control {

using utils::splitAt;
using utils::XmlUtil;
using namespace tween_attributes;

namespace {

void setProperty(platform::DisplayObject& object, const std::string& name, double value) {
  // Infinite and NaN values are dropped here, so the object keeps its present value.
  if (!std::isfinite(value)) return;
  if (name == "x") object.setX(value);
  else if (name == "y") object.setY(value);
  else if (name == "alpha") object.setAlpha(value);
  else if (name == "scaleX") object.setScaleX(value);
  else if (name == "scaleY") object.setScaleY(value);
  else if (name == "rotation") object.setRotation(value);
}

}  // namespace

// ------------------------------------------------------------------ layerTween

void LayerTweenControl::setTweenPercent(double p) {
  // Positions are worked out from the stored start, not from the last step, so rounding does not
  // build up: start 100 and goal 300 at p 0.25 give 150. A layer that is gone is skipped.
  _percent = p;
  for (const Move& move : _moves)
    if (auto layer = move.layer.lock())
      layer->setPosition(move.start.x + (move.goal.x - move.start.x) * p, move.start.y + (move.goal.y - move.start.y) * p);
}

// Collects a start and a goal per layer without moving anything, so the run and skip paths can
// share it. False means there is nothing to move.
bool LayerTweenControl::_plan() {
  _moves.clear();
  pugi::xml_node node = sourceNode();
  core::IRoomDisplay* room = node ? gameRoom() : nullptr;
  if (!room) return false;
  std::vector<core::IRoomLayerDisplay*> layers;
  if (auto targets = XmlUtil::attribute(node, "targets"))
    for (std::string_view id : splitAt(*targets, ','))
      if (core::IRoomLayerDisplay* layer = room->getLayer(std::string(id))) layers.push_back(layer);
  if (layers.empty()) return false;

  if (auto to = XmlUtil::attribute(node, "to")) {
    platform::Rect corner;
    bool first = true;
    for (core::IRoomLayerDisplay* layer : layers) {
      platform::DisplayObject& object = layer->displayObject();
      platform::Rect r = layer->getRect(object.parent() ? object.parent() : &object);
      // Keeps the smallest x and the smallest y, which may come from different layers: rects at
      // (40,60) and (90,20) give the corner (40,20).
      if (first) corner = r;
      else corner = {std::min(corner.x, r.x), std::min(corner.y, r.y), 0, 0};
      first = false;
    }
    platform::Point scroll;
    if (core::IRoomScroll* s = room->scroll()) scroll = {static_cast<double>(s->scrollX()), static_cast<double>(s->scrollY())};
    auto [x, y] = readPair(*to);
    for (core::IRoomLayerDisplay* layer : layers) {
      platform::Point p = layer->position();
      platform::Point goal = p;
      // All layers get the same shift, so their spacing is kept. With corner x 40, scroll x 10 and
      // a `to` x of 100 the shift is 70, and a layer at 55 goes to 125. An axis left out of `to`
      // does not move.
      if (x) goal.x = p.x + (*x + scroll.x - corner.x);
      if (y) goal.y = p.y + (*y + scroll.y - corner.y);
      _moves.push_back({layer->displayObject().shared(), p, goal});
    }
  }
  // With both `to` and `by`, a layer has two moves from the same start; setTweenPercent() writes
  // them in order, so the one from `by` stands.
  if (auto by = XmlUtil::attribute(node, "by")) {
    auto [x, y] = readPair(*by);
    for (core::IRoomLayerDisplay* layer : layers) {
      platform::Point p = layer->position();
      _moves.push_back({layer->displayObject().shared(), p, {p.x + x.value_or(0), p.y + y.value_or(0)}});
    }
  }
  return !_moves.empty();
}

void LayerTweenControl::_run() {
  if (!_plan()) {
    _complete();
    return;
  }
  pugi::xml_node node = sourceNode();
  const double seconds = readSeconds(node);
  // Written as a negation so that NaN also takes this branch.
  if (!(seconds > 0)) {
    setTweenPercent(1);
    _moves.clear();
    _complete();
    return;
  }
  // Set before the tween is made, because onComplete may run inside getTween() and _finish() reads
  // this flag.
  _waiting = readWait(node);
  tween::TweenParams params;
  std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
  params.property(
      "tweenPercent", [this] { return _percent; }, [this](double v) { setTweenPercent(v); });
  params.to("tweenPercent", 1);
  applyEase(params, node);
  params.onComplete = [this, self] {
    if (self.expired()) return;
    _finish();
  };
  // The tween outlives a command that does not wait: it keeps the command until it ends.
  const bool wait = _waiting;
  if (!wait) {
    _keepAlive = shared_from_this();
    _runningOn = true;
  }
  std::shared_ptr<tween::TweenPlayer> player = tween::TweenCore::getTween(shared_from_this(), seconds, std::move(params));
  if (!player) {
    // A back end without players: the layers go to their goals at once.
    setTweenPercent(1);
    _release();
    _complete();
    return;
  }
  // A tween that ended inside the call has released everything already.
  if (_waiting || _runningOn) _player = std::move(player);
  // Tests the copy taken before the call: a waiting tween that already ended has cleared _waiting
  // and completed through _finish(), and must not complete a second time.
  if (!wait) _complete();
}

void LayerTweenControl::_finish() {
  // Read before _release() clears it. A command that did not wait has completed in _run(), so here
  // it only lets go.
  const bool waited = _waiting;
  _release();
  if (waited) _complete();
}

void LayerTweenControl::_release() {
  _waiting = false;
  _runningOn = false;
  _player.reset();
  _moves.clear();
  // Last, since this may be the reference that kept a command alive while its tween ran on.
  _keepAlive.reset();
}

void LayerTweenControl::_skipBeforeCall() {
  if (_plan()) setTweenPercent(1);
  _moves.clear();
  _complete();
}

void LayerTweenControl::_skipAfterCall() {
  if (_waiting && _player) {
    // onComplete resets _player, so this copy keeps the player alive until skip() returns.
    std::shared_ptr<tween::TweenPlayer> player = _player;
    player->skip();
  }
}

void LayerTweenControl::stop() {
  if (_waiting && _player) _player->pause();
}

void LayerTweenControl::resume() {
  if (_waiting && _player) _player->resume();
}

void LayerTweenControl::destroy() {
  // A tween that runs on after the command completed is not the process's to end.
  if (_runningOn) {
    ProcessCommand::destroy();
    return;
  }
  // Reached when no tween is running on after completion, so a player still held belongs to a
  // waiting command and ends with it.
  if (_player) _player->destroy();
  _release();
  ProcessCommand::destroy();
}

// ------------------------------------------------------------------ layerBlend

bool LayerBlendControl::isBlendProperty(std::string_view name) {
  return name == "x" || name == "y" || name == "alpha" || name == "scaleX" || name == "scaleY" || name == "rotation";
}

std::vector<std::pair<std::string, double>> LayerBlendControl::parsePairs(std::string_view list) {
  std::vector<std::pair<std::string, double>> out;
  for (std::string_view pair : splitAt(list, ',')) {
    std::size_t colon = pair.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = pair.substr(0, colon);
    if (!isBlendProperty(name)) continue;
    const double value = utils::readLeadingFloat(pair.substr(colon + 1));
    if (std::isnan(value)) continue;
    // A repeated name keeps its first place but takes the last value: "x:10,alpha:0.5,x:20" gives
    // x 20, then alpha 0.5.
    bool replaced = false;
    for (auto& entry : out)
      if (entry.first == name) {
        entry.second = value;
        replaced = true;
      }
    if (!replaced) out.emplace_back(std::string(name), value);
  }
  return out;
}

void LayerBlendControl::_run() { _apply(false); }

void LayerBlendControl::_skipBeforeCall() { _apply(true); }

void LayerBlendControl::_apply(bool atOnce) {
  pugi::xml_node node = sourceNode();
  core::IRoomLayerDisplay* layer = node ? getRoomLayer(std::string(XmlUtil::attributeText(node, "target"))) : nullptr;
  if (!layer) {
    _complete();
    return;
  }
  std::shared_ptr<platform::DisplayObject> display = layer->displayObject().shared();
  // Start values are written before any tween is made and also when there is no `to`, so an
  // element with `at` alone simply sets properties.
  if (auto at = XmlUtil::attribute(node, "at"))
    for (const auto& [name, value] : parsePairs(*at)) setProperty(*display, name, value);
  auto to = XmlUtil::attribute(node, "to");
  if (!to) {
    _complete();
    return;
  }
  std::vector<std::pair<std::string, double>> goals = parsePairs(*to);
  // A skip counts as zero seconds, which sends it through the branch that writes the goals
  // directly.
  const double seconds = atOnce ? 0 : readSeconds(node);
  if (!(seconds > 0)) {
    for (const auto& [name, value] : goals) setProperty(*display, name, value);
    _complete();
    return;
  }
  tween::TweenParams params;
  for (const auto& [name, value] : goals) params.to(name, value);
  applyEase(params, node);
  if (!readWait(node)) {
    // No reference to this player is kept here, so it is told to destroy itself.
    params.autoDestroy = true;
    tween::TweenCore::getTween(display, seconds, std::move(params));
    _complete();
    return;
  }
  _waiting = true;
  std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
  params.onComplete = [this, self] {
    // destroy() clears _waiting, so a late call from the player does not complete the command.
    if (self.expired() || !_waiting) return;
    _waiting = false;
    _player.reset();
    _complete();
  };
  std::shared_ptr<tween::TweenPlayer> player = tween::TweenCore::getTween(display, seconds, std::move(params));
  // If the tween ended during getTween(), onComplete has cleared _waiting, and storing the player
  // would keep a finished one.
  if (_waiting) _player = std::move(player);
}

void LayerBlendControl::_skipAfterCall() {
  if (_waiting && _player) {
    // Held locally for the same reason as in the other command: onComplete resets _player.
    std::shared_ptr<tween::TweenPlayer> player = _player;
    player->skip();
  }
}

void LayerBlendControl::stop() {
  if (_waiting && _player) _player->pause();
}

void LayerBlendControl::resume() {
  if (_waiting && _player) _player->resume();
}

void LayerBlendControl::destroy() {
  if (_player) _player->destroy();
  _player.reset();
  _waiting = false;
  ProcessCommand::destroy();
}

}  // namespace vintrel::control
