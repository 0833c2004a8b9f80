/*
 * Builds the display root in two stages around one library load. load() fixes the size, puts up
 * the curtain and requests the files; onLibrariesLoaded() then slips the interface layers beneath
 * the curtain, registers them and announces readiness. Separately, the stage handlers and the
 * full-screen setting go through fit(), which scales the display from the same width and height.
 */
#include "player/core/least/least_display.h"

#include <cmath>

#include "platform/input_events.h"
#include "platform/stage.h"
#include "platform/trace.h"
#include "player/core/igame_library.h"
#include "player/core/igame_model.h"
#include "player/core/least/least_ui.h"
#include "player/events/display_event.h"
#include "player/fileio/igame_cache.h"
#include "player/registry.h"
#include "utils/display_util.h"

namespace vintrel::core {

using platform::Trace;

LeastGameDisplay::LeastGameDisplay() = default;

void LeastGameDisplay::load() {
  // The flag is not cleared again, so a second call does nothing, even after the first load has
  // finished.
  if (loading_) return;
  loading_ = true;
  Registry* reg = Registry::current();
  IGameModel* model = gameModel();
  // The model's size is taken only when both numbers are above 0; otherwise 1024 by 768 stays as a
  // pair.
  if (model && model->stageWidth() > 0 && model->stageHeight() > 0) {
    width_ = model->stageWidth();
    height_ = model->stageHeight();
  }

  // The curtain goes in before the load starts, so it already covers the display while files
  // arrive, and onLibrariesLoaded() needs it to place the layers.
  curtain_ = std::make_shared<LeastCurtain>(width_, height_);
  if (reg) reg->setCurtain(curtain_);
  addChild(curtain_);

  std::string list = model ? model->coreLibs() : "";
  // Puts a comma only between entries: core libraries "a.alb" give
  // "a.alb,lib/ui.alb,lib/menu.alb", and an empty core list starts directly with "lib/ui.alb".
  auto join = [&list](const std::string& more) {
    if (more.empty()) return;
    if (!list.empty()) list += ",";
    list += more;
  };
  join(UI_FILE);
  join(MENU_FILE);
  if (model && model->systemVoiceEnabled()) join(model->voiceLibs());
  loadList_ = list;

  IGameLibrary* library = gameLibrary();
  if (!library) {
    Trace::warning("[GameDisplay] there is no library service; not loaded: " + list);
    // On this path "displayReady" is sent before load() returns, so whoever waits for it must be
    // listening before calling load().
    onLibrariesLoaded();
    return;
  }
  loaderName_ = library->getUniqueLoaderName();
  // The handler holds only a weak reference, so a pending load does not keep the display alive;
  // the plain this is used only once that reference shows the display still exists.
  auto self = weak_from_this();
  loadListener_ = library->addLoadListener(loaderName_, IGameLibrary::COMPLETE, [this, self](platform::Event&) {
    if (self.expired()) return;
    onLibrariesLoaded();
  });
  library->load(loaderName_, list);
}

void LeastGameDisplay::onLibrariesLoaded() {
  // The id is 0 when no library service was found, and then there is nothing to remove.
  if (loadListener_) {
    if (IGameLibrary* library = gameLibrary()) library->removeLoadListener(loaderName_, IGameLibrary::COMPLETE, loadListener_);
    loadListener_ = 0;
  }
  Registry* reg = Registry::current();
  // Stacking from the bottom: layouts, inventory, tree menu, subtitle, context, verb selector,
  // skip button, menu, curtain, pointer.
  auto layouts = std::make_shared<LeastLayoutManager>();
  auto inventory = std::make_shared<LeastInventory>();
  auto treeMenu = std::make_shared<LeastTreeMenu>();
  auto subtitle = std::make_shared<LeastSubtitle>();
  auto context = std::make_shared<LeastContext>();
  auto selector = std::make_shared<LeastActionSelector>();
  selector->setScale(3);
  auto skip = std::make_shared<LeastSkipButton>();
  auto menu = std::make_shared<LeastGameMenu>();
  auto cursor = std::make_shared<LeastCursor>();
  // Each layer is inserted at the curtain's place and pushes it up by one. With the curtain at 0,
  // the eight layers take 0 to 7, the curtain ends at 8 and the pointer, added last, at 9.
  int at = getChildIndex(curtain_.get());
  if (at < 0) at = numChildren();
  for (platform::DisplayObjectPtr layer :
       std::initializer_list<platform::DisplayObjectPtr>{layouts, inventory, treeMenu, subtitle, context, selector, skip, menu})
    addChildAt(layer, at++);
  addChild(cursor);
  // The slots are filled before the event goes out, so its handlers can already reach the layers
  // through the registry.
  if (reg) {
    reg->setLayouts(layouts);
    reg->setInventory(inventory);
    reg->setTreeMenu(treeMenu);
    reg->setSubtitle(subtitle);
    reg->setContext(context);
    reg->setActionSelector(selector);
    reg->setSkip(skip);
    reg->setGameMenu(menu);
    reg->setCursor(cursor);
  }
  events::DisplayEvent e(events::DisplayEvent::DISPLAY_READY);
  dispatchEvent(e);
}

void LeastGameDisplay::setRoom(const std::string& roomId, const std::string&) {
  clearRoom();
  Trace::warning("[GameDisplay] room \"" + roomId + "\" cannot be shown: rooms cannot be shown yet.");
}

void LeastGameDisplay::clearRoom() {
  Registry* reg = Registry::current();
  if (reg && reg->room()) reg->setRoom(nullptr);
}

// The smaller ratio keeps the whole display visible. A 1920 by 1080 stage and a 1024 by 768
// display give min(1.875, 1.40625) = 1.40625, so a width of 1440 and a position of 240, 0. The
// scroll rectangle is in unscaled units and clips to the display's own size.
void LeastGameDisplay::fit() {
  platform::Stage* s = platform::DisplayObject::stage();
  if (!s || width_ <= 0 || height_ <= 0) return;
  double sw = s->stageWidth(), sh = s->stageHeight();
  double scale = std::min(sw / width_, sh / height_);
  setScale(scale);
  setPosition(std::round((sw - width_ * scale) / 2), std::round((sh - height_ * scale) / 2));
  setScrollRect(platform::Rect{0, 0, static_cast<double>(width_), static_cast<double>(height_)});
}

void LeastGameDisplay::setFullScreenMode(const std::string&) {
  // The centred mode, whatever is asked: the display fitted uniformly to the stage and centred.
  if (platform::Stage* s = platform::DisplayObject::stage()) {
    // fit() relies on both settings: the stage size must follow the window, and positions must
    // count from its top left corner.
    s->setAlign("TL");
    s->setScaleMode("noScale");
  }
  fit();
  if (fileio::IGameCache* c = gameCache()) c->setFullScreenMode("center");
}

// A value other than "best" or "medium" leaves the quality as it is.
void LeastGameDisplay::setGraphicsQuality(const std::string& quality) {
  platform::Stage* s = stage();
  if (!s) return;
  if (quality == "best") s->setQuality(platform::StageQuality::Best);
  else if (quality == "medium") s->setQuality(platform::StageQuality::Medium);
}

// Reaches only the children present now; layers added later keep their own setting.
void LeastGameDisplay::setMouseChildren(bool enabled) {
  for (const auto& child : children()) utils::DisplayUtil::setMouseEnabled(child.get(), enabled);
}

void LeastGameDisplay::_finit() {
  fileio::IGameCache* c = gameCache();
  setFullScreenMode(c ? c->fullScreenMode() : "center");
}

void LeastGameDisplay::_init() {
  platform::Stage* s = platform::DisplayObject::stage();
  if (!s) return;
  if (fileio::IGameCache* c = gameCache()) setGraphicsQuality(c->graphicsQuality());
  if (IGameModel* m = gameModel()) setSoundVolume(m->soundfxVolume());
  resizeListener_ = listenOn(*s, platform::StageEvent::RESIZE, [this](platform::Event&) { fit(); });
  // Only leaving full screen is recorded; entering it changes nothing here.
  fullScreenListener_ = listenOn(*s, platform::FullScreenEvent::FULL_SCREEN, [this](platform::Event& e) {
    auto* fe = e.as<platform::FullScreenEvent>();
    if (fe && !fe->fullScreen)
      if (fileio::IGameCache* c = gameCache()) c->setFullScreenMode("off");
  });
}

void LeastGameDisplay::_uninit() {
  if (platform::Stage* s = platform::DisplayObject::stage()) {
    s->removeEventListener(resizeListener_);
    s->removeEventListener(fullScreenListener_);
  }
  resizeListener_ = fullScreenListener_ = 0;
}

}  // namespace vintrel::core
