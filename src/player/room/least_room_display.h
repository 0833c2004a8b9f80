#pragma once
// The least room display, until the room presentation lands.
//
// LeastRoomDisplay is the display of one room model behind IRoomDisplay. Once on the stage it
// loads itself once: keys and pointer input are off while it loads; it calls load() of the room
// model and, on the model's "modelReady", starts the room's prerender script as a branch and
// loads the room's core libraries (with its voice libraries when the game enables voices) in one
// library load. When that load completes (also when files failed, with the library service's
// trace lines) keys and pointer come back on, the avatar layer's current state takes the entry
// position's x, y and view, the room model is updated, the entry position's script starts as a
// branch (GridActivity's callingPosition and atNodeName set for the call) and "roomDisplayReady"
// is sent on the display root (on the display itself for an overlay). It builds no layer
// displays: getLayer, getPuppet and scroll give null.
//
// destroy() (when the display root removes the room on screen): unless the room's id contains
// "Muerte", the game is saved into slot 0 through the player interface's saveGame under the
// exit-save name; then the room's cleanup script (the stored element, not a copy) starts as a
// branch through processXML; then the display stops listening to its model and the library.

#include <memory>
#include <string>

#include "platform/events.h"
#include "player/core/iroom_display.h"
#include "player/core/vp_sprite.h"

namespace vintrel::model {
class Room;
}

namespace vintrel::room {

class LeastRoomDisplay : public core::VPSprite, public core::IRoomDisplay {
 public:
  // Rooms whose id contains this text are not saved on exit.
  static constexpr const char* NO_SAVE_MARK = "Muerte";
  static constexpr int EXIT_SAVE_SLOT = 0;

  explicit LeastRoomDisplay(std::shared_ptr<model::Room> model, std::string startPositionId = "", bool overlay = false);
  ~LeastRoomDisplay() override;

  const std::shared_ptr<model::Room>& roomModel() const { return _model; }
  const std::string& startPositionId() const { return _startPosition; }
  bool overlay() const { return _overlay; }
  // False until "roomDisplayReady" has been sent.
  bool loaded() const { return _loaded; }

  // The exit save and the cleanup script, then no further work. Runs once.
  void destroy() override;

  // --- IRoomDisplay
  platform::EventDispatcher& dispatcher() override { return *this; }
  bool mouseChildren() const override { return platform::Sprite::mouseChildren(); }
  void setMouseChildren(bool value) override { platform::Sprite::setMouseChildren(value); }
  core::IRoomScroll* scroll() const override { return nullptr; }
  core::IRoomLayerDisplay* getLayer(const std::string&) const override { return nullptr; }
  core::IPuppetDisplay* getPuppet(const std::string&) const override { return nullptr; }

 protected:
  void _finit() override;

 private:
  void _onModelReady();
  void _onLibrariesLoaded();
  void _dropLibraryListener();
  std::string _roomId() const;

  std::shared_ptr<model::Room> _model;
  std::string _startPosition;
  bool _overlay;
  bool _loading = false;
  bool _loaded = false;
  platform::Subscription _modelReady;
  std::string _loaderName;
  platform::ListenerId _libraryListener = 0;
};

}  // namespace vintrel::room
