/*
 * Unloads asset libraries, then loads others and holds the script until they have arrived. A
 * nonzero listener id marks the wait: _run() sets it, _onLoaded() and destroy() both clear it
 * through _dropListener(), and completion follows in the first case alone.
 */
#include "player/control/library_control.h"

#include "platform/trace.h"
#include "player/control/room_control.h"
#include "player/control/targeting.h"
#include "player/core/igame_library.h"
#include "player/model/room.h"
#include "player/registry.h"

namespace vintrel::control {

void LibraryControl::_run() {
  pugi::xml_node node = sourceNode();
  core::IGameLibrary* library = gameLibrary();
  if (!node || !library) {
    if (node) platform::Trace::warning("[LibraryControl] there is no library service.");
    _complete();
    return;
  }
  const std::string retain = platform::attrOr(node, "retain");
  if (auto v = platform::attr(node, "unloadRoom")) {
    if (std::shared_ptr<model::Room> room = Targeting::getRoom(std::string(*v))) {
      library->unload(RoomControl::removeEntries(room->coreLibs(), retain));
      library->unload(RoomControl::removeEntries(room->voiceLibs(), retain));
    }
  }
  if (auto v = platform::attr(node, "unload")) library->unload(RoomControl::removeEntries(*v, retain));
  auto load = platform::attr(node, "load");
  if (!load) {
    _complete();
    return;
  }
  _loaderName = library->getUniqueLoaderName();
  std::weak_ptr<platform::EventDispatcher> weak = weak_from_this();
  // Registered before load() is called, so a load that completes within that call is still heard.
  // The locked pointer keeps the command alive through _onLoaded(), where completing may release
  // it.
  _listener = library->addLoadListener(_loaderName, core::IGameLibrary::COMPLETE, [this, weak](platform::Event&) {
    if (std::shared_ptr<platform::EventDispatcher> self = weak.lock()) _onLoaded();
  });
  library->load(_loaderName, std::string(*load));
}

void LibraryControl::_onLoaded() {
  if (!_listener) return;
  // Dropped before completing, because completion can lead to destroy(), which then finds no
  // listener left to remove.
  _dropListener();
  _complete();
}

void LibraryControl::_dropListener() {
  if (!_listener) return;
  if (Registry* reg = Registry::current())
    if (core::IGameLibrary* library = reg->library()) library->removeLoadListener(_loaderName, core::IGameLibrary::COMPLETE, _listener);
  _listener = 0;
}

void LibraryControl::destroy() {
  _dropListener();
  ProcessCommand::destroy();
}

}  // namespace vintrel::control
