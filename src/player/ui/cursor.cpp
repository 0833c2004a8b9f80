/*
 * Turns pointer events, hover and wait switches and the held item into one picture at the
 * pointer's place. The switches store their value and end in _redraw(), which picks the art's
 * frame and then lets _itemLook() decide between art and clip. loadItem() and loadDisplay() both
 * drop the old item through clearItem() before taking a new one. The item's model and its clip are
 * separate state: the touch inventory sets the model alone, so code that needs the clip must test
 * for it.
 */
#include "player/ui/cursor.h"

#include <algorithm>

#include "platform/input_events.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/icontext.h"
#include "player/core/igame_display.h"
#include "player/core/igame_library.h"
#include "player/model/game_model.h"
#include "player/model/inventory_collection.h"
#include "player/model/inventory_item.h"
#include "player/system/system_params.h"
#include "utils/display_util.h"

namespace vintrel::ui {

using platform::MouseEvent;

namespace {

// A clip goes to a label only when it has it; it stops either way.
void gotoLabel(platform::MovieClip& clip, const std::string& label) {
  if (!label.empty() && clip.frameOf(label) > 0) clip.gotoAndStop(label);
  else clip.stop();
}

// Multipliers come first, then offsets: a channel of 200 is shown as 100, while alpha is
// unchanged.
const platform::ColorTransform& waitLook() {
  static const platform::ColorTransform grey{0.5, 0.5, 0.5, 1, 0, 0, 0, 0};
  return grey;
}

}  // namespace

Cursor::Cursor(std::shared_ptr<platform::MovieClip> art)
    : UILayer(art ? std::static_pointer_cast<platform::Sprite>(art) : platform::MovieClip::create()) {
  // The static cast relies on the base keeping the sprite it was given; both arms of the
  // initializer pass a MovieClip.
  _art = std::static_pointer_cast<platform::MovieClip>(_display);
  setMouseEnabled(false);
  setMouseChildren(false);
  setCacheAsBitmap(true);
  _tweenType = UITweenType::ALPHA;
  _art->setPosition(0, 0);
  _redraw();
}

Cursor::~Cursor() = default;

void Cursor::_finit() {
  platform::Stage* s = platform::DisplayObject::stage();
  if (!s) return;
  s->setCursorVisible(false);
  const platform::Point p = s->pointer();
  _follow(p.x, p.y);
  // Every pointer event moves the layer: the capture listener sees those aimed below the stage,
  // the other those aimed at the stage itself.
  for (const char* type : {MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP}) {
    platform::ListenerOptions capture;
    capture.useCapture = true;
    // The callback holds a bare this, so the listener names a weak owner. weak_from_this() needs a
    // shared_ptr that already owns the layer, which a constructor does not have yet.
    capture.owner = weak_from_this();
    capture.hasOwner = true;
    s->addEventListener(type, [this](platform::Event& e) {
      if (auto* m = e.as<MouseEvent>()) _follow(m->stageX, m->stageY);
    }, capture);
    listenOn(*s, type, [this](platform::Event& e) {
      auto* m = e.as<MouseEvent>();
      // Events aimed deeper also bubble up to the stage, and the capture listener has handled
      // those already; the phase test avoids following them twice.
      if (m && e.eventPhase() == platform::EventPhase::AtTarget) _follow(m->stageX, m->stageY);
    });
  }
  hide(false);
  show();
}

// Converts to the parent's coordinates before clamping. With a design width of 1024, an x of 1100
// becomes 1024 and one of -5 becomes 0. Without a game display both sizes stay 0 and nothing is
// clamped.
void Cursor::_follow(double stageX, double stageY) {
  platform::DisplayObjectContainer* p = parent();
  platform::Point local = p ? p->globalToLocal({stageX, stageY}) : platform::Point{stageX, stageY};
  double w = 0, h = 0;
  if (core::IGameDisplay* root = gameDisplay()) {
    w = root->displayWidth();
    h = root->displayHeight();
  }
  if (w > 0) local.x = std::clamp(local.x, 0.0, w);
  if (h > 0) local.y = std::clamp(local.y, 0.0, h);
  if (local.x != x() || local.y != y()) platform::DisplayObject::setPosition(local.x, local.y);
}

// Ending the hover also drops the custom frame; starting it keeps the frame, which setTooltip()
// relies on when it stores the label first.
void Cursor::setHover(bool value) {
  _hover = value;
  if (!value) _tooltipFrame.clear();
  _redraw();
}

void Cursor::setWait(bool value) {
  // Stored before the call because setSystemWait() combines it with its argument. So
  // setSystemWait(false) cannot end the wait while _wait is true, but setWait(false) also ends one
  // begun by setSystemWait(true).
  _wait = value;
  setSystemWait(value);
}

void Cursor::setSystemWait(bool value) {
  const bool next = value || _wait;
  if (next == _systemWait) return;
  _systemWait = next;
  _redraw();
}

std::string Cursor::itemId() const { return _itemModel ? _itemModel->id() : ""; }

std::string Cursor::itemTitle() const { return _itemModel ? _itemModel->title() : ""; }

void Cursor::setTooltip(const std::string& frameLabel) {
  _tooltipFrame = frameLabel;
  setHover(true);
}

// The art's frame is chosen even while a held clip hides it, because clearItem() only makes the
// art visible again and does not redraw.
void Cursor::_redraw() {
  const std::string label = !_tooltipFrame.empty() ? _tooltipFrame
                            : _systemWait          ? "wait"
                            : _hover               ? "on"
                                                   : "off";
  gotoLabel(*_art, label);
  if (_itemModel && _itemDisplay) _itemLook();
  else _art->setVisible(true);
}

void Cursor::_itemLook() {
  const bool shown = _tooltipFrame.empty();
  const bool over = _hover && shown;
  platform::ColorTransform look;
  if (!_itemModel->hoverFrameLabel().empty()) {
    if (auto* clip = dynamic_cast<platform::MovieClip*>(_itemDisplay.get()))
      gotoLabel(*clip, _hover ? _itemModel->hoverFrameLabel() : _itemModel->frameLabel());
  } else {
    std::string style;
    std::uint32_t color = 0;
    if (model::GameModel* game = model::GameModel::getInstance())
      if (auto inventory = game->currentInventoryModel()) {
        style = inventory->hoverStyle();
        color = inventory->hoverColor();
      }
    // With the colour 0xFF8000 a green channel of 100 becomes 50 + 128 = 178. Off the target the
    // look stays neutral, which removes the tint.
    if (style == CursorHoverStyle::TINT) {
      if (over)
        look = {0.5, 0.5, 0.5, 1, static_cast<double>((color >> 16) & 0xFF), static_cast<double>((color >> 8) & 0xFF),
                static_cast<double>(color & 0xFF), 0};
    } else {
      std::vector<platform::Filter> filters;
      if (over) {
        platform::GlowFilter glow;
        glow.color = color & 0xFFFFFF;
        glow.alpha = 1;
        glow.blurX = glow.blurY = 5;
        glow.strength = 10;
        glow.quality = 1;
        filters.emplace_back(glow);
      }
      // An empty list takes the glow away; comparing first leaves the clip untouched when nothing
      // changed.
      if (filters != _itemDisplay->filters()) _itemDisplay->setFilters(std::move(filters));
    }
  }
  _itemDisplay->setVisible(shown);
  // The wait look replaces the tint instead of adding to it, whereas a glow set above stays.
  _itemDisplay->setColorTransform(_systemWait ? waitLook() : look);
  _art->setVisible(!shown);
}

void Cursor::_onDisplayAttached() {
  // The held clip stays above the art.
  if (_itemDisplay && _itemDisplay->parent() == this) addChild(_itemDisplay);
}

// An unknown item, an empty asset and a failed lookup all end in the same warning. The members are
// set only after success, so a failure leaves the cleared state.
bool Cursor::_takeClip(const std::shared_ptr<model::InventoryItem>& item, const std::string& itemId) {
  platform::DisplayObjectPtr clip;
  if (core::IGameLibrary* library = gameLibrary(); library && item && !item->asset().empty())
    clip = library->getClipByAddress(item->asset());
  if (!clip) {
    platform::Trace::warning(toString() + "could not load item \"" + itemId + "\".");
    return false;
  }
  _itemModel = item;
  _itemDisplay = clip;
  if (auto* movie = dynamic_cast<platform::MovieClip*>(clip.get())) movie->gotoAndStop(1);
  addChild(clip);
  _art->setVisible(false);
  return true;
}

void Cursor::loadItem(const std::string& itemId) {
  clearItem();
  model::GameModel* game = model::GameModel::getInstance();
  std::shared_ptr<model::InventoryItem> item = game ? game->getItem(itemId) : nullptr;
  if (system::SystemParams::inventoryTouchEnabled) {
    if (!item) return;
    _itemModel = item;
    // Spares the item from the release that ends the picking press; _onRelease() uses the flag up
    // once.
    _touchItemWasSelected = true;
    _listenForRelease();
    _refreshContext();
    return;
  }
  if (!_takeClip(item, itemId)) return;
  _listenForRelease();
  _redraw();
}

// Unlike loadItem() it adds no release listener, so releases do not drop this item, and it takes a
// clip even with the touch inventory.
void Cursor::loadDisplay(const std::string& itemId) {
  clearItem();
  model::GameModel* game = model::GameModel::getInstance();
  if (_takeClip(game ? game->getItem(itemId) : nullptr, itemId)) _redraw();
}

void Cursor::setItemFrame(const std::string& frameLabel) {
  if (auto* clip = dynamic_cast<platform::MovieClip*>(_itemDisplay.get())) gotoLabel(*clip, frameLabel);
}

// Also runs with nothing held. The clip gives up its colour and filters before it is let go, and
// the context line is refreshed last, when the model is already gone.
void Cursor::clearItem() {
  if (_releaseListener) {
    if (platform::Stage* s = stage()) s->removeEventListener(_releaseListener);
    _releaseListener = 0;
  }
  _clickTimer.stop();
  _touchItemWasSelected = false;
  if (_itemDisplay) {
    if (auto* p = _itemDisplay->parent()) p->removeChild(_itemDisplay.get());
    utils::DisplayUtil::stopAllClips(_itemDisplay.get());
    _itemDisplay->setColorTransform({});
    _itemDisplay->setFilters({});
  }
  _art->setVisible(true);
  _itemDisplay.reset();
  _itemModel.reset();
  _refreshContext();
}

void Cursor::_listenForRelease() {
  platform::Stage* s = stage();
  if (!s || _releaseListener) return;
  _releaseListener = listenOn(*s, MouseEvent::MOUSE_UP, [this](platform::Event& e) { _onRelease(e); });
}

// Releases at 0 and 250 ms drop the item; at 0 and 400 ms the second merely opens a new window.
// The timer's callback is empty because only running() matters. The dropping release of a pair is
// stopped from propagating further.
void Cursor::_onRelease(platform::Event& e) {
  const bool picking = _touchItemWasSelected;
  _touchItemWasSelected = false;
  if (system::SystemParams::inventoryTouchEnabled && !picking) {
    clearItem();
  } else if (!_clickTimer.running()) {
    _clickTimer.start([] {});
  } else {
    e.stopPropagation();
    _clickTimer.stop();
    clearItem();
  }
}

void Cursor::_refreshContext() {
  if (core::IContext* context = uiContext()) context->refresh();
}

void Cursor::destroy() {
  _clickTimer.stop();
  // Before the base is destroyed, since clearing still uses the stage, the art and the clip.
  clearItem();
  UILayer::destroy();
}

}  // namespace vintrel::ui
