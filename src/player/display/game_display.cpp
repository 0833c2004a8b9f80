/*
 * Builds the game screen once and then swaps rooms in and out at its bottom. load() asks the
 * library service for one combined list, whose completion leads through _onLibrariesLoaded() to
 * _buildUI(). The build, setRoom() and clearRoom() share the registry's slots with the other
 * services, so a slot is filled before its display is added. _init() and _uninit() pair the stage
 * and model listeners, and screen mode and resizes both end in _fit().
 */
#include "player/display/game_display.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "events/vintrel_event.h"
#include "menu/game_menu.h"
#include "platform/input_events.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"
#include "player/core/igame_library.h"
#include "player/core/igame_model.h"
#include "player/core/igame_system.h"
#include "player/core/least/least_ui.h"
#include "player/events/display_event.h"
#include "player/events/model_event.h"
#include "player/fileio/igame_cache.h"
#include "player/model/game_model.h"
#include "player/registry.h"
#include "player/room/room_display.h"
#include "player/ui/action_selector.h"
#include "player/ui/context.h"
#include "player/ui/curtain.h"
#include "player/ui/cursor.h"
#include "player/ui/inventory.h"
#include "player/ui/skip_button.h"
#include "player/ui/subtitle.h"
#include "player/ui/ui_layer.h"
#include "utils/display_util.h"

namespace vintrel::display {

using platform::Trace;
using ui::UIInstanceName;

namespace {

// The last part of the object's run-time type name, so a vintrel::ui::Curtain gives "Curtain". The
// raw name serves when demangling fails; the demangled buffer comes from malloc and is freed here,
// which is harmless for null.
std::string className(const platform::DisplayObject& object) {
  const char* raw = typeid(object).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : raw;
  std::free(demangled);
  if (auto at = name.rfind("::"); at != std::string::npos) name = name.substr(at + 2);
  return name;
}

// Takes a named child out of the clip when it is of type T. A null clip, an absent name or another
// type gives null, and a child of another type stays where it is.
template <class T>
std::shared_ptr<T> partOf(platform::DisplayObjectContainer* movie, const char* name) {
  if (!movie) return nullptr;
  auto child = movie->getChildByName(name);
  auto part = std::dynamic_pointer_cast<T>(child);
  if (part) utils::DisplayUtil::extractChild(child);
  return part;
}

}  // namespace

GameDisplay::GameDisplay() = default;
GameDisplay::~GameDisplay() = default;

// The wider shape is bound by the stage's width, the other by its height. 1024 by 768 on 1920 by
// 1080 gives scale 1080 / 768 = 1.40625, a width of 1440 and x = 240; on 1000 by 1000 the scale is
// 0.9765625, the height 750 and y = 125. Sizes not above 0 give scale 1 and no offset, and the
// negated tests catch NaN as well.
GameDisplay::Fit GameDisplay::fitOf(int width, int height, double stageWidth, double stageHeight) {
  Fit fit;
  if (width <= 0 || height <= 0 || !(stageWidth > 0) || !(stageHeight > 0)) return fit;
  const double w = width, h = height;
  if (w / h > stageWidth / stageHeight) {
    fit.scale = stageWidth / w;
    fit.y = std::floor((stageHeight - h * fit.scale) / 2 + 0.5);
  } else {
    fit.scale = stageHeight / h;
    fit.x = std::floor((stageWidth - w * fit.scale) / 2 + 0.5);
  }
  return fit;
}

void GameDisplay::load() {
  // The flag is never cleared, so a second call does nothing, even after the load is done.
  if (_loading) return;
  _loading = true;
  Registry* reg = Registry::current();
  core::IGameModel* model = gameModel();
  if (model && model->stageWidth() > 0 && model->stageHeight() > 0) {
    _width = model->stageWidth();
    _height = model->stageHeight();
  } else {
    Trace::warning("[GameDisplay] the game gives no design size; the display is " + std::to_string(_width) + " by " +
                   std::to_string(_height) + ".");
  }

  auto curtain = std::make_shared<ui::Curtain>();
  if (reg) reg->setCurtain(curtain);
  addChild(curtain);

  std::string list = model ? model->coreLibs() : "";
  // Appends with a comma only between non-empty parts, so a game without core libraries does not
  // start the list with an empty name.
  auto join = [&list](const std::string& more) {
    if (more.empty()) return;
    if (!list.empty()) list += ",";
    list += more;
  };
  join(UIInstanceName::UI_FILE);
  join(UIInstanceName::MENU_FILE);
  if (model && model->systemVoiceEnabled()) join(model->voiceLibs());
  _loadList = list;

  core::IGameLibrary* library = gameLibrary();
  if (!library) {
    Trace::warning("[GameDisplay] there is no library service; not loaded: " + list);
    // The build still runs, with no artwork, so whoever waits for "displayReady" gets it.
    _onLibrariesLoaded();
    return;
  }
  _loaderName = library->getUniqueLoaderName();
  // The listener sits on the library service and may outlive this display, so the handler tests
  // the weak reference before it touches `this`.
  auto self = weak_from_this();
  // Added before load() is called, so that a completion sent from inside that call is heard too.
  _loadListener = library->addLoadListener(_loaderName, core::IGameLibrary::COMPLETE, [this, self](platform::Event&) {
    if (self.expired()) return;
    _onLibrariesLoaded();
  });
  library->load(_loaderName, list);
}

void GameDisplay::_onLibrariesLoaded() {
  // The listener serves one load. Its id is 0 when there was no library service, and then there is
  // nothing to remove.
  if (_loadListener) {
    if (core::IGameLibrary* library = gameLibrary())
      library->removeLoadListener(_loaderName, core::IGameLibrary::COMPLETE, _loadListener);
    _loadListener = 0;
  }
  _buildUI();
}

void GameDisplay::_buildUI() {
  // Keeps the display alive to the end of the build, whatever a "displayReady" handler lets go. It
  // throws when no shared_ptr holds the display, so the build cannot run on a stack object or from
  // the constructor.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  Registry* reg = Registry::current();
  core::IGameLibrary* library = gameLibrary();
  platform::DisplayObjectPtr uiRoot = library ? library->getRootClip(UIInstanceName::UI_FILE) : nullptr;
  platform::DisplayObjectPtr menuRoot = library ? library->getRootClip(UIInstanceName::MENU_FILE) : nullptr;
  // A bare pointer into uiRoot, which holds the clip for the rest of the build; null when the root
  // is absent or is no container.
  auto* movie = dynamic_cast<platform::DisplayObjectContainer*>(uiRoot.get());

  using platform::MovieClip;
  using platform::Sprite;
  using platform::TextField;
  auto context = partOf<TextField>(movie, UIInstanceName::CONTEXT);
  auto cursorArt = partOf<MovieClip>(movie, UIInstanceName::CURSOR);
  auto inventoryArt = partOf<Sprite>(movie, UIInstanceName::INVENTORY);
  auto treeArt = partOf<Sprite>(movie, UIInstanceName::TREE_MENU);
  auto subtitleField = partOf<TextField>(movie, UIInstanceName::SUBTITLE);
  auto subtitleShadow = partOf<TextField>(movie, UIInstanceName::SUBTITLE_SHADOW);
  auto skipArt = partOf<MovieClip>(movie, UIInstanceName::SKIP);
  auto selectorArt = partOf<MovieClip>(movie, UIInstanceName::ACTION_SELECTOR);
  // Comes after the parts are taken out, so that the stop does not reach the clips the layers are
  // about to use.
  if (uiRoot) utils::DisplayUtil::stopAllClips(uiRoot.get());

  std::shared_ptr<ui::ActionSelect> selector;
  if (ui::ActionSelect::isDynamic()) selector = std::make_shared<ui::ActionSelectDynamic>(selectorArt);
  else selector = std::make_shared<ui::ActionSelectStatic>(selectorArt);
  if (reg) reg->setActionSelector(selector);
  selector->setScale(3);
  // Each insert at 0 pushes the earlier layers up by one, so the order of making runs from top to
  // bottom. After the seven inserts the layouts are at 0, this selector at 6 and the curtain at 7,
  // if nothing else was added. Moving a block changes what covers what.
  addChildAt(selector, 0);

  // The subtitle gets a fresh field when the artwork has none, while the shadow may be null.
  auto subtitle = std::make_shared<ui::Subtitle>(subtitleField ? subtitleField : TextField::create(), subtitleShadow);
  if (reg) reg->setSubtitle(subtitle);
  addChildAt(subtitle, 0);

  auto skip = std::make_shared<ui::SkipButton>(skipArt);
  if (reg) reg->setSkip(skip);
  addChildAt(skip, 0);

  auto treeMenu = std::make_shared<core::LeastTreeMenu>(treeArt);
  if (reg) reg->setTreeMenu(treeMenu);
  addChildAt(treeMenu, 0);

  auto contextLine = std::make_shared<ui::Context>(context);
  if (reg) reg->setContext(contextLine);
  addChildAt(contextLine, 0);

  auto inventory = std::make_shared<ui::Inventory>(inventoryArt);
  if (reg) reg->setInventory(inventory);
  addChildAt(inventory, 0);

  auto layouts = std::make_shared<core::LeastLayoutManager>();
  if (reg) reg->setLayouts(layouts);
  addChildAt(layouts, 0);

  // The menu host over the menu file's root: menu access exactly when that root is the menu.
  auto menu = std::make_shared<menu::GameMenu>(menuRoot);
  if (reg) reg->setGameMenu(menu);
  addChild(menu);

  auto cursor = std::make_shared<ui::Cursor>(cursorArt);
  if (reg) reg->setCursor(cursor);
  addChild(cursor);

  events::DisplayEvent e(events::DisplayEvent::DISPLAY_READY);
  dispatchEvent(e);
}

void GameDisplay::setRoom(const std::string& roomId, const std::string& startPositionId) {
  // Runs ahead of the checks below, so a call that fails still leaves the screen without a room.
  clearRoom();
  Registry* reg = Registry::current();
  model::GameModel* game = model::GameModel::getInstance();
  if (!reg || !game) {
    Trace::warning("[GameDisplay] room \"" + roomId + "\" cannot be shown: there is no game model.");
    return;
  }
  // The room model is looked up through the current id, so the id has to be set first.
  game->setCurrentRoom(roomId);
  std::shared_ptr<model::Room> room = game->currentRoomModel();
  if (!room) {
    Trace::warning("[GameDisplay] room \"" + roomId + "\" cannot be shown.");
    return;
  }
  auto display = std::make_shared<room::RoomDisplay>(room, startPositionId);
  // In the slot before it is added, so code that runs on the add finds the new room there.
  reg->setRoom(display);
  // A handler of the add or of the room change may release this display; the reference holds it
  // until the call returns.
  std::shared_ptr<platform::EventDispatcher> keep = shared_from_this();
  addChildAt(display, 0);
  if (platform::Stage* s = stage()) {
    platform::Event change(events::VintrelEvent::ROOM_CHANGE);
    s->dispatchEvent(change);
  }
}

void GameDisplay::clearRoom() {
  Registry* reg = Registry::current();
  if (!reg || !reg->room()) return;
  // Held until it is gone: its exit save and cleanup script still read the slot.
  std::shared_ptr<core::IRoomDisplay> room = reg->roomPtr();
  // destroy() comes before the removal, while the room is still a child and still in its slot. A
  // room that is a plain display object is just removed.
  if (auto* sprite = dynamic_cast<core::BaseSprite*>(room.get())) {
    sprite->destroy();
    removeChild(sprite);
  } else if (auto* object = dynamic_cast<platform::DisplayObject*>(room.get())) {
    removeChild(object);
  }
  // Emptied only if it still holds the same room, so one registered during destroy() is kept.
  if (reg->roomPtr() == room) reg->setRoom(nullptr);
}

void GameDisplay::_fit() {
  // The qualified call asks for the stage this object is really on; off the stage there is nothing
  // to fit to.
  platform::Stage* s = platform::DisplayObject::stage();
  if (!s) return;
  const Fit fit = fitOf(_width, _height, s->stageWidth(), s->stageHeight());
  setScale(fit.scale);
  platform::DisplayObject::setPosition(fit.x, fit.y);
}

void GameDisplay::setFullScreenMode(const std::string&) {
  // The centred mode, whatever is asked.
  if (platform::Stage* s = platform::DisplayObject::stage()) {
    // With the stage itself unscaled, the scaling is left to _fit().
    s->setAlign("TL");
    s->setScaleMode("noScale");
  }
  // In the display's own units, so the clip is the design size and scales with the display.
  setScrollRect(platform::Rect{0, 0, static_cast<double>(_width), static_cast<double>(_height)});
  // Both display states the settings know are full screen; the host may refuse (a window the
  // player asked for with --windowed stays a window) and reports what it did.
  if (platform::Stage* s = platform::DisplayObject::stage()) s->requestFullScreen(true);
  // After the request, so the fit uses the stage size it left; a later change arrives as a resize.
  _fit();
  // Stored last, so it replaces an "off" written by a full-screen notice during the request.
  if (fileio::IGameCache* c = gameCache()) c->setFullScreenMode("center");
}

void GameDisplay::setGraphicsQuality(const std::string& quality) {
  platform::Stage* s = stage();
  if (!s) return;
  // Other names leave the stage's quality as it is.
  if (quality == "best") s->setQuality(platform::StageQuality::Best);
  else if (quality == "medium") s->setQuality(platform::StageQuality::Medium);
}

void GameDisplay::setDisplayVolume() {
  if (core::IGameModel* m = gameModel()) setSoundVolume(m->soundfxVolume());
}

void GameDisplay::traceLayerOrder() const {
  for (int i = numChildren() - 1; i >= 0; --i) {
    const auto& child = children()[i];
    std::string line = std::to_string(i) + ":[" + className(*child) + "]";
    if (!child->name().empty()) line += " " + child->name();
    Trace::info(line);
  }
}

void GameDisplay::_finit() {
  fileio::IGameCache* c = gameCache();
  setFullScreenMode(c ? c->fullScreenMode() : "center");
}

void GameDisplay::_init() {
  platform::Stage* s = platform::DisplayObject::stage();
  if (!s) return;
  if (core::IGameModel* m = gameModel())
    _volume = m->dispatcher().subscribe(events::ModelEvent::CHANGE_VOLUME, [this](platform::Event&) { setDisplayVolume(); });
  // The same fit again when a window changes size; the stored mode stays.
  _resizeListener = listenOn(*s, platform::StageEvent::RESIZE, [this](platform::Event&) { _fit(); });
  _fullScreenListener = listenOn(*s, platform::FullScreenEvent::FULL_SCREEN, [this](platform::Event& e) {
    auto* fe = e.as<platform::FullScreenEvent>();
    // Entering full screen needs nothing here, since setFullScreenMode() has set up the fit; the
    // rest handles leaving it.
    if (!fe || fe->fullScreen) return;
    platform::Stage* st = platform::DisplayObject::stage();
    core::IGameSystem* system = gameSystem();
    if (st && system && system->showAllEnabled()) {
      st->setAlign("T");
      st->setScaleMode("showAll");
    }
    // Drops the centring offsets, which belonged to the full-screen fit.
    platform::DisplayObject::setPosition(0, 0);
    if (fileio::IGameCache* c = gameCache()) c->setFullScreenMode("off");
  });
  if (fileio::IGameCache* c = gameCache()) setGraphicsQuality(c->graphicsQuality());
  setDisplayVolume();
}

// Undoes _init(), so that adding the display again does not leave two sets of listeners. The ids
// are zeroed even when the stage is already gone.
void GameDisplay::_uninit() {
  _volume.reset();
  if (platform::Stage* s = platform::DisplayObject::stage()) {
    s->removeEventListener(_resizeListener);
    s->removeEventListener(_fullScreenListener);
  }
  _resizeListener = _fullScreenListener = 0;
}

}  // namespace vintrel::display
