#pragma once
// The display of one room model: its layers over the background, the room scroll, the room's
// music while it is shown, the exit save and the cleanup script when it goes.
//
// Life: load() (once; the display root's room calls it when it first enters the stage, the
// layout manager right after making an overlay) switches loading on (keys off, pointer wait on)
// and reads the room file; on "modelReady" the prerender script starts (before the libraries
// load), then the room's core libraries (with its voice libraries when the game has voices) load
// in one load; when that completes loading is switched off and the room is built: the background,
// the backdrop planes below it (one for every rendered layer of a lower place, whatever its
// type), the float container with every rendered layer of a higher place. A layer's place is its
// index in the model's depth-ordered list. Then the room is initialised: the avatar at the start
// position, the view centred (on the avatar, else on the start position, else only announced),
// the model updated (music and the first restack), the start position's script started while
// GridActivity says so, "roomDisplayReady" sent (on the display root, on the overlay itself for an
// overlay) and only then `loaded` true. A room read before whose libraries are all loaded already
// is built and announced inside load().
//
// A room that lacks "_bg" (its file is missing, or wrong) still builds, over an empty background
// layer: a view-sized room, with a warning naming it.
//
// destroy(): unless the room's id contains "Muerte" (for an overlay: its own id or the current
// room's), the game is saved into slot 0; the cleanup
// script starts while the layers still exist; then the layers, the float container and the
// children go. A room that goes while loading gives keys and pointer back.
#include <map>
#include <memory>
#include <string>

#include "platform/events.h"
#include "player/core/iroom_display.h"
#include "player/core/vp_sprite.h"

namespace vintrel::model {
class Room;
}

namespace vintrel::room {

class AvatarLayer;
class BackgroundLayer;
class FloatContainer;
class RoomLayerDisplay;

class RoomDisplay : public core::VPSprite, public core::IRoomDisplay {
 public:
  static constexpr const char* NULL_SOUNDTRACK = "_null";
  // Rooms whose id contains this text are not saved on exit.
  static constexpr const char* NO_SAVE_MARK = "Muerte";
  static constexpr int EXIT_SAVE_SLOT = 0;

  explicit RoomDisplay(std::shared_ptr<model::Room> model, std::string startPositionId = "", bool overlay = false);
  ~RoomDisplay() override;

  void load();
  void destroy() override;

  const std::shared_ptr<model::Room>& model() const { return _model; }
  BackgroundLayer* background() const { return _bg.get(); }
  AvatarLayer* avatar() const { return _avatar; }
  bool hasAvatar() const { return _avatar != nullptr; }
  bool isOverlay() const { return _overlay; }
  bool loaded() const { return _loaded; }
  const std::string& startPositionId() const { return _startAt; }
  FloatContainer* floats() const { return _floats.get(); }
  // Every layer display built, by id.
  const std::map<std::string, std::shared_ptr<RoomLayerDisplay>>& layers() const { return _layers; }
  RoomLayerDisplay* layerDisplay(const std::string& id) const;

  // --- IRoomDisplay
  platform::EventDispatcher& dispatcher() override { return *this; }
  bool mouseChildren() const override { return platform::Sprite::mouseChildren(); }
  void setMouseChildren(bool value) override { platform::Sprite::setMouseChildren(value); }
  core::IRoomScroll* scroll() const override;
  core::IRoomLayerDisplay* getLayer(const std::string& id) const override;
  core::IPuppetDisplay* getPuppet(const std::string& id) const override;

 protected:
  void _finit() override;

 private:
  void _onModelReady();
  void _loadAssets();
  void _onAssetsReady();
  void _dropLibraryListener();
  void _setLoading(bool on);
  void _build();
  void _registerLayer(const std::shared_ptr<RoomLayerDisplay>& layer);
  void _initRoom();
  void _onRefresh();
  std::string _roomId() const;

  std::shared_ptr<model::Room> _model;
  std::shared_ptr<BackgroundLayer> _bg;
  AvatarLayer* _avatar = nullptr;
  std::shared_ptr<FloatContainer> _floats;
  std::map<std::string, std::shared_ptr<RoomLayerDisplay>> _layers;
  std::map<std::string, core::IPuppetDisplay*> _puppets;
  std::string _startAt;
  bool _initLoad = false;
  bool _loading = false;
  bool _loaded = false;
  bool _overlay;
  platform::Subscription _modelReady;
  platform::Subscription _modelUpdate;
  std::string _loaderName;
  platform::ListenerId _libraryListener = 0;
};

}  // namespace vintrel::room
